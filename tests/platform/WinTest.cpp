/*
 * Tests the layer that imitates Windows calls on this platform: code page conversion, a registry
 * kept as one JSON file per hive under registryRoot(), special and private temporary folders,
 * SafeFile's replace-on-commit writes, and one pass of the event loop. The registry, folder and
 * SafeFile tests derive from IsolatedTest, whose work(), home() and registryRoot() supply the
 * folders they use. Some tests need a second process that writes to the registry or dies partway
 * through a write. For this they either start this same test binary again, with a gtest filter and
 * an environment variable, or fork. The first process then checks what the second left behind.
 */
#include "TestEnv.h"
#include "win/CodePage.h"
#include "win/MessageLoop.h"
#include "win/Registry.h"
#include "win/SafeFile.h"
#include "win/SpecialFolders.h"
#include "win/TempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace win;

TEST(CodePage, Windows1252AndUnmappable)
{
    EXPECT_EQ(toAnsi(QString::fromUtf8("abc\xC3\xA9\xE2\x82\xAC")), QByteArray("abc\xE9\x80"));
    EXPECT_EQ(toAnsi(QString::fromUtf8("\xE4\xB8\xAD")), QByteArray("?")); // one CJK character
    EXPECT_EQ(toAnsi(QString::fromUtf8("\xF0\x9F\x98\x80")), QByteArray("??")); // one byte per code unit
    EXPECT_EQ(fromAnsi(QByteArray("\x80\x9F\xFF")), QString::fromUtf8("\xE2\x82\xAC\xC5\xB8\xC3\xBF"));
    // All 256 byte values, converted to text and back, must give the same bytes, so every byte of
    // the code page has a character that maps back to it.
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    EXPECT_EQ(toAnsi(fromAnsi(all)), all);
}

TEST(CodePage, OtherCodePageThroughSetting)
{
    // The code page setting is global. Setting the empty name afterwards restores the default, so
    // the tests that follow see the default code page again.
    setAnsiCodePage("iso-8859-5");
    EXPECT_EQ(toAnsi(QString::fromUtf8("\xD0\x96z\xC3\xA9")), QByteArray("\xB6z?"));
    EXPECT_EQ(fromAnsi(QByteArray("\xB6")), QString::fromUtf8("\xD0\x96"));
    setAnsiCodePage("");
    EXPECT_EQ(ansiCodePage(), QByteArray("windows-1252"));
}

class RegistryTest : public testsupport::IsolatedTest
{
};

