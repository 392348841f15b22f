// The real Dossara.dll, registered by the install step, inside real OfficeHost processes.
#include "HostProcess.h"
#include "Install.h"
#include "TConfigBO.h"
#include "TestEnv.h"
#include "com/Creation.h"
#include "com/Errors.h"
#include "win/Error.h"
#include "win/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

const QString kBin = QStringLiteral(DOSSARA_BIN_DIR);

class AddinHost : public testsupport::IsolatedTest
{
protected:
    void SetUp() override { testsupport::installProgramFolder(kBin); }

    // The user's configuration, as the launcher would save it.
    void saveUserConfig(const std::function<void(TConfigVO&)>& change)
    {
        TConfigBO config({[] { return kBin + QLatin1Char('/'); }, {}});
        auto vo = config.getConfigVO()->clone();
        change(*vo);
        config.saveConfigVO(vo);
    }
};

struct HostCase
{
    const char* app;
    const char* version;
};

class EveryHost : public AddinHost, public ::testing::WithParamInterface<HostCase>
{
};

} // namespace

// Checks the registration the install step leaves. The ProgID resolves to kBin/Dossara.dll, and
// each of the three applications' Addins keys under HKEY_CURRENT_USER has LoadBehavior 3. After
// regsvr32 unregisters the DLL, the server path is empty and the Word add-in key no longer opens.
TEST_F(AddinHost, RegisteredForTheThreeApplicationsAndRemovedAgain)
{
    EXPECT_EQ(com::inprocServerPath("Dossara.DossaraConnector"), kBin + QStringLiteral("/Dossara.dll"));
    for (const char* app : {"Word", "Excel", "PowerPoint"}) {
        // The handle is set again by each iteration's open and closed at the end of that
        // iteration.
        win::HKEY key = 0;
        // Streaming app into the assertion names the application whose key failed to open; ASSERT
        // stops the test before a query on an unopened handle.
        ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_CURRENT_USER,
                                    QStringLiteral("Software\\Microsoft\\Office\\%1\\Addins\\Dossara.DossaraConnector")
                                        .arg(QLatin1String(app)),
                                    win::KEY_READ, &key),
                  win::ERROR_SUCCESS)
            << app;
        QVariant behaviour;
        quint32 type = 0;
        // RegQueryValueEx fills type, the value (into the QVariant) and size through these out
        // parameters.
        quint32 size = 0;
        EXPECT_EQ(win::RegQueryValueEx(key, QStringLiteral("LoadBehavior"), &type, &behaviour, &size),
                  win::ERROR_SUCCESS);
        // The DWORD arrives in a QVariant and is compared as the unsigned number 3.
        EXPECT_EQ(behaviour.toUInt(), 3u);
        win::RegCloseKey(key);
    }
    QProcess regsvr32;
    // /u unregisters and /s suppresses regsvr32's dialogs, so the process can finish without
    // anyone clicking.
    regsvr32.start(kBin + QStringLiteral("/regsvr32.exe"), {"/u", "/s", kBin + QStringLiteral("/Dossara.dll")});
    // Waits up to 30 000 ms; the ASSERT keeps the exit code from being read off a process that has
    // not finished.
    ASSERT_TRUE(regsvr32.waitForFinished(30000));
    EXPECT_EQ(regsvr32.exitCode(), 0);
    // An empty path means the ProgID no longer resolves to any in-process server.
    EXPECT_TRUE(com::inprocServerPath("Dossara.DossaraConnector").isEmpty());
    win::HKEY key = 0;
    // Only the Word key is checked again after unregistering; opening it must now fail.
    EXPECT_NE(win::RegOpenKeyEx(win::HKEY_CURRENT_USER,
                                QStringLiteral("Software\\Microsoft\\Office\\Word\\Addins\\Dossara.DossaraConnector"),
                                win::KEY_READ, &key),
              win::ERROR_SUCCESS);
}

