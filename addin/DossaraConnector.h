#pragma once

#include "com/Object.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

class CGlobal;

// The add-in class that Office connects ("Dossara.DossaraConnector"): the add-in interface, the task-pane
// consumer and the ribbon callbacks, all called by name. One object per connection; it owns the connection's
// module state. No exception leaves a member into the host except OnConnection's, which tells Office that the
// add-in did not start (and leaves nothing of it behind).
class DossaraConnector : public QObject
{
    Q_OBJECT

public:
    // programFolder: where the add-in's program files lie (ending with "/"); empty takes its own module's folder.
    explicit DossaraConnector(QString programFolder = {});
    ~DossaraConnector() override;

    Q_INVOKABLE void OnConnection(const com::Object& Application, int ConnectMode, const com::Object& AddInInst,
                                  const QVariant& custom);
    Q_INVOKABLE void OnDisconnection(int RemoveMode, const QVariant& custom);
    Q_INVOKABLE void OnAddInsUpdate(const QVariant& custom) {}
    Q_INVOKABLE void OnStartupComplete(const QVariant& custom) {}
    Q_INVOKABLE void OnBeginShutdown(const QVariant& custom) {}
    Q_INVOKABLE void CTPFactoryAvailable(const com::Object& CTPFactoryInst);

    Q_INVOKABLE QString GetCustomUI(const QString& RibbonID);
    Q_INVOKABLE void LoadRibbonUI(const com::Object& rbn);
    Q_INVOKABLE QVariant GetRibbonImage(const QVariant& vImageID);
    Q_INVOKABLE bool GetButtonEnabled(const com::Object& control);
    Q_INVOKABLE QString GetLabel(const com::Object& control);
    Q_INVOKABLE void InvokeButtonClick(const com::Object& control);

    // The connection's state (null before OnConnection and after OnDisconnection).
    std::shared_ptr<CGlobal> global() const { return m_global; }

private:
    void startUp(const com::Object& application, const com::Object& addIn);
    // The first failure of the shut-down steps, each run under its own trap.
    QString shutDown();

    QString m_programFolder;
    std::shared_ptr<CGlobal> m_global;
};
