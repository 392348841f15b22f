/*
 * Tests the compiled-in settings and their override from a settings.ini file in a given folder,
 * the reserved FTP host check, and the small file, registry and special-folder helpers.
 * SettingsTest restores the compiled settings in its destructor, so a test that calls setSettings
 * or loadSettings leaves no global state for the next test. Disk helpers run in an isolated work
 * folder with a moved home directory. Registry calls go through the win layer.
 */
#include "Settings.h"
#include "TestEnv.h"
#include "modFile.h"
#include "modRegistry.h"
#include "modSpecialFolder.h"
#include "win/CodePage.h"

#include <QDir>
#include <gtest/gtest.h>

class SettingsTest : public testsupport::IsolatedTest
{
protected:
    // Settings are process-wide; putting the compiled ones back here keeps each test's overrides
    // from leaking into later tests.
    ~SettingsTest() override { setSettings(compiledSettings()); }
};

TEST_F(SettingsTest, CompiledValues)
{
    const BuiltInSettings s = compiledSettings();
    // Only lengths and fixed parts of the key texts are checked here.
    EXPECT_EQ(s.configKeyText.size(), 29);
    EXPECT_TRUE(s.configKeyText.endsWith("brindlewaxcart.io/"));
    // The document key is the config key without its last character, which is the trailing slash
    // the check above requires.
    EXPECT_EQ(s.documentKeyText, s.configKeyText.chopped(1));
    EXPECT_EQ(s.packagingKeyText.size(), 25);
    EXPECT_TRUE(s.packagingKeyText.contains("quillmarsh.org"));
    // The compiled default lock is the same value that WorkingCopiesTest uses as kLock.
    EXPECT_EQ(s.defaultLockPassword, QString("684"));
    EXPECT_EQ(s.defaultFtpPassword.size(), 22);
}

TEST_F(SettingsTest, ReservedFtpSuffixNamesTheDomainsHostsOnly)
{
    EXPECT_EQ(compiledSettings().reservedFtpSuffix, QString(".brindlewaxcart.io"));
    // Matching ignores letter case and needs a host below the domain: the bare domain, a name that
    // merely ends in the same letters, and the empty name are all not reserved.
    const std::pair<const char*, bool> cases[] = {
        {"ftp.brindlewaxcart.io", true}, {"FTP.BRINDLEWAXCART.IO", true}, {"brindlewaxcart.io", false},
        {"notbrindlewaxcart.io", false}, {"ftp.example.org", false},   {"", false}};
    for (const auto& [server, reserved] : cases)
        EXPECT_EQ(isReservedFtpServer(server), reserved) << server;

    // A suffix given without its dot still reserves only the domain's hosts.
    BuiltInSettings s = compiledSettings();
    s.reservedFtpSuffix = "Example.org";
    setSettings(s);
    EXPECT_TRUE(isReservedFtpServer("ftp.example.ORG"));
    // myexample.org ends in example.org but has no dot before it, so it is not reserved.
    EXPECT_FALSE(isReservedFtpServer("myexample.org"));
}

TEST_F(SettingsTest, FileInProgramFolderOverrides)
{
    // The file sets three keys: the lock password and the code page take effect, and the packaging
    // key is ignored.
    testsupport::writeFile(work() + "settings.ini", "[Settings]\ndefaultLockPassword=1234\ncodePage=iso-8859-15\n"
                                                    "packagingKeyText=http://www.other.example\n");
    // loadSettings reads settings.ini from the folder it is given.
    loadSettings(work());
    EXPECT_EQ(settings().defaultLockPassword, QString("1234"));
    // A key the file does not mention keeps its compiled value.
    EXPECT_EQ(settings().configKeyText, compiledSettings().configKeyText);
    // The viewers read no settings file: what they open is packaged under the compiled key.
    EXPECT_EQ(settings().packagingKeyText, compiledSettings().packagingKeyText);
    // The code page from the file becomes the ANSI code page used by the win text conversions.
    EXPECT_EQ(win::ansiCodePage(), QByteArray("iso-8859-15"));
    // With no settings file in the folder, every value goes back to its compiled default, and so
    // does the code page.
    loadSettings(work() + "nowhere");
    EXPECT_EQ(settings().defaultLockPassword, QString("684"));
    EXPECT_EQ(win::ansiCodePage(), QByteArray("windows-1252"));
}

