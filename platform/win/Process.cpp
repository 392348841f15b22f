/*
 * Starts another program, either detached or under a deadline, and reports what happened in a
 * StartResult. Checks that need no process (an empty name, a path that is no executable file,
 * input without waiting) fail early with an error text. With no wait the program is started
 * detached, its input from the null device. With a wait, starting and finishing share one
 * deadline, the program is killed once it passes, and its output and exit code are collected.
 * processRuns() probes a process id without signalling it.
 */
#include "Process.h"

#include <cerrno>
#include <climits>
#include <csignal>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

namespace win {

namespace {

QString notStarted(const QString& program, const QString& why)
{
    return QStringLiteral("%1 could not be started: %2").arg(program, why);
}

} // namespace

StartResult StartProgram(const QString& program, const QStringList& arguments, const StartOptions& options)
{
    StartResult result;
    if (program.isEmpty()) {
        result.errorText = notStarted(QStringLiteral("\"\""), QStringLiteral("no program named"));
        return result;
    }
    // Only a name with a slash is checked here; a bare name is left to QProcess to find on the
    // search path.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo file(program);
        if (!file.isFile() || !file.isExecutable()) {
            result.errorText = notStarted(program, file.exists() ? QStringLiteral("not an executable file")
                                                                 : QStringLiteral("no such file"));
            return result;
        }
    }
    // Input can only be written to a process this function stays attached to.
    if (options.input && options.waitMs <= 0) {
        result.errorText = notStarted(program, QStringLiteral("standard input is offered only when waiting"));
        return result;
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    // Qt programs started hidden open no window: the offscreen platform needs no display.
    if (options.hidden) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
    }

    // Detached: output and error go to the null device only when hidden, and are otherwise shared
    // with this process.
    if (options.waitMs <= 0) {
        if (options.hidden) {
            process.setStandardOutputFile(QProcess::nullDevice());
            process.setStandardErrorFile(QProcess::nullDevice());
        }
        process.setStandardInputFile(QProcess::nullDevice());
        result.started = process.startDetached(&result.processId);
        if (!result.started)
            result.errorText = notStarted(program, process.errorString());
        return result;
    }

    // One deadline covers both starting and finishing, so waitMs bounds the whole call.
    const QDeadlineTimer deadline(options.waitMs);
    if (!options.input)
        process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadWrite);
    // qMax keeps the timeout at least 1 ms, so an expired deadline never becomes 0 or -1, the
    // latter meaning wait forever.
    if (!process.waitForStarted(int(qMax<qint64>(1, deadline.remainingTime())))) {
        result.errorText = notStarted(program, process.errorString());
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(1000);
        }
        return result;
    }
    result.started = true;
    result.processId = process.processId();
    if (options.input) {
        // A program that ends without reading its input is not an error of ours; its exit code tells.
        process.write(*options.input);
        process.closeWriteChannel();
    }
    // A process that already ended counts as finished even when waitForFinished reports false.
    const bool ended = process.waitForFinished(int(qMax<qint64>(1, deadline.remainingTime()))) ||
                       process.state() == QProcess::NotRunning;
    if (!ended) {
        process.kill();
        process.waitForFinished(1000);
        result.standardOutput = process.readAllStandardOutput();
        result.standardError = process.readAllStandardError();
        result.errorText =
            QStringLiteral("%1 did not end within %2 ms and was stopped").arg(program).arg(options.waitMs);
        return result;
    }
    result.finished = true;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    // A crashed process has no exit code, so only the error text is set.
    if (process.exitStatus() == QProcess::CrashExit)
        result.errorText = QStringLiteral("%1 ended abnormally").arg(program);
    else
        result.exitCode = process.exitCode();
    return result;
}

bool processRuns(qint64 pid)
{
    // Signal 0 only tests for the process; EPERM means it exists under another user. Ids up to 0
    // would address process groups, and the INT_MAX bound keeps the pid_t cast from wrapping.
    return pid > 0 && pid <= INT_MAX && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

} // namespace win
