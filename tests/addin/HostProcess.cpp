/*
 * Starts an OfficeHost child process for one Office application and reaches that application's
 * running object by class name the first time it is needed. Every object-model call starts from
 * application(): addinEntries filters COMAddIns by ProgId, addinObject takes the first entry's
 * Object, and driver derives its class from the application's prefix. quit ends the host through
 * the object model, or terminates the process when no object was reached. The destructor falls
 * back to kill.
 */
#include "HostProcess.h"

#include "RunningHost.h"
#include "TestEnv.h"
#include "com/Running.h"
#include "win/Error.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// Any app value other than "word" or "excel" maps to PowerPoint.Application.
HostProcess::HostProcess(const QString& app, const QString& version, const QString& binFolder, Windows windows)
    : m_class(app == QLatin1String("word")    ? QStringLiteral("Word.Application")
              : app == QLatin1String("excel") ? QStringLiteral("Excel.Application")
                                              : QStringLiteral("PowerPoint.Application"))
{
    QStringList arguments{app, QStringLiteral("--version"), version};
    if (windows == Windows::Headless) {
        arguments << QStringLiteral("--headless");
    } else {
        // A shown host gets no --headless flag; instead it gets the system environment with
        // QT_QPA_PLATFORM set to offscreen, so its windows draw offscreen.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
    }
    m_process.start(binFolder + QStringLiteral("/OfficeHost"), arguments);
}

HostProcess::~HostProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        quit();
        // quit can give up after its 30-second wait with the host still running, so the process is
        // killed here.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
}

com::Object HostProcess::application()
{
    // The bus check runs only before the first lookup; when it fails, the null m_app is returned
    // at once.
    if (m_app.isNull()) {
        if (const auto bus = testsupport::sessionBusReachable(); !bus) {
            ADD_FAILURE() << bus.message();
            return m_app;
        }
    }
    if (m_app.isNull())
        m_app = testsupport::waitForRunningObject(m_process, m_class);
    // This check runs on every call, so each call made while the host is not up records a failure.
    EXPECT_FALSE(m_app.isNull()) << "the host did not come up: " << errors().toStdString();
    return m_app;
}

QList<com::Object> HostProcess::addinEntries()
{
    QList<com::Object> entries;
    const com::Object app = application();
    if (app.isNull())
        return entries;
    for (const QVariant& item : app.getObject(QStringLiteral("COMAddIns")).items()) {
        const com::Object entry = com::toObject(item);
        if (entry.get(QStringLiteral("ProgId")).toString() == QLatin1String("Dossara.DossaraConnector"))
            entries << entry;
    }
    return entries;
}

com::Object HostProcess::addinObject()
{
    const QList<com::Object> entries = addinEntries();
    return entries.isEmpty() ? com::Object() : com::toObject(entries.first().get(QStringLiteral("Object")));
}

com::Object HostProcess::driver()
{
    if (application().isNull())
        return {};
    try {
        // For example, "Word.Application" gives "Word.HostDriver".
        return com::getObject(m_class.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".HostDriver"));
    } catch (const win::Error& e) {
        ADD_FAILURE() << "the host offers no driver: " << e.description().toStdString();
        return {};
    }
}

int HostProcess::quit()
{
    if (!m_app.isNull()) {
        try {
            m_app.call(QStringLiteral("Quit"));
        } catch (const win::Error&) {
            // The host may end before it answers.
        }
        // The object is dropped so that a later call does not send Quit again.
        m_app = com::Object();
    } else if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
    }
    // waitForFinished is false for a process already seen to end (the Quit call may have run the event loop).
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(30000))
        return -1;
    // A crashed host gives -1, not its exit code.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void HostProcess::kill()
{
    m_app = com::Object();
    m_process.kill();
    m_process.waitForFinished(10000);
}

QString HostProcess::errors()
{
    // readAllStandardError drains the buffer, so the bytes are kept in m_errors and each call
    // returns everything written so far.
    m_errors += m_process.readAllStandardError();
    return QString::fromLocal8Bit(m_errors);
}
