// What a new user meets first: scripts/run.sh builds the program folder alone, and without a desktop session
// the script and the programs say so in one line instead of aborting.
#include "TestEnv.h"

#include "win/Display.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Starts from the test's own environment and drops the three variables that name a display or a
// platform plugin, so a child sees no desktop session even when the test itself runs under one.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

struct Outcome
{
    // True only when the child exited normally within the wait; a crash and a timeout both leave
    // it false.
    bool finished = false;
    int exitCode = -1;
    QStringList errorLines;
};

Outcome run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Outcome out;
    // A crash ends with a non-normal exit status and so counts as unfinished, like the 30 s
    // timeout. The kill then ends a child that is still running before the QProcess goes out of
    // scope.
    out.finished = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit;
    if (!out.finished)
        process.kill();
    out.exitCode = process.exitCode();
    // Empty pieces are skipped, so a trailing newline does not count as a second line; the tests
    // below expect exactly one line.
    out.errorLines = QString::fromLocal8Bit(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    return out;
}

} // namespace

TEST(DisplayCheck, NeedsTheDisplayOfTheChosenPlatformOnly)
{
    struct Case
    {
        const char* platform;
        const char* display;
        const char* wayland;
        bool available;
    };
    // Each row gives QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY, with null meaning unset, then
    // the expected answer. The rows expect the first platform in a list to decide: "xcb;offscreen"
    // with no display is false, "offscreen;xcb" is true. An option suffix such as ":nomitshm"
    // still counts as xcb.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false}, {nullptr, ":0", nullptr, true},   {nullptr, nullptr, "wayland-0", true},
        {"xcb", nullptr, "wayland-0", false}, {"xcb", ":0", nullptr, true},   {"wayland", ":0", nullptr, false},
        {"offscreen", nullptr, nullptr, true}, {"minimal", nullptr, nullptr, true},
        {"xcb;offscreen", nullptr, nullptr, false}, {"offscreen;xcb", nullptr, nullptr, true},
        {"xcb:nomitshm", ":1", nullptr, true},
    };
    for (const Case& c : cases) {
        const auto value = [](const char* v) { return v ? std::optional<QByteArray>(v) : std::nullopt; };
        // Each ScopedEnv restores its variable at the end of the iteration, so no case sees what
        // the previous one set.
        testsupport::ScopedEnv platform("QT_QPA_PLATFORM", value(c.platform));
        testsupport::ScopedEnv display("DISPLAY", value(c.display));
        testsupport::ScopedEnv wayland("WAYLAND_DISPLAY", value(c.wayland));
        // The failure message prints "-" for an unset variable, so the failing row can be found in
        // the table.
        EXPECT_EQ(win::displayAvailable(), c.available)
            << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-") << " "
            << (c.wayland ? c.wayland : "-");
    }
}

TEST(FirstStart, ProgramsWithAWindowSayInOneLineThatTheyNeedADesktopSession)
{
    const QString bin = QStringLiteral(DOSSARA_BIN_DIR "/");
    // OfficeHost is given "word" as its argument; the two other programs start without arguments.
    const std::pair<const char*, QStringList> programs[] = {
        {"Dossaros.exe", {}}, {"Uninstall.exe", {}}, {"OfficeHost", {QStringLiteral("word")}}};
    for (const auto& [name, arguments] : programs) {
        const Outcome out = run(bin + QLatin1String(name), arguments, withoutDisplay());
        ASSERT_TRUE(out.finished) << name; // not Qt's abort
        EXPECT_EQ(out.exitCode, 1) << name;
        // All lines are joined with "|" so that a failure shows every line the program wrote, not
        // just how many there were.
        ASSERT_EQ(out.errorLines.size(), 1) << name << ": " << qPrintable(out.errorLines.join(u'|'));
        EXPECT_TRUE(out.errorLines[0].contains(QLatin1String("needs a desktop session"))) << qPrintable(out.errorLines[0]);
        EXPECT_TRUE(out.errorLines[0].contains(QLatin1String("xvfb-run -a"))) << qPrintable(out.errorLines[0]);
    }
}

TEST(FirstStart, RunScriptStopsBeforeBuildingWithoutADesktopSession)
{
    QTemporaryDir scratch;
    QProcessEnvironment env = withoutDisplay();
    // The build folder does not exist yet; it must still not exist when the script has finished.
    const QString buildDir = scratch.path() + QStringLiteral("/build");
    env.insert(QStringLiteral("BUILD_DIR"), buildDir);
    const Outcome out = run(QStringLiteral("bash"), {QStringLiteral(DOSSARA_SOURCE_DIR "/scripts/run.sh")}, env);
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(out.exitCode, 1);
    ASSERT_EQ(out.errorLines.size(), 1) << qPrintable(out.errorLines.join(u'|'));
    EXPECT_TRUE(out.errorLines[0].contains(QLatin1String("xvfb-run -a bash scripts/run.sh"))) << qPrintable(out.errorLines[0]);
    EXPECT_FALSE(QFileInfo::exists(buildDir)) << "configured a build before saying so";
}

TEST(FirstStart, TheDeliverablesTargetBuildsTheWholeProgramFolderAndNoTest)
{
    const QString build = QStringLiteral(DOSSARA_BUILD_DIR);
    // Without build.ninja the build was not generated for Ninja, and "-t commands" has nothing to
    // read.
    if (!QFileInfo::exists(build + QStringLiteral("/build.ninja")))
        GTEST_SKIP() << "the build's commands are read from Ninja's files";
    QProcess ninja;
    ninja.setWorkingDirectory(build);
    // "-t commands deliverables" prints every command that building the target would run, without
    // running any of them.
    ninja.start(QStringLiteral(DOSSARA_MAKE_PROGRAM), {QStringLiteral("-t"), QStringLiteral("commands"),
                                                       QStringLiteral("deliverables")});
    ASSERT_TRUE(ninja.waitForFinished(60000));
    ASSERT_EQ(ninja.exitCode(), 0) << ninja.readAllStandardError().constData();
    const QString commands = QString::fromLocal8Bit(ninja.readAllStandardOutput());
    // Every file of the program folder is written by one of the commands; none of them links a test program.
    const QStringList files = QDir(QStringLiteral(DOSSARA_BIN_DIR)).entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        // The escaped name must follow "bin/" and be followed by whitespace, a quote or the end.
        // "bin/Deploy.exe " then matches, but "bin/Deploy.exe.manifest" does not count as writing
        // Deploy.exe.
        const QRegularExpression written(QStringLiteral("bin/%1(\\s|\"|$)").arg(QRegularExpression::escape(file)));
        EXPECT_TRUE(commands.contains(written)) << file.toStdString();
    }
    // Any output after "-o" that lies in a tests/ folder means the target compiles or links test
    // code.
    EXPECT_FALSE(commands.contains(QRegularExpression(QStringLiteral(" -o (\\S*/)?tests/"))));
}