// Runs the install step a second time on top of the one in SetUp. The HKEY_LOCAL_MACHINE values
// and the start-menu entry must read exactly as after one run, and the start-menu folder must hold
// a single file.
TEST_F(AddinHost, InstallStepLeavesWhatTheUninstallerReadsAndRunsAgain)
{
    testsupport::installProgramFolder(kBin); // a second run changes nothing
    win::HKEY key = 0;
    ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Dossara Suite", win::KEY_READ, &key),
              win::ERROR_SUCCESS);
    // The query's result is ignored: a missing value leaves the QVariant invalid, and the
    // EXPECT_EQ that follows then fails on its string instead of aborting the test.
    auto text = [&](const char* name) {
        QVariant value;
        quint32 type = 0;
        quint32 size = 0;
        win::RegQueryValueEx(key, QLatin1String(name), &type, &value, &size);
        return value.toString();
    };
    EXPECT_EQ(text("ProductCode"), "Dossaros");
    EXPECT_EQ(text("ProductName"), "Dossara");
    // canonicalFilePath resolves links in the build path, and the stored install path carries a
    // trailing slash.
    EXPECT_EQ(text("InstallPath"), QFileInfo(kBin).canonicalFilePath() + "/");
    // The expected folder is built from the ProductVersion stored in the registry, so the version
    // itself is not pinned by the test.
    const QString startMenu = home() + "/.local/share/applications/Dossara " + text("ProductVersion");
    EXPECT_EQ(text("StartMenuPath"), startMenu);
    win::RegCloseKey(key);
    const QString entry = QString::fromUtf8(testsupport::readFile(startMenu + "/Dossaros.desktop"));
    // The expected Exec line quotes the canonical executable path and includes the newline, so the
    // line's end is checked too.
    EXPECT_TRUE(entry.contains("Exec=\"" + QFileInfo(kBin).canonicalFilePath() + "/Dossaros.exe\"\n"))
        << entry.toStdString();
    // Exactly one file: the second install run must not add a second entry beside the first.
    EXPECT_EQ(QDir(startMenu).entryList(QDir::Files).size(), 1);
}

// Cuts the HKEY_LOCAL_MACHINE store down to its first 40 bytes and runs DossaraSetup on kBin.
// Setup must exit non-zero, name the store's path in its output and leave the file byte for byte
// as damaged.
TEST_F(AddinHost, InstallStepOverADamagedRegistryStoreFailsNamingItAndLeavesIt)
{
    const QString store = registryRoot() + "/HKEY_LOCAL_MACHINE.json";
    const QByteArray damaged = testsupport::readFile(store).left(40);
    testsupport::writeFile(store, damaged);
    QProcess setup;
    // Merging the channels lets readAll see the message whether setup writes it to stdout or
    // stderr.
    setup.setProcessChannelMode(QProcess::MergedChannels);
    setup.start(kBin + "/DossaraSetup", {kBin});
    // Setup gets up to 180 000 ms; the ASSERT keeps the exit code and output from being read off a
    // process still running.
    ASSERT_TRUE(setup.waitForFinished(180000));
    const QString output = QString::fromLocal8Bit(setup.readAll());
    EXPECT_NE(setup.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(store)) << output.toStdString();
    // Equality with the truncated bytes shows setup neither repaired nor rewrote the store.
    EXPECT_EQ(testsupport::readFile(store), damaged);
}

// For each host and version, there must be exactly one add-in entry, and it must be connected. Its
// Object must be a usable automation object that accepts DoLock. The host must then exit with 0,
// and its error text must report no add-in failure and no error from OnDisconnection.
TEST_P(EveryHost, ConnectsAnswersAndShutsDownCleanly)
{
    HostProcess host(QLatin1String(GetParam().app), QLatin1String(GetParam().version), kBin);
    // addinEntries is read before anything else, so the ASSERT below guards the first() calls that
    // follow.
    const QList<com::Object> entries = host.addinEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries.first().get("Connect").toBool());
    const com::Object object = com::toObject(entries.first().get("Object"));
    ASSERT_FALSE(object.isNull());
    object.call("DoLock");
    // quit returns the host process's exit code, which must be 0.
    EXPECT_EQ(host.quit(), 0);
    const QString errors = host.errors();
    EXPECT_FALSE(errors.contains("OfficeHost: add-in")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("IDTExtensibility2_OnDisconnection")) << errors.toStdString();
}

// Nine cases: each of the three host names with versions 11.0, 12.0 and 16.0.
INSTANTIATE_TEST_SUITE_P(Hosts, EveryHost,
                         ::testing::Values(HostCase{"word", "11.0"}, HostCase{"word", "12.0"},
                                           HostCase{"word", "16.0"}, HostCase{"excel", "11.0"},
                                           HostCase{"excel", "12.0"}, HostCase{"excel", "16.0"},
                                           HostCase{"powerpoint", "11.0"}, HostCase{"powerpoint", "12.0"},
                                           HostCase{"powerpoint", "16.0"}),
                         [](const auto& param) {
                             // Test names are built from the app and the version with the dots
                             // removed, for example "word" and "16.0" give "word160"; gtest
                             // accepts only alphanumerics and underscores in these names.
                             QString name = QString::fromLatin1(param.param.app) + QLatin1String(param.param.version);
                             return name.remove(QLatin1Char('.')).toStdString();
                         });

