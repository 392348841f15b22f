// Dossaros.exe as a program: one instance per session, and no window without its shipped configuration.
#include "TestEnv.h"

#include "com/SingleInstance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

const QString kLauncher = QStringLiteral(DOSSARA_BIN_DIR "/Dossaros.exe");

// Waits for the program to end while this process keeps serving the bus.
bool finishes(QProcess& process, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < ms) {
        QCoreApplication::processEvents();
        process.waitForFinished(20);
    }
    return process.state() == QProcess::NotRunning;
}

class ProgramTest : public testsupport::IsolatedTest
{
};

} // namespace

TEST_F(ProgramTest, ASecondStartAsksTheFirstToComeForwardAndEnds)
{
    com::SingleInstance first(QStringLiteral("Dossaros"));
    ASSERT_TRUE(first.claim());
    QSignalSpy activations(&first, &com::SingleInstance::activateRequested);
    for (const char* commandLine : {"excel", ""}) {
        QProcess second;
        second.start(kLauncher, QString(commandLine).isEmpty() ? QStringList() : QStringList{commandLine});
        ASSERT_TRUE(finishes(second)) << commandLine;
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << commandLine;
    }
    EXPECT_EQ(activations.count(), 2);
    // Another scope is another session: its launcher would be a first one.
    testsupport::ScopedEnv other("DOSSARA_COM_SCOPE", "elsewhere");
    com::SingleInstance elsewhere(QStringLiteral("Dossaros"));
    EXPECT_NE(elsewhere.busName(), first.busName());
}

TEST_F(ProgramTest, TheFirstLauncherKeepsRunningWhenASecondOneEnds)
{
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(kLauncher, {});
    // Until QProcess has seen the start, it says Starting even of a launcher that already owns its name.
    ASSERT_TRUE(first.waitForStarted());
    const QString name = com::SingleInstance(QStringLiteral("Dossaros")).busName();
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    QElapsedTimer clock;
    clock.start();
    while (!bus->isServiceRegistered(name).value() && first.state() != QProcess::NotRunning && clock.elapsed() < 60000)
        first.waitForFinished(50);
    ASSERT_EQ(first.state(), QProcess::Running);
    QProcess second;
    second.start(kLauncher, {"ppt"});
    ASSERT_TRUE(finishes(second));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(bus->isServiceRegistered(name).value());
    first.terminate();
    first.waitForFinished(30000);
}

TEST_F(ProgramTest, AMissingShippedConfigurationEndsWithAnErrorAndNoWindow)
{
    // A program folder without lib.dat: a copy of the launcher alone.
    const QString copy = work() + "Dossaros.exe";
    ASSERT_TRUE(QFile::copy(kLauncher, copy));
    QProcess launcher;
    launcher.start(copy, {});
    ASSERT_TRUE(finishes(launcher));
    EXPECT_NE(launcher.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(launcher.readAllStandardError());
    EXPECT_TRUE(errors.contains("lib.dat")) << errors.toStdString();
}
