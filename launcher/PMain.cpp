/*
 * Runs the launcher: claims the single-instance lock, loads the settings and the configuration,
 * shows the startup window and runs the event loop. A later start signals this instance instead,
 * whose window is then brought forward through activateRequested.
 */
#include "PMain.h"

#include "CLauncher.h"
#include "Logging.h"
#include "Settings.h"
#include "TConfigBO.h"
#include "frmStartup.h"
#include "win/Swallowed.h"

#include "com/SingleInstance.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace launcher {

QString commandLineOf(const QStringList& arguments)
{
    return arguments.join(QLatin1Char(' '));
}

int Main(const QString& commandLine)
{
    com::SingleInstance instance(QStringLiteral("Dossaros"));
    bool first = true;
    try {
        // A failed check counts as the first instance, so the launcher still starts.
        first = instance.claim();
    } catch (const std::exception& e) {
        qWarning("Dossaros: no single-instance check: %s", e.what());
    }
    if (!first) {
        // The running launcher comes forward; this one shows nothing.
        QApplication::setApplicationDisplayName(QString());
        instance.activateRunning();
        return 0;
    }

    loadSettings(TConfigBO::DefaultProgramFolder());
    CLauncher program;
    if (!program.Load(commandLine))
        return 1;
    // The QPointer becomes null once the window is destroyed, so a late activation request does
    // nothing instead of touching a deleted window.
    QPointer<frmStartup> window(&program.startup());
    QObject::connect(&instance, &com::SingleInstance::activateRequested, &instance, [window] {
        win::guard(lcLauncher(), "Dossaros", kHandlerStops, [&] {
            if (!window)
                return;
            window->show();
            window->raise();
            window->activateWindow();
        });
    });
    program.onUnloaded = [] { QCoreApplication::quit(); };
    window->showModeless();
    // A lock-password change that an earlier run left half-way is finished before anything else.
    QTimer::singleShot(0, window, [&program, window] {
        win::guard(lcLauncher(), "Dossaros", kHandlerStops, [&] { program.lockChange().completePending(window); });
    });
    return QApplication::exec();
}

} // namespace launcher
