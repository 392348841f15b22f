#pragma once

#include "com/Object.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// One OfficeHost process of the test, headless, with the add-ins registered in the test's registry. It inherits
// the test's home, registry root and bus scope.
class HostProcess
{
public:
    // app: "word", "excel" or "powerpoint". A shown host is started as a person starts it, with its windows on
    // Qt's offscreen platform.
    enum class Windows
    {
        Headless,
        Shown,
    };
    HostProcess(const QString& app, const QString& version, const QString& binFolder,
                Windows windows = Windows::Headless);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // The application's running object; waits for the host to come up (a test failure when it does not).
    com::Object application();
    // The COMAddIns entries whose ProgId is the add-in's.
    QList<com::Object> addinEntries();
    // The add-in's automation object (Nothing when there is none).
    com::Object addinObject();
    // The host's driver (office/HostDriver.h): what a person does in it.
    com::Object driver();
    // Quits through the object model and waits; the exit code (-1 when the host did not end).
    int quit();
    // Ends the host with SIGKILL, as a crash would, and waits for it.
    void kill();
    // The host's process id, for a kill from another thread.
    qint64 pid() const { return m_process.processId(); }
    // Everything the host wrote to its standard error so far.
    QString errors();

private:
    QString m_class;
    QProcess m_process;
    com::Object m_app;
    QByteArray m_errors;
};