// With the Word library switched off in the user configuration, the add-in still hands out an
// automation object. DoLock works, while DoUnlock and DoLibrary throw win::Error with
// kErrObjectNotSet. The host itself keeps answering for its version and documents.
TEST_F(AddinHost, InactiveHostKeepsAnAutomationObjectWithoutServices)
{
    saveUserConfig([](TConfigVO& vo) { vo.setIsWordLib(false); });
    HostProcess host("word", "16.0", kBin);
    const com::Object object = host.addinObject();
    ASSERT_FALSE(object.isNull());
    EXPECT_NO_THROW(object.call("DoLock"));
    // Each member is called with library number 1 and a string; if the call returns normally,
    // ADD_FAILURE records that it did not refuse.
    for (const char* member : {"DoUnlock", "DoLibrary"}) {
        try {
            object.call(member, {1, QStringLiteral("x")});
            ADD_FAILURE() << member << " did not refuse";
        } catch (const win::Error& e) {
            EXPECT_EQ(e.number(), com::kErrObjectNotSet) << member;
        }
    }
    EXPECT_EQ(host.application().get("Version").toString(), "16.0");
    // No document was opened by the refused DoLibrary call.
    EXPECT_EQ(host.application().getObject("Documents").get("Count").toInt(), 0);
    EXPECT_EQ(host.quit(), 0);
}

// The program folder is linked without its lib.dat, so the add-in's connection fails. Connect must
// read false, no usable Object may be left, the host still runs and quits with 0, and the failure
// appears in its errors under the add-in's ProgID.
TEST_F(AddinHost, FailedStartUpLeavesNoObjectBehind)
{
    // A program folder without the shipped configuration: the add-in cannot start.
    const QString folder = testsupport::linkedProgramFolder(kBin, work() + "program", {"lib.dat"});
    // Installing the new folder points the registration at it instead of at kBin from SetUp.
    testsupport::installProgramFolder(folder);
    HostProcess host("excel", "16.0", folder);
    const QList<com::Object> entries = host.addinEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_FALSE(entries.first().get("Connect").toBool());
    // Passes if the Object value is invalid or, when present, converts to a null object.
    EXPECT_FALSE(entries.first().get("Object").isValid() &&
                 !com::toObject(entries.first().get("Object")).isNull());
    EXPECT_EQ(host.application().get("Version").toString(), "16.0");
    EXPECT_EQ(host.quit(), 0);
    EXPECT_TRUE(host.errors().contains("OfficeHost: add-in Dossara.DossaraConnector"));
}

// The linked folder's settings.ini names its own configKeyText, and lib.dat is encoded with that
// key. The add-in must read it and connect. The first-run list.dat it writes must decode with the
// key plus the product name and hold the single library PublicLib.
TEST_F(AddinHost, KeysOfTheProgramFoldersSettingsFileReadTheConfiguration)
{
    // A product built with another configuration key: its lib.dat can be read only with that key.
    const QString folder = testsupport::linkedProgramFolder(kBin, work() + "program", {"lib.dat"});
    const QString key = QStringLiteral("http://www.elsewhere.example/");
    // One [Settings] section whose configKeyText line ends with a newline.
    testsupport::writeFile(folder + "settings.ini", "[Settings]\nconfigKeyText=" + key.toUtf8() + "\n");
    TConfigVO shipped;
    shipped.setProductName("Elsewhere");
    shipped.setIsExcelLib(true);
    shipped.setLibIndex(1);
    // The shipped configuration's XML, as Latin-1 bytes, is encoded with the same key settings.ini
    // names.
    testsupport::writeFile(folder + "lib.dat", testsupport::rc4(shipped.toXml().toLatin1(), key));
    testsupport::installProgramFolder(folder);

    HostProcess excel("excel", "16.0", folder);
    const QList<com::Object> entries = excel.addinEntries();
    ASSERT_EQ(entries.size(), 1);
    // On failure the host's error text is printed to explain why Connect is false.
    EXPECT_TRUE(entries.first().get("Connect").toBool()) << excel.errors().toStdString();
    EXPECT_FALSE(excel.addinObject().isNull());
    EXPECT_EQ(excel.quit(), 0);
    // The first-run list was written under the same key, where the launcher of that product reads it.
    TConfigVO list;
    // The list's key is the configuration key with the ProductName set above appended to it.
    list.parseLibXml(QString::fromLatin1(testsupport::rc4(
        testsupport::readFile(home() + "/.local/share/Elsewhere/list.dat"), key + "Elsewhere")));
    ASSERT_EQ(list.libList().size(), 1);
    EXPECT_EQ(list.libList().first()->name(), QString("PublicLib"));
}