TEST_F(RegistryTest, RoundTripAcrossHivesAndErrors)
{
    HKEY key = 0;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Suite", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // RegCreateKeyEx makes the key that the open above could not find, and opens it with full
    // access so values can be set.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Suite", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, "InstallPath", REG_SZ, QString("/opt/x")), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, "Build", REG_DWORD, 7u), ERROR_SUCCESS);
    RegCloseKey(key);
    // A handle closed once is no longer valid, so the second close reports an invalid handle.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

    // Names compare without letter case; the value persists in the file store.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\SUITE", KEY_READ, &key), ERROR_SUCCESS);
    quint32 type = 0, size = 0;
    QVariant data;
    // A null data pointer asks only for type and size. The size 7 is the six characters of /opt/x
    // plus one, so a terminator is counted.
    EXPECT_EQ(RegQueryValueEx(key, "installpath", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(RegQueryValueEx(key, "InstallPath", &type, &data, &size), ERROR_SUCCESS);
    EXPECT_EQ(data.toString(), QString("/opt/x"));
    EXPECT_EQ(RegQueryValueEx(key, "Build", &type, &data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(data.toUInt(), 7u);
    EXPECT_EQ(RegQueryValueEx(key, "Nope", &type, &data, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegSetValueEx(key, "X", REG_SZ, QString("y")), ERROR_ACCESS_DENIED); // opened for reading
    QString name;
    // Values are enumerated by index. With two values stored, index 0 exists and index 2 is past
    // the end.
    EXPECT_EQ(RegEnumValue(key, 0, &name), ERROR_SUCCESS);
    EXPECT_EQ(RegEnumValue(key, 2, &name), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
    // Each hive is stored in its own file named after the hive under registryRoot().
    EXPECT_TRUE(QFile::exists(registryRoot() + "/HKEY_LOCAL_MACHINE.json"));
    // The same path under another hive is a separate key, so it does not exist there.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Suite", KEY_READ, &key), ERROR_FILE_NOT_FOUND);

    // Subkeys, deletes.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "A\\B\\C", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "A", KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegEnumKeyEx(key, 0, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, QString("B"));
    EXPECT_EQ(RegEnumKeyEx(key, 1, &name), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "A"), ERROR_ACCESS_DENIED); // has subkeys
    // RegDeleteTree removes the key together with its subkeys, after which neither the subkey nor
    // the key can be found.
    EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, "A"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "A\\B", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "A"), ERROR_FILE_NOT_FOUND);
    // A root handle that names no hive is refused.
    EXPECT_EQ(RegOpenKeyEx(0x1234, "A", KEY_READ, &key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, StoreThatDoesNotParseIsAnErrorNamingItAndIsNeverWritten)
{
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Suite", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    const QString file = registryRoot() + "/HKEY_LOCAL_MACHINE.json";
    // The three damaged contents are cut-off JSON, valid JSON that is an array instead of an
    // object, and an empty file.
    for (const QByteArray& damaged : {QByteArray("{\"software\": {\"name\": \"SOFTWARE\""), QByteArray("[1, 2]"),
                                      QByteArray()}) {
        SCOPED_TRACE(damaged.toStdString());
        testsupport::writeFile(file, damaged);
        // Creating, opening and deleting on the damaged hive each return ERROR_BADDB, and
        // registryFailure() names the file. The file's bytes stay exactly as written, so a store
        // that could not be read is never overwritten.
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", KEY_ALL_ACCESS, &key), ERROR_BADDB);
        EXPECT_TRUE(registryFailure().contains(file)) << registryFailure().toStdString();
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Suite", KEY_READ, &key), ERROR_BADDB);
        EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE"), ERROR_BADDB);
        EXPECT_EQ(testsupport::readFile(file), damaged);
        // The other hives go on.
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Suite", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        // A successful call on another hive is expected to leave registryFailure() empty.
        EXPECT_EQ(registryFailure(), QString());
        RegCloseKey(key);
    }
}

TEST_F(RegistryTest, StoredNumberThatDoesNotFitIsAnErrorNamingTheKey)
{
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Suite", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // 4294967295 is the largest 32-bit unsigned value, so storing it must succeed. Each case below
    // puts text in its place: a huge negative, one past the maximum, -1, a fraction, and a quoted
    // string.
    ASSERT_EQ(RegSetValueEx(key, "Build", REG_DWORD, 4294967295u), ERROR_SUCCESS);
    const QString file = registryRoot() + "/HKEY_CURRENT_USER.json";
    const QByteArray written = testsupport::readFile(file);
    for (const char* stored : {"-1e300", "4294967296", "-1", "2.5", "\"7\""}) {
        SCOPED_TRACE(stored);
        QByteArray bytes = written;
        // The replacement is made in the file's JSON text, which the next query reads.
        bytes.replace("4294967295", stored);
        testsupport::writeFile(file, bytes);
        quint32 type = 0;
        QVariant data(QStringLiteral("unchanged"));
        // Every out-of-range or mistyped form gives ERROR_INVALID_DATA and leaves data untouched.
        // The failure text names the key path and the value.
        EXPECT_EQ(RegQueryValueEx(key, "Build", &type, &data, nullptr), ERROR_INVALID_DATA);
        EXPECT_EQ(data.toString(), QString("unchanged"));
        EXPECT_TRUE(registryFailure().contains("Software\\Suite")) << registryFailure().toStdString();
        EXPECT_TRUE(registryFailure().contains("Build")) << registryFailure().toStdString();
    }
    // With the original bytes back, the same query reads the full maximum again, so the failures
    // came from the stored number alone.
    testsupport::writeFile(file, written);
    QVariant data;
    EXPECT_EQ(RegQueryValueEx(key, "Build", nullptr, &data, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(data.toUInt(), 4294967295u);
    RegCloseKey(key);
}

// A hive read once is read again after another process or an editor changed it, however little the change.
TEST_F(RegistryTest, AChangeFromOutsideIsSeenAtTheNextCall)
{
    // Set only in the child process started below. Its value is the text that the child writes.
    const char* const kWrite = "DOSSARA_REGISTRY_WRITE";
    const auto open = [] {
        HKEY key = 0;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Suite", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        return key;
    };
    // Child branch: it points WIN_REGISTRY_ROOT at the parent's root, writes the value, and ends
    // the test there.
    if (const QString value = qEnvironmentVariable(kWrite); !value.isEmpty()) {
        // The writer: another process, on the registry of the test that started it.
        qputenv("WIN_REGISTRY_ROOT", qgetenv("DOSSARA_REGISTRY_WRITE_ROOT"));
        const HKEY key = open();
        ASSERT_EQ(RegSetValueEx(key, "Name", REG_SZ, value), ERROR_SUCCESS);
        RegCloseKey(key);
        return;
    }
    const HKEY key = open();
    ASSERT_EQ(RegSetValueEx(key, "Name", REG_SZ, QString("one")), ERROR_SUCCESS);
    const QString file = registryRoot() + "/HKEY_CURRENT_USER.json";
    const QByteArray path = QFile::encodeName(file);
    // Written long ago as far as its modification time tells, and left to settle, so that its parse is kept; the
    // changes below keep its size and are given the same modification time again.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // Both the access time and the modification time are set to the same fixed second, which lies
    // long in the past.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), old, 0), 0);
    QThread::msleep(1100);
    const auto name = [key] {
        QVariant data;
        EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, &data, nullptr), ERROR_SUCCESS);
        return data.toString();
    };
    // Read twice so that a parse of the hive is in place before the file changes under it.
    EXPECT_EQ(name(), "one");
    EXPECT_EQ(name(), "one");

    // Changed in place: the same file, size and modification time.
    QByteArray bytes = testsupport::readFile(file);
    // one and six have the same length, so the file size stays the same. ReadWrite without
    // truncation keeps the same file, and the times are reset to the old second, so neither size
    // nor time shows the change.
    bytes.replace("\"one\"", "\"six\"");
    QFile same(file);
    ASSERT_TRUE(same.open(QIODevice::ReadWrite));
    ASSERT_EQ(same.write(bytes), bytes.size());
    same.close();
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), old, 0), 0);
    EXPECT_EQ(name(), "six");

    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kWrite), "two");
    environment.insert("DOSSARA_REGISTRY_WRITE_ROOT", registryRoot());
    writer.setProcessEnvironment(environment);
    writer.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same binary filtered to this one test. The added variables send it down the
    // writer branch.
    writer.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=RegistryTest.AChangeFromOutsideIsSeenAtTheNextCall"});
    ASSERT_TRUE(writer.waitForFinished(30000));
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAll().toStdString();
    // The child's write changed the times, so they are set back before the read. Only the content
    // tells of the change.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), old, 0), 0);
    EXPECT_EQ(name(), "two");

    // Its own writes, and a hive that went.
    ASSERT_EQ(RegSetValueEx(key, "Name", REG_SZ, QString("ten")), ERROR_SUCCESS);
    EXPECT_EQ(name(), "ten");
    // Once the hive file is removed, a query through a key that is still open reports not found.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, HiveFilesAreTheOwnersAloneInAnOwnerOnlyFolder)
{
    const auto mode = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 0777;
    };
    QDir().mkpath(registryRoot());
    ::chmod(QFile::encodeName(registryRoot()).constData(), 0755); // as an older version left it
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Suite", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, "Secret", REG_SZ, QString("x")), ERROR_SUCCESS);
    RegCloseKey(key);
    // After one write, the folder is expected to be 0700 and the hive file 0600, even though the
    // folder was 0755 beforehand.
    EXPECT_EQ(mode(registryRoot()), 0700u);
    EXPECT_EQ(mode(registryRoot() + "/HKEY_CURRENT_USER.json"), 0600u);
}

