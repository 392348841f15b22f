// rekey_probe <program folder> <library number> <old password> <new password> [documents per batch] [pause ms]
// Runs one lock-password change over a library of the configuration found through the program folder and the
// user's data folder, as the launcher would, with every message box answered. A pause between documents gives
// a test the time to kill the change half-way. Exit code: 0 completed, 1 incomplete, 2 not started.
#include "PChangePassword.h"
#include "LockChangeRun.h"
#include "TConfigBO.h"

#include "controls/MessageBox.h"
#include "win/MainGuard.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <thread>

static int runMain(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: rekey_probe <program folder> <library> <old> <new> [batch] [pause ms]\n");
        return 3;
    }
    const QString programFolder = args[1];
    if (args.size() > 5)
        PChangePassword::setBatchSize(args[5].toInt());
    // The walk lets the message loop run once per document: that is where the pause goes.
    QTimer pause;
    const int pauseMs = args.size() > 6 ? args[6].toInt() : 0;
    if (pauseMs > 0) {
        QObject::connect(&pause, &QTimer::timeout,
                         [pauseMs] { std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs)); });
        pause.start(0);
    }
    controls::MessageBoxAnswers answers;
    TConfigBO config(TConfigHostFolders{[programFolder] { return programFolder; }, {}});
    const LockChangeResult result =
        RunLockPasswordChange(config, static_cast<qint16>(args[2].toInt()), args[3], args[4]);
    for (const QString& text : answers.texts())
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    return result == LockChangeResult::Completed ? 0 : result == LockChangeResult::Incomplete ? 1 : 2;
}

int main(int argc, char** argv)
{
    return win::guardedMain("rekey_probe", [&] { return runMain(argc, argv); });
}