// One encrypted library with an open password serves two hosts. In Word, a wrong password opens no
// document and the right one opens one. In Excel, a failed DoUnlock before a correct DoLibrary
// still opens a workbook. The password must not appear in either host's error output.
TEST_F(AddinHost, LockPasswordOpensTheLibraryInTwoRealHostsAndNeverShows)
{
    const QString lock = QStringLiteral("Tr1cky-Lock");
    QDir().mkpath(work() + "secret");
    saveUserConfig([&](TConfigVO& vo) {
        auto lib = std::make_shared<TConfigLibVO>();
        lib->setName("Secret");
        lib->setRootFolder(work() + "secret");
        lib->setIsEncrypted(true);
        lib->setOpenPassword(lock);
        vo.setLibList({lib});
        vo.setLibIndex(1);
    });
    HostProcess word("word", "16.0", kBin);
    HostProcess excel("excel", "16.0", kBin);
    const com::Object wordObject = word.addinObject();
    const com::Object excelObject = excel.addinObject();
    ASSERT_FALSE(wordObject.isNull());
    ASSERT_FALSE(excelObject.isNull());

    // The three wrong passwords are empty, differing only in letter case, and unrelated, so letter
    // case counts.
    for (const QString& wrong : {QString(), QStringLiteral("tr1cky-lock"), QStringLiteral("wrong")}) {
        wordObject.call("DoLibrary", {1, wrong});
        EXPECT_EQ(word.application().getObject("Documents").get("Count").toInt(), 0) << wrong.toStdString();
    }
    wordObject.call("DoLibrary", {1, lock});
    EXPECT_EQ(word.application().getObject("Documents").get("Count").toInt(), 1);
    // A failed DoUnlock must not block a later DoLibrary that carries the right password.
    excelObject.call("DoUnlock", {1, "wrong"});
    excelObject.call("DoLibrary", {1, lock});
    EXPECT_EQ(excel.application().getObject("Workbooks").get("Count").toInt(), 1);

    EXPECT_EQ(word.quit(), 0);
    EXPECT_EQ(excel.quit(), 0);
    EXPECT_FALSE(word.errors().contains(lock));
    EXPECT_FALSE(excel.errors().contains(lock));
}

// DoLibrary must resolve its number against the saved library list at the time of the call. When
// the list changes under a running Excel, number 2 must refer to the new library.
TEST_F(AddinHost, LibraryNumberIsReadAgainstTheListAsItIsNow)
{
    const auto lib = [this](const QString& name, bool encrypted) {
        auto vo = std::make_shared<TConfigLibVO>();
        vo->setName(name);
        vo->setRootFolder(work() + name);
        QDir().mkpath(vo->rootFolder());
        vo->setIsEncrypted(encrypted);
        // Only encrypted libraries get an open password; the plain ones keep an empty one.
        vo->setOpenPassword(encrypted ? QStringLiteral("old") : QString());
        return vo;
    };
    saveUserConfig([&](TConfigVO& vo) {
        vo.setLibList({lib("One", false), lib("Two", true)});
        vo.setLibIndex(1);
    });
    HostProcess excel("excel", "16.0", kBin);
    const com::Object object = excel.addinObject();
    ASSERT_FALSE(object.isNull());

    // Another program changes the list while Excel runs: number 2 is now an unencrypted library.
    saveUserConfig([&](TConfigVO& vo) { vo.setLibList({lib("One", false), lib("Plain", false)}); });
    // Against the old list, "any" would be the wrong password for the encrypted library 2 and
    // would open nothing; one workbook shows the current list was read.
    object.call("DoLibrary", {2, "any"});
    EXPECT_EQ(excel.application().getObject("Workbooks").get("Count").toInt(), 1);
    EXPECT_EQ(excel.quit(), 0);
}
