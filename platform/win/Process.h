#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Starting other programs: an argument list handed to the program as it stands (no shell, no quoting, no search
// of a command line for blanks). Give the program by full path: a bare name is looked up on the search path.
namespace win {

struct StartOptions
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

struct StartResult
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

StartResult StartProgram(const QString& program, const QStringList& arguments, const StartOptions& options = {});

} // namespace win
