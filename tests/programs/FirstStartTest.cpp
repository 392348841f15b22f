// What a new user meets first: scripts/run.sh builds the program folder alone.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(FirstStart, TheDeliverablesTargetBuildsTheWholeProgramFolderAndNoTest)
{
    const QString build = QStringLiteral(DOSSARA_BUILD_DIR);
    if (!QFileInfo::exists(build + QStringLiteral("/build.ninja")))
        GTEST_SKIP() << "the build's commands are read from Ninja's files";
    QProcess ninja;
    ninja.setWorkingDirectory(build);
    ninja.start(QStringLiteral(DOSSARA_MAKE_PROGRAM), {QStringLiteral("-t"), QStringLiteral("commands"),
                                                       QStringLiteral("deliverables")});
    ASSERT_TRUE(ninja.waitForFinished(60000));
    ASSERT_EQ(ninja.exitCode(), 0) << ninja.readAllStandardError().constData();
    const QString commands = QString::fromLocal8Bit(ninja.readAllStandardOutput());
    // Every file of the program folder is written by one of the commands; none of them links a test program.
    const QStringList files = QDir(QStringLiteral(DOSSARA_BIN_DIR)).entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        const QRegularExpression written(QStringLiteral("bin/%1(\\s|\"|$)").arg(QRegularExpression::escape(file)));
        EXPECT_TRUE(commands.contains(written)) << file.toStdString();
    }
    EXPECT_FALSE(commands.contains(QRegularExpression(QStringLiteral(" -o (\\S*/)?tests/"))));
}
