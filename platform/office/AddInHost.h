#pragma once

#include "office/OfficeExport.h"

#include "com/Object.h"
#include "office/RibbonHost.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace office {

class COMAddIn;
class CTPFactory;
class OfficeApplication;

// Loads the COM add-ins registered for an application and connects them in Office's order: OnConnection,
// OnAddInsUpdate, OnStartupComplete, CTPFactoryAvailable (version 12 and later), then the ribbon markup
// (GetCustomUI) with its onLoad and loadImage. When the application quits: OnBeginShutdown and OnDisconnection.
// An add-in is registered as a key named by its ProgId under
// HKEY_CURRENT_USER (or HKEY_LOCAL_MACHINE) "Software\Microsoft\Office\<Word|Excel|PowerPoint>\Addins", with the
// number "LoadBehavior" (bit 2: load at start-up) and the texts "FriendlyName" and "Description". Members an
// add-in does not have are skipped; an add-in whose creation or connection fails stays in COMAddIns, unconnected.
class OFFICE_EXPORT AddInHost : public QObject
{
    Q_OBJECT

public:
    explicit AddInHost(OfficeApplication* app);
    ~AddInHost() override;

    static QString addInsKey(OfficeApplication* app);
    // The ProgIds registered to load at start-up, current user first.
    QStringList registeredAddIns() const;
    // Connects the registered add-ins as loaded at start-up (ext_cm_Startup).
    void connectAll();
    void disconnectAll();
    // Connects one add-in object (the host program and tests may pass one they made), by default as one
    // connected after start-up (ext_cm_AfterStartup).
    void connectAddIn(const QString& progId, const QString& description, const com::Object& addIn,
                      int connectMode = kConnectAfterStartup);
    static constexpr int kConnectAfterStartup = 0;
    static constexpr int kConnectStartup = 1;

    RibbonHost* ribbon() const { return m_ribbon; }
    CTPFactory* taskPanes() const { return m_factory; }
    // What went wrong while loading (for the host program's log and tests).
    QStringList failures;

private:
    struct Loaded
    {
        QPointer<COMAddIn> entry;
        com::Object object;
    };
    OfficeApplication* m_app;
    // The application's; an add-in's markup is cleared from it when this host goes.
    QPointer<RibbonHost> m_ribbon;
    CTPFactory* m_factory;
    QList<Loaded> m_loaded;
    bool m_disconnected = false;
};

// Calls a member by name; a member the object lacks is not an error here.
OFFICE_EXPORT bool callOptional(const com::Object& object, const QString& name, QVariantList& args,
                                QVariant* result = nullptr);

} // namespace office
