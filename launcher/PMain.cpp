#include "PMain.h"

#include "CLauncher.h"
#include "Settings.h"
#include "TConfigBO.h"
#include "frmStartup.h"

#include "com/SingleInstance.h"

#include <QApplication>
#include <QPointer>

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
    CLauncher launcher;
    if (!launcher.Load(commandLine))
        return 1;
    QPointer<frmStartup> window(&launcher.startup());
    QObject::connect(&instance, &com::SingleInstance::activateRequested, &instance, [window] {
        if (!window)
            return;
        window->show();
        window->raise();
        window->activateWindow();
    });
    launcher.onUnloaded = [] { QCoreApplication::quit(); };
    window->showModeless();
    return QApplication::exec();
}

} // namespace launcher