TEST(FileHelpers, NamesAndExtensions)
{
    // Only the last dot separates the extension: archive.tar.gz gives gz and archive.tar.
    EXPECT_EQ(modFile::GetExtension("archive.tar.gz"), QString("gz"));
    EXPECT_EQ(modFile::GetNameWithoutExtension("archive.tar.gz"), QString("archive.tar"));
    // A name without a dot has an empty extension and keeps its whole name.
    EXPECT_EQ(modFile::GetExtension("README"), QString());
    EXPECT_EQ(modFile::GetNameWithoutExtension("README"), QString("README"));
    EXPECT_EQ(modFile::GetFileNameOfPath("plain.doc"), QString("plain.doc"));
    // Both backslash and slash count as separators; a name with neither comes back whole.
    EXPECT_EQ(modFile::GetFileNameOfPath("\\lib\\sub\\a.doc"), QString("a.doc"));
    EXPECT_EQ(modFile::GetFileNameOfPath("/tmp/x/b.xls"), QString("b.xls"));
}

class HelpersOnDisk : public testsupport::IsolatedTest
{
};

TEST_F(HelpersOnDisk, ExistenceAndRename)
{
    testsupport::writeFile(work() + "a.doc", "x");
    EXPECT_TRUE(modFile::LocalFileExists(work() + "a.doc"));
    // LocalFileExists is false for a folder, and LocalFolderExists is false for a file and for the
    // empty path.
    EXPECT_FALSE(modFile::LocalFileExists(work()));
    EXPECT_FALSE(modFile::LocalFileExists(work() + "none"));
    EXPECT_TRUE(modFile::LocalFolderExists(work()));
    EXPECT_FALSE(modFile::LocalFolderExists(work() + "a.doc"));
    EXPECT_FALSE(modFile::LocalFolderExists(""));

    testsupport::writeFile(work() + "b.doc", "y");
    modFile::RenameLocalFile(work() + "a.doc", work() + "b.doc"); // never replaces
    EXPECT_EQ(testsupport::readFile(work() + "b.doc"), QByteArray("y"));
    modFile::RenameLocalFile(work() + "a.doc", work() + "c.doc");
    EXPECT_EQ(testsupport::readFile(work() + "c.doc"), QByteArray("x"));
    modFile::RenameLocalFile(work() + "none", work() + "d.doc"); // errors ignored
}

TEST_F(HelpersOnDisk, DocumentsFolderFromShellFoldersAndXdg)
{
    // Nothing stored: the shell folder answers from the desktop's documents folder under the moved HOME.
    EXPECT_EQ(modRegistry::GetDocumentsFolder(), home() + "/Documents/");
    EXPECT_EQ(modSpecialFolder::GetMyDocumentsFolder(), home() + "/Documents");

    win::HKEY key = 0;
    // Creates the Shell Folders key that GetDocumentsFolder reads its Personal value from.
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER,
                                  "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                  win::KEY_ALL_ACCESS, &key),
              win::ERROR_SUCCESS);
    win::RegSetValueEx(key, "Personal", win::REG_SZ, QString("/data/docs"));
    // A stored Personal value takes precedence, and the slash is appended to it.
    EXPECT_EQ(modRegistry::GetDocumentsFolder(), QString("/data/docs/"));

    QVariant value = 7;
    // A missing name returns the error code and leaves the caller's value untouched (still 7).
    EXPECT_EQ(modRegistry::QueryRegistryValue(key, "Missing", value), win::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(value.toInt(), 7);
    win::RegSetValueEx(key, "Count", win::REG_DWORD, 42u);
    // A DWORD value reads as 0 (success) and replaces the variant's content.
    EXPECT_EQ(modRegistry::QueryRegistryValue(key, "Count", value), 0);
    EXPECT_EQ(value.toUInt(), 42u);
    win::RegSetValueEx(key, "Blob", 3, QByteArray("\x01\x02"));
    // A value of a type the helper does not read gives -1, and the variant keeps its previous 42.
    EXPECT_EQ(modRegistry::QueryRegistryValue(key, "Blob", value), -1);
    EXPECT_EQ(value.toUInt(), 42u);
    win::RegCloseKey(key);
}
