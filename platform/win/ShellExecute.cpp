/*
 * Starts the program named by WIN_SHELL_OPENER, or xdg-open when that is unset or empty, on a
 * single file. ShellExecute detaches it and returns at once. OpenFileChecked spawns it itself and
 * polls every 20 ms for it to end until waitMs runs out.
 */
#include "ShellExecute.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace win {

namespace {

QString opener()
{
    const QString named = qEnvironmentVariable("WIN_SHELL_OPENER");
    return named.isEmpty() ? QStringLiteral("xdg-open") : named;
}

} // namespace

bool ShellExecute(const QString& verb, const QString& file, const QString& parameters, const QString& directory,
                  int showCommand)
{
    // Any other verb, any parameters or an empty file is refused before a process is started.
    if (verb.compare(QStringLiteral("open"), Qt::CaseInsensitive) != 0 || !parameters.isEmpty() || file.isEmpty())
        return false;
    return QProcess::startDetached(opener(), {file}, directory);
}

OpenerOutcome OpenFileChecked(const QString& file, int waitMs)
{
    const QString program = opener();
    const QByteArray programName = QFile::encodeName(program);
    const QByteArray fileName = QFile::encodeName(file);
    char* argv[] = {const_cast<char*>(programName.constData()), const_cast<char*>(fileName.constData()), nullptr};
    pid_t pid = 0;
    // Not QProcess: one that is still running must be left running when the caller goes on and ends.
    if (const int failed = ::posix_spawnp(&pid, programName.constData(), nullptr, nullptr, argv, environ))
        return {false, QStringLiteral("the opener %1 could not be started (%2)")
                           .arg(program, QString::fromLocal8Bit(std::strerror(failed)))};
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the opener still runs, so the loop goes on to the
        // time check.
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            // Only a normal exit with code 0 counts as success. Exit code 1 gives the "reported
            // failure" text, and death by a signal gives "ended abnormally".
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return {true, {}};
            if (WIFEXITED(status))
                return {false, QStringLiteral("the opener %1 reported failure (exit code %2)")
                                   .arg(program)
                                   .arg(WEXITSTATUS(status))};
            return {false, QStringLiteral("the opener %1 ended abnormally").arg(program)};
        }
        // EINTR only interrupted the wait, so the next pass polls again.
        if (ended < 0 && errno != EINTR)
            return {true, {}}; // reaped elsewhere: nothing tells us it failed
        // The time is checked after each poll, so an opener that ends in time is still judged.
        // With waitMs 5000 that is about 250 polls.
        if (clock.elapsed() >= waitMs)
            return {true, {}};
        QThread::msleep(20);
    }
}

} // namespace win
