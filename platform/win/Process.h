#pragma once

#include "win/WinExport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Starting other programs: an argument list handed to the program as it stands (no shell, no quoting, no search
// of a command line for blanks). Give the program by full path: a bare name is looked up on the search path.
namespace win {

struct WIN_EXPORT StartOptions
{
    // Hidden: the program's windows are not put on the screen (a Qt program runs on the offscreen platform), and
    // what it writes to its output is dropped unless it is waited for.
    bool hidden = false;
    // 0: start it and return at once. Above 0: wait at most this long (milliseconds) for it to end; one that
    // has not ended by then is killed. The caller's events are not processed meanwhile.
    int waitMs = 0;
    // Written to the program's standard input, which is then closed (only when waiting; keeps secrets off the
    // command line).
    std::optional<QByteArray> input;
    QString workingDirectory; // "" keeps the caller's
};

struct WIN_EXPORT StartResult
{
    bool started = false;  // the program was found and started
    bool finished = false; // waited for, and it ended by itself within the time
    int exitCode = -1;     // its exit code when it finished normally; -1 otherwise
    qint64 processId = 0;
    QByteArray standardOutput; // what it wrote, when waited for
    QByteArray standardError;
    QString errorText; // why it did not start, did not finish or crashed; "" otherwise

    // Started, waited for, and ended with exit code 0.
    bool succeeded() const { return started && finished && exitCode == 0 && errorText.isEmpty(); }
};

WIN_EXPORT StartResult StartProgram(const QString& program, const QStringList& arguments,
                                    const StartOptions& options = {});

// Whether a process of that id runs (or may: one of another user that cannot be asked counts as running), so
// that what a process left behind is removed only once it is gone.
WIN_EXPORT bool processRuns(qint64 pid);

} // namespace win
