#pragma once

#include "com/Object.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QWidget>

// A test add-in that writes down every call the host makes on it, and a test control for task panes.
class RecorderAutomation : public QObject
{
    Q_OBJECT

public:
    explicit RecorderAutomation(const com::Object& app) : m_app(app) {}
    Q_INVOKABLE QString Ping() const;

private:
    com::Object m_app;
};

class RecorderAddIn : public QObject
{
    Q_OBJECT

public:
    static QStringList& log();
    static QString& markup();
    static bool& buttonEnabled();

    Q_INVOKABLE void OnConnection(const com::Object& Application, int ConnectMode, const com::Object& AddInInst,
                                  const QVariant& custom);
    Q_INVOKABLE void OnDisconnection(int RemoveMode, const QVariant& custom);
    Q_INVOKABLE void OnAddInsUpdate(const QVariant& custom);
    Q_INVOKABLE void OnStartupComplete(const QVariant& custom);
    Q_INVOKABLE void OnBeginShutdown(const QVariant& custom);
    Q_INVOKABLE void CTPFactoryAvailable(const com::Object& factory);
    Q_INVOKABLE QString GetCustomUI(const QString& ribbonId);
    Q_INVOKABLE void LoadRibbonUI(const com::Object& ribbon);
    Q_INVOKABLE QVariant GetRibbonImage(const QVariant& imageId);
    Q_INVOKABLE bool GetButtonEnabled(const com::Object& control);
    Q_INVOKABLE QString GetLabel(const com::Object& control);
    Q_INVOKABLE void InvokeButtonClick(const com::Object& control);

    // Hooks the host's events the way an add-in of another module can: by the signal's name.
    Q_INVOKABLE void hookExcelEvents();
    bool cancelSaves = false;
    // The button asks whether to open the library pane, then its title in a form (frmPaneTitle: edtTitle,
    // btnOK), and opens a pane of this control kind with that title.
    QString paneProgId;

public slots:
    void onWorkbookBeforeSave(QObject* Wb, bool SaveAsUI, bool& Cancel);

public:
    com::Object application;
    com::Object factory;
    com::Object ribbon;
};

class RecorderControl : public QWidget
{
    Q_OBJECT

public:
    RecorderControl();
    Q_INVOKABLE QString getTree() const { return QStringLiteral("tree"); }
};
