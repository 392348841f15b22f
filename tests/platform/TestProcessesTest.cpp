#include "FtpServer.h"
#include "TestEnv.h"
#include "win/Process.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

const char* const kPidsFile = "DOSSARA_HALTING_TEST_PIDS";

bool processGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

// A test that halts, as one does on a sanitizer's report, takes its FTP server and the programs it started
// detached with it: none lives on holding the test runner's output open.
TEST(TestProcesses, EndWithATestThatHalts)
{
    if (const QString pidsFile = qEnvironmentVariable(kPidsFile); !pidsFile.isEmpty()) {
        testsupport::FtpServer server;
        win::StartOptions detached;
        const auto program = win::StartProgram(QStringLiteral("/bin/sleep"), {QStringLiteral("600")}, detached);
        ASSERT_TRUE(program.started);
        testsupport::writeFile(pidsFile,
                               QByteArray::number(server.processId()) + ' ' + QByteArray::number(program.processId));
        std::_Exit(1); // as a sanitizer halts: no destructor runs
    }

    QTemporaryDir dir;
    const QString pidsFile = dir.filePath(QStringLiteral("pids"));
    QProcess halting;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kPidsFile), pidsFile);
    halting.setProcessEnvironment(environment);
    halting.setProcessChannelMode(QProcess::MergedChannels);
    halting.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=TestProcesses.EndWithATestThatHalts")});
    ASSERT_TRUE(halting.waitForFinished(60000));
    EXPECT_EQ(halting.exitCode(), 1);
    const QList<QByteArray> pids = testsupport::readFile(pidsFile).split(' ');
    ASSERT_EQ(pids.size(), 2);
    for (const QByteArray& pid : pids)
        EXPECT_TRUE(processGone(pid.toLongLong())) << pid.toStdString() << " outlived its test";
}