TEST_F(RegistryTest, ShellFoldersAnswerFromXdg)
{
    HKEY key = 0;
    // The test never creates this key. Its Programs value is expected to be answered from the XDG
    // applications folder under home().
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                           KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    QVariant data;
    quint32 type = 0, size = 0;
    ASSERT_EQ(RegQueryValueEx(key, "Programs", &type, &data, &size), ERROR_SUCCESS);
    EXPECT_EQ(data.toString(), home() + "/.local/share/applications");
    RegCloseKey(key);
}

class FoldersTest : public testsupport::IsolatedTest
{
};

TEST_F(FoldersTest, SpecialFoldersFollowHome)
{
    EXPECT_EQ(SHGetSpecialFolderPath(CSIDL_LOCAL_APPDATA), home() + "/.local/share");
    EXPECT_EQ(SHGetSpecialFolderPath(CSIDL_PERSONAL), home() + "/Documents");
    EXPECT_EQ(SHGetSpecialFolderPath(CSIDL_PROGRAMS), home() + "/.local/share/applications");
    // An unknown folder id gives an empty string.
    EXPECT_EQ(SHGetSpecialFolderPath(999), QString());
    {
        // XDG_DATA_HOME replaces the local application data folder only while the scoped variable
        // lives.
        testsupport::ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(work() + "data"));
        EXPECT_EQ(SHGetSpecialFolderPath(CSIDL_LOCAL_APPDATA), work() + "data");
    }
    // The all-users programs folder: the first valid shared data folder, the XDG default without one.
    const struct
    {
        // nullopt leaves XDG_DATA_DIRS unset. The cases show that entries are split on colons, a
        // trailing slash is dropped, relative and empty entries are skipped, and an unset or empty
        // list falls back to /usr/local/share.
        std::optional<QByteArray> dirs;
        QString expected;
    } common[] = {
        {std::nullopt, "/usr/local/share/applications"},
        {QByteArray(""), "/usr/local/share/applications"},
        {QByteArray("/opt/a/:/usr/share"), "/opt/a/applications"},
        {QByteArray("relative/dir::/srv/data"), "/srv/data/applications"},
    };
    for (const auto& c : common) {
        testsupport::ScopedEnv dirs("XDG_DATA_DIRS", c.dirs);
        EXPECT_EQ(SHGetSpecialFolderPath(CSIDL_COMMON_PROGRAMS), c.expected) << c.dirs.value_or("unset").constData();
    }
}

