// The hand-over to Office across processes: real OfficeHost programs under this test's bus scope and registry,
// with a recording stand-in registered as the Dossara add-in, and the launcher's windows in this process.
#include "LauncherFixture.h"
#include "RunningHost.h"

#include "com/Creation.h"
#include "com/Running.h"
#include "controls/ListView.h"
#include "controls/PushButton.h"
#include "win/Registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Path of the built OfficeHost program that every test here starts.
const char* const kHost = DOSSARA_BIN_DIR "/OfficeHost";

class HandOverTest : public LauncherTest
{
protected:
    // m_record sets the recording variable to calls.txt, the file calls() reads, for the whole
    // life of the fixture.
    HandOverTest() : m_record("DOSSARA_TEST_RECORD", QFile::encodeName(work() + "calls.txt"))
    {
        // The host registers itself first; up to 60 s are allowed for it to finish.
        QProcess registration;
        registration.start(kHost, {"--register"});
        EXPECT_TRUE(registration.waitForFinished(60000));
        com::registerInprocServer("Dossara.DossaraConnector", RECORDING_CONNECTOR_PATH);
        // Each of the three hosts gets the add-in under its own Addins key, with LoadBehavior 3.
        for (const char* app : {"Word", "Excel", "PowerPoint"}) {
            win::HKEY key = 0;
            win::RegCreateKeyEx(
                win::HKEY_CURRENT_USER,
                QStringLiteral("Software\\Microsoft\\Office\\%1\\Addins\\Dossara.DossaraConnector").arg(app),
                win::KEY_ALL_ACCESS, &key);
            win::RegSetValueEx(key, "LoadBehavior", win::REG_DWORD, 3u);
            win::RegCloseKey(key);
        }
    }
    ~HandOverTest() override
    {
        // Quits whichever host classes are running; a class with no running object throws and is
        // passed over. The destructor then waits for the started processes, so none outlive the
        // test.
        for (const char* className : {"Word.Application", "Excel.Application", "PowerPoint.Application"}) {
            try {
                com::getObject(className).call("Quit");
            } catch (const std::exception&) {
            }
        }
        for (auto& host : m_hosts)
            host->waitForFinished(30000);
    }

    // A host started by hand, reached once it has come up.
    com::Object startHost(const QString& app, const QString& className)
    {
        // The process is kept in m_hosts so the destructor can wait for it; the object is returned
        // only once waitForRunningObject reaches it.
        auto host = std::make_unique<QProcess>();
        host->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host->start(kHost, {app, "--headless"});
        EXPECT_TRUE(host->waitForStarted());
        const com::Object object = testsupport::waitForRunningObject(*host, className);
        m_hosts.push_back(std::move(host));
        return object;
    }
    QStringList calls() const
    {
        // One entry per recorded call; SkipEmptyParts drops the empty part after the final
        // newline.
        return QString::fromUtf8(testsupport::readFile(work() + "calls.txt")).split('\n', Qt::SkipEmptyParts);
    }

private:
    testsupport::ScopedEnv m_record;
    std::vector<std::unique_ptr<QProcess>> m_hosts;
};

} // namespace

TEST_F(HandOverTest, OkCreatesOneVisibleWordShowingTheLibraryAndUnlocksItInTheRunningOthers)
{
    // The other two hosts already run, so the unlocking calls must reach them rather than new
    // ones.
    ASSERT_FALSE(startHost("excel", "Excel.Application").isNull());
    ASSERT_FALSE(startHost("powerpoint", "PowerPoint.Application").isNull());
    frmStartup& form = startup();
    form.lvLib->listItems()(2).setSelected(true); // SecretLib, lock password "684"
    answerPrompt(driver, "684", true);
    form.btnOK->click();

    EXPECT_FALSE(launcher().isStartupLoaded()); // the launcher ends after OK
    EXPECT_EQ(stored()->libIndex(), 2);
    const QStringList lines = calls();
    // Exactly one connect shows that only one new host was created.
    EXPECT_EQ(lines.filter("Microsoft Word connected").size(), 1) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.contains("Microsoft Word DoLibrary 2 684")) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.contains("Microsoft Excel DoUnlock 2 684"));
    EXPECT_TRUE(lines.contains("Microsoft PowerPoint DoUnlock 2 684"));
    EXPECT_EQ(lines.filter("DoLibrary").size(), 1);
    EXPECT_TRUE(com::getObject("Word.Application").get("Visible").toBool());
    // Brought forward without Word's help, which nobody asked for.
    EXPECT_EQ(com::getObject("Word.HostDriver").call("HelpShown").toInt(), 0);
}

TEST_F(HandOverTest, OkOnPowerPointAttachesTheRunningOneAndStartsNothingForUnlocking)
{
    // Only this host runs, so the test also proves that OK starts no other host for unlocking.
    const com::Object running = startHost("powerpoint", "PowerPoint.Application");
    ASSERT_FALSE(running.isNull());
    EXPECT_FALSE(running.get("Visible").toBool()); // headless: hidden until asked
    frmStartup& form = launcher("ppt").startup();
    form.btnOK->click(); // PublicLib, current on first run: no lock password to ask

    const QStringList lines = calls();
    // The library index comes first, then an empty password, because this library asks for none.
    EXPECT_EQ(lines, QStringList({"Microsoft PowerPoint connected", "Microsoft PowerPoint DoLibrary 1 "}));
    EXPECT_TRUE(running.get("Visible").toBool());
    EXPECT_THROW(com::getObject("Word.Application"), std::exception);
    EXPECT_THROW(com::getObject("Excel.Application"), std::exception);

    // PowerPoint runs once: creating it again gives the running one.
    const com::Object created = com::createObject("PowerPoint.Application");
    // A presentation added through the created object shows in the running one's count, so both
    // are the same instance.
    created.getObject("Presentations").call("Add");
    EXPECT_EQ(running.getObject("Presentations").get("Count").toInt(), 1);
    EXPECT_EQ(calls().filter("connected").size(), 1);
}
