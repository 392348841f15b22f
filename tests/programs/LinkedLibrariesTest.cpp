// The deliverables load as they are installed: none of them pulls in the simulated Office, which only the Office
// host program and the tests link.
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

TEST(LinkedLibraries, NoDeliverableLoadsTheSimulatedOffice)
{
    for (const char* program : {"Dossara.dll", "DossaraPane.ocx", "Dossaros.exe", "Deploy.exe", "Uninstall.exe"}) {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {QStringLiteral(DOSSARA_BIN_DIR "/") + QLatin1String(program)});
        ASSERT_TRUE(ldd.waitForFinished(30000)) << program;
        ASSERT_EQ(ldd.exitCode(), 0) << program << ldd.readAllStandardError().toStdString();
        const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        EXPECT_TRUE(libraries.contains(QLatin1String("libplatform_win"))) << program; // the listing is real
        EXPECT_FALSE(libraries.contains(QLatin1String("libplatform_office"))) << program << libraries.toStdString();
    }
}