TEST_F(FoldersTest, PrivateTempFolderAndExclusiveFiles)
{
    // The folder is expected under tempRoot(), ending in a slash so a file name can be appended
    // directly, and readable by its owner alone.
    const QString folder = privateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(tempRoot()));
    EXPECT_TRUE(folder.endsWith('/'));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    QFile f;
    // The new file is expected to get mode 0600, and a second exclusive create of the same name
    // must fail.
    ASSERT_TRUE(createFileExclusive(f, folder + "copy.doc"));
    f.write("x");
    f.close();
    ASSERT_EQ(::stat(QFile::encodeName(folder + "copy.doc").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile again;
    EXPECT_FALSE(createFileExclusive(again, folder + "copy.doc"));

    // A planted link in place of the folder is refused.
    QDir(folder).removeRecursively();
    // chopped(1) removes the trailing slash, giving the folder's own path as the place of the
    // link.
    ASSERT_TRUE(QFile::link(work(), folder.chopped(1)));
    EXPECT_EQ(privateTempFolder(), QString());
}

TEST_F(FoldersTest, SafeFileKeepsOldContentUntilCommit)
{
    const QString path = work() + "f.dat";
    testsupport::writeFile(path, "old");
    {
        // The new bytes go elsewhere until commit, so the target still reads old while the object
        // is open.
        SafeFile f(path);
        ASSERT_TRUE(f.open());
        f.write(QByteArray("new"));
        EXPECT_EQ(testsupport::readFile(path), QByteArray("old"));
    } // dropped without commit
    EXPECT_EQ(testsupport::readFile(path), QByteArray("old"));
    {
        // With WriteFailure in scope, writeWhole is expected to fail and leave the old content in
        // place.
        testsupport::WriteFailure failure("f.dat", 0);
        EXPECT_FALSE(SafeFile::writeWhole(path, "new"));
    }
    EXPECT_EQ(testsupport::readFile(path), QByteArray("old"));
    EXPECT_TRUE(SafeFile::writeWhole(path, "new"));
    EXPECT_EQ(testsupport::readFile(path), QByteArray("new"));
    // One file in the folder afterwards shows that neither the failed nor the successful write
    // left a temporary behind.
    EXPECT_EQ(QDir(work()).entryList(QDir::Files).size(), 1);
}

TEST_F(FoldersTest, SafeFileWritesBesideTheTargetOwnerOnlyAndRemovesWhatDeadWritersLeft)
{
    auto mode = [](const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 0777;
    };
    const QString path = work() + "f.dat";
    testsupport::writeFile(path, "old");
    ::chmod(QFile::encodeName(path).constData(), 0644);

    // Left by a writer that no longer runs, and by one that still does (pid 1).
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const QString stale = work() + QString("~$f.dat.sf%1-abcDEF").arg(dead);
    const QString running = work() + "~$f.dat.sf1-abcDEF";
    // It carries a dead pid but belongs to g.dat, so cleaning up for f.dat must keep it.
    const QString otherTarget = work() + QString("~$g.dat.sf%1-abcDEF").arg(dead);
    for (const QString& f : {stale, running, otherTarget})
        testsupport::writeFile(f, "left");

    SafeFile f(path);
    ASSERT_TRUE(f.open());
    ASSERT_TRUE(f.write(QByteArray("new")));
    QStringList temporary;
    for (const QString& name : QDir(work()).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (SafeFile::isTemporaryName(name))
            temporary << name;
    // The stale file is already missing at this point, so opening or writing removed it before
    // commit.
    ASSERT_EQ(temporary.size(), 3) << temporary.join(' ').toStdString(); // its own, the running and g's
    // Dropping the two left-behind names leaves only this writer's own temporary.
    temporary.removeAll(QFileInfo(running).fileName());
    temporary.removeAll(QFileInfo(otherTarget).fileName());
    ASSERT_EQ(temporary.size(), 1);
    EXPECT_EQ(mode(work() + temporary[0]), 0600u); // while it is written
    ASSERT_TRUE(f.finish());
    EXPECT_EQ(mode(work() + temporary[0]), 0644u); // whole, before it is renamed into place
    EXPECT_EQ(testsupport::readFile(path), QByteArray("old"));

    ASSERT_TRUE(f.commit());
    EXPECT_EQ(testsupport::readFile(path), QByteArray("new"));
    EXPECT_EQ(mode(path), 0644u); // the replaced file's permissions
    EXPECT_FALSE(QFileInfo::exists(work() + temporary[0]));
    // After commit, only the dead writer's temporary for f.dat is gone. The running writer's file
    // and g.dat's file remain.
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(running));
    EXPECT_TRUE(QFileInfo::exists(otherTarget));
}

// A writer killed at any moment of its replacing writes, right after a rename included, leaves the file with the
// permissions and group it had: a document of a shared folder stays readable by everyone who could read it.
TEST_F(FoldersTest, AKilledReplacingWriterNeverChangesTheFilesModeOrGroup)
{
    const QString path = work() + "shared.doc";
    const QByteArray name = QFile::encodeName(path);
    // A group other than the writer's own: any for root, else one of its other groups when it has one.
    gid_t group = ::getegid();
    if (::geteuid() == 0) {
        // root may give a file to any group, so an id outside its own groups serves. Otherwise the
        // loop picks another group it belongs to, or keeps its own if it has none.
        group = ::getegid() + 4242;
    } else {
        gid_t groups[64];
        const int n = ::getgroups(64, groups);
        for (int i = 0; i < n; ++i)
            if (groups[i] != ::getegid())
                group = groups[i];
    }
    constexpr qsizetype kSize = 4096;
    // Each version starts with its number and is padded with dots to 4096 bytes. For example,
    // version(12) is 12 followed by 4094 dots, so any whole file has that size and carries its
    // number.
    auto version = [](int n) { return QByteArray::number(n).leftJustified(kSize, '.'); };
    for (const unsigned fileMode : {0644u, 0660u, 0604u}) {
        SCOPED_TRACE(fileMode);
        testsupport::writeFile(path, version(0));
        ASSERT_EQ(::chmod(name.constData(), fileMode), 0);
        ASSERT_EQ(::chown(name.constData(), uid_t(-1), group), 0);
        int saves = 0;
        // 150 kills per mode. Each comes after a delay of 500 to 2999 microseconds that varies
        // from round to round, so kills land at different moments of a write.
        for (int round = 0; round < 150; ++round) {
            const pid_t writer = ::fork();
            if (writer == 0) {
                // Replacements one after the other, unsynced so that the renames come thick and fast.
                for (int n = 1;; ++n) {
                    SafeFile f(path);
                    f.setSynced(false);
                    // A failed step ends the child with exit code 1, so the WIFSIGNALED check
                    // below tells such a failure apart from the kill.
                    if (!f.open() || !f.write(version(n)) || !f.commit())
                        ::_exit(1);
                }
            }
            ::usleep(useconds_t(500 + (round * 7919) % 2500));
            ::kill(writer, SIGKILL);
            int status = 0;
            ::waitpid(writer, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed";
            struct stat st {};
            ASSERT_EQ(::stat(name.constData(), &st), 0);
            // The mask 07777 also covers the setuid, setgid and sticky bits, so none of them may
            // change either.
            ASSERT_EQ(st.st_mode & 07777, fileMode) << "after kill " << round;
            ASSERT_EQ(st.st_gid, group) << "after kill " << round;
            const QByteArray content = testsupport::readFile(path);
            ASSERT_EQ(content.size(), kSize);
            // The number before the first dot is the version the file holds. A sum over 150 rounds
            // shows that the writers replaced the file more than once per round on average.
            saves += content.left(content.indexOf('.')).toInt();
        }
        EXPECT_GT(saves, 150) << "the writers replaced the file";
    }
}

TEST(MessageLoop, OnePassRunsPendingEvents)
{
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    // A zero-delay timer queued before the call is expected to have run once DoEvents returns.
    DoEvents();
    EXPECT_TRUE(ran);
}
