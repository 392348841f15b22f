/*
 * Tests StartProgram, which runs a program with a list of arguments. It either waits up to
 * StartOptions::waitMs for the program and collects its exit code, standard output and standard
 * error, or returns at once and leaves it running. Each test runs a small script under /bin/sh and
 * checks the result's started, finished, exitCode, succeeded(), errorText and processId. The
 * waiting helper builds options that wait. A default StartOptions, as the last two tests use it,
 * returns without waiting.
 */
#include "win/Process.h"
#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

using win::StartOptions;
using win::StartProgram;

namespace {

const QString kShell = QStringLiteral("/bin/sh");

// Options that wait up to ms milliseconds for the program to end. The 30 second default bounds a
// test whose program hangs.
StartOptions waiting(int ms = 30000)
{
    StartOptions o;
    o.waitMs = ms;
    return o;
}

// Signal 0 delivers nothing and only checks that the pid exists, so a failing kill counts as gone.
// A process that has ended but not been reaped still answers, so a true result also means it was
// collected.
bool processGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0;
}

} // namespace

TEST(StartProgram, ArgumentsReachTheProgramAsTheyStand)
{
    // Texts that a shell or a quoting rule would change.
    const QStringList args = {"two words", "\"quoted\"", "$HOME", "a;b|c&d", "", "back\\slash", "*", "'"};
    // With sh -c, the word after the script becomes $0, so the listed texts arrive as $1 onward.
    // printf prints each one on its own line, so the output must equal args joined by newlines
    // plus a final newline. The empty argument gives an empty line.
    const auto r = StartProgram(kShell, QStringList{"-c", "printf '%s\\n' \"$@\"", "sh"} + args, waiting());
    ASSERT_TRUE(r.succeeded()) << r.errorText.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.standardOutput), args.join('\n') + '\n');
}

TEST(StartProgram, ExitCodeInputAndOutput)
{
    // Exit code 7 counts as finished but not succeeded. errorText stays empty because the program
    // did start and end.
    auto r = StartProgram(kShell, {"-c", "echo out; echo err >&2; exit 7"}, waiting());
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_FALSE(r.succeeded());
    EXPECT_TRUE(r.errorText.isEmpty());
    EXPECT_EQ(r.standardOutput, "out\n");
    EXPECT_EQ(r.standardError, "err\n");

    StartOptions o = waiting();
    o.input = QByteArray("secret text\nsecond line");
    // The input goes to the program's standard input and cat copies it back unchanged, including
    // the last line that has no newline.
    r = StartProgram(kShell, {"-c", "cat"}, o);
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.standardOutput, *o.input);

    // Without input the program reads end of file at once rather than waiting on ours.
    r = StartProgram(kShell, {"-c", "cat; echo end"}, waiting());
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.standardOutput, "end\n");

    // The same input with no wait is expected to be refused before anything starts, and the
    // refusal carries an error text.
    o.waitMs = 0;
    r = StartProgram(kShell, {"-c", "cat"}, o);
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.errorText.isEmpty());
}

TEST(StartProgram, AProgramThatDoesNotEndInTimeIsStopped)
{
    QElapsedTimer clock;
    clock.start();
    // exec replaces the shell with sleep, so processId is the sleeping program itself. The 10
    // second bound shows the 300 ms limit stopped it, far short of its 60 seconds.
    const auto r = StartProgram(kShell, {"-c", "exec sleep 60"}, waiting(300));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.finished);
    EXPECT_FALSE(r.succeeded());
    EXPECT_TRUE(r.errorText.contains("did not end")) << r.errorText.toStdString();
    EXPECT_TRUE(processGone(r.processId));

    // $$ is the shell's own pid, so the shell kills itself with SIGSEGV. Death by a signal is
    // expected to report finished, exitCode -1 and an error text.
    const auto crashed = StartProgram(kShell, {"-c", "kill -SEGV $$"}, waiting());
    EXPECT_TRUE(crashed.finished);
    EXPECT_EQ(crashed.exitCode, -1);
    EXPECT_FALSE(crashed.succeeded());
    EXPECT_FALSE(crashed.errorText.isEmpty());
}

class StartProgramFiles : public testsupport::IsolatedTest
{
};

TEST_F(StartProgramFiles, ProgramsThatCannotStartSayWhy)
{
    testsupport::writeFile(work() + "plain.txt", "not a program");
    // The empty reason for the name looked up on the path only checks that nothing started, since
    // every text contains the empty string.
    const struct
    {
        QString program;
        const char* why;
    } cases[] = {
        {"", "no program"},
        {work() + "missing.exe", "no such file"},
        {work() + "plain.txt", "not an executable"},
        {work(), "not an executable"},
        {"no-such-program-on-the-path", ""},
    };
    for (const auto& c : cases) {
        // Each case runs both without and with waiting, so both ways of starting must report the
        // same failure.
        for (const int wait : {0, 5000}) {
            StartOptions o;
            o.waitMs = wait;
            const auto r = StartProgram(c.program, {}, o);
            EXPECT_FALSE(r.started) << c.program.toStdString();
            EXPECT_FALSE(r.succeeded());
            EXPECT_TRUE(r.errorText.contains(c.why)) << r.errorText.toStdString();
        }
    }
}

TEST_F(StartProgramFiles, WithoutWaitingItReturnsAtOnceAndTheProgramRunsOn)
{
    // The program waits for a file that only this test makes after StartProgram returned.
    const QString marker = work() + "marker";
    StartOptions o;
    o.workingDirectory = work();
    // The script loops until the file go exists, so it cannot end before StartProgram returns. It
    // then writes its working directory under a temporary name and renames it, so the marker only
    // ever appears complete.
    const auto r = StartProgram(
        kShell, {"-c", "while [ ! -e go ]; do sleep 0.02; done; pwd > marker.part; mv marker.part marker"}, o);
    ASSERT_TRUE(r.started) << r.errorText.toStdString();
    EXPECT_FALSE(r.finished);
    EXPECT_GT(r.processId, 0);
    testsupport::writeFile(work() + "go", "");
    QElapsedTimer clock;
    clock.start();
    // Polls for up to 30 seconds, well past the script's 20 ms sleeps.
    while (!QFile::exists(marker) && clock.elapsed() < 30000)
        QThread::msleep(20);
    EXPECT_EQ(testsupport::readFile(marker).trimmed(), QDir(work()).canonicalPath().toUtf8());
}

TEST_F(StartProgramFiles, HiddenProgramsGetNoScreen)
{
    testsupport::ScopedEnv platform("QT_QPA_PLATFORM", QByteArray("xcb"));
    StartOptions o = waiting();
    const auto shown = StartProgram(kShell, {"-c", "echo $QT_QPA_PLATFORM"}, o);
    EXPECT_EQ(shown.standardOutput, "xcb\n");
    o.hidden = true;
    // A shown program inherits xcb from ScopedEnv. A hidden one is expected to see offscreen, and
    // to see this test's registry root in WIN_REGISTRY_ROOT.
    const auto hidden = StartProgram(kShell, {"-c", "echo $QT_QPA_PLATFORM; echo $WIN_REGISTRY_ROOT"}, o);
    EXPECT_EQ(hidden.standardOutput, "offscreen\n" + registryRoot().toUtf8() + "\n");
}
