/*
 * Tests TConfigBO, which loads a TConfigVO and its libraries. It reads lib.dat from the program
 * folder, lets a lib.dat in the product's data folder replace it, and takes the libraries from
 * list.dat in that data folder. Both files hold the ANSI tag text enciphered with RC4: lib.dat
 * uses the configuration key, and list.dat uses that key followed by the product name. A first run
 * adds default libraries and writes list.dat. The tests also cover damaged and missing files,
 * checks made before a save, saves that fail partway, file modes, and merging with saves made
 * meanwhile by other services or processes. Fixture helpers write and read files in the service's
 * own format. SavedConfiguration keeps the bytes of both files after a save, so a test can show
 * that a later failure changed nothing.
 */
#include "Settings.h"
#include "TConfigBO.h"
#include "TestEnv.h"
#include "crypt/Rc4.h"
#include "win/CodePage.h"
#include "win/Error.h"
#include "win/Registry.h"
#include "win/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testsupport::readFile;
using testsupport::writeFile;

using testsupport::rc4;

namespace {

QString configKey()
{
    // Key of both lib.dat files.
    return settings().configKeyText;
}

QString listKey(const QString& product)
{
    // Appending the product name to the key means list.dat cannot be deciphered with another
    // product's key; one damaged-file case relies on this.
    return settings().configKeyText + product;
}

QStringList names(const TConfigLibList& list)
{
    QStringList out;
    for (const auto& lib : list)
        out << lib->name();
    return out;
}

// Counts the replacement writes of files whose path contains a text.
class WriteCounter
{
public:
    explicit WriteCounter(const QString& pathPart)
    {
        // Counts only calls where nothing has been written yet, which marks the start of a write
        // to a matching path. It returns true for every call.
        win::SafeFile::setFaultHook([this, pathPart](const QString& path, qint64 written, qint64) {
            if (path.contains(pathPart) && written == 0)
                ++m_count;
            return true;
        });
    }
    // Removes the hook, so later tests' writes are no longer counted.
    ~WriteCounter() { win::SafeFile::setFaultHook({}); }
    int count() const { return m_count; }

private:
    int m_count = 0;
};

} // namespace

class ConfigServiceTest : public testsupport::IsolatedTest
{
protected:
    QString programFolder() const { return work() + "bin/"; }
    QString appData() const { return home() + "/.local/share"; }
    QString dataFolder(const QString& product) const { return appData() + "/" + product + "/"; }
    QString documents() const { return home() + "/Documents/"; }

    std::unique_ptr<TConfigBO> makeBO() const
    {
        // Each service gets the test's program folder as a function that the service calls when it
        // needs the folder.
        return std::make_unique<TConfigBO>(TConfigHostFolders{[this] { return programFolder(); }, {}});
    }

    // Builds a shipped configuration with the ribbon "Shelf", all three document kinds and
    // libIndex 1. The crypt and ftp arguments decide which libraries a first run offers.
    static std::shared_ptr<TConfigVO> record(const QString& product, bool crypt = false, bool ftp = false)
    {
        auto vo = std::make_shared<TConfigVO>();
        vo->setProductName(product);
        vo->setRibbonName("Shelf");
        vo->setIsWordLib(true);
        vo->setIsExcelLib(true);
        vo->setIsPowerPointLib(true);
        vo->setLibIndex(1);
        vo->setIsCrypt(crypt);
        vo->setIsFtp(ftp);
        vo->setIsRemindPassword(true);
        return vo;
    }

    void writeLibDat(const QString& path, const TConfigVO& vo) const
    {
        // Same format as the service reads: toXml converted to ANSI, then enciphered with the
        // configuration key.
        writeFile(path, rc4(win::toAnsi(vo.toXml()), configKey()));
    }
    void writeShipped(const TConfigVO& vo) const { writeLibDat(programFolder() + "lib.dat", vo); }
    void writeList(const QString& product, const QString& key, const QString& xml) const
    {
        writeFile(dataFolder(product) + "list.dat", rc4(win::toAnsi(xml), key));
    }
    // RC4 with the same key deciphers what it enciphered, so this reverses writeLibDat and
    // writeList.
    QString readText(const QString& path, const QString& key) const { return win::fromAnsi(rc4(readFile(path), key)); }
    // A saved configuration of an FTP and encrypted product, with the bytes both files held after the save.
    struct SavedConfiguration
    {
        std::unique_ptr<TConfigBO> bo;
        std::shared_ptr<TConfigVO> config;
        QString libDat, listDat;
        QByteArray libBytes, listBytes;

        // Neither file nor the service's cached record moved.
        void expectUnchanged() const
        {
            EXPECT_EQ(readFile(libDat), libBytes);
            EXPECT_EQ(readFile(listDat), listBytes);
            EXPECT_EQ(bo->getConfigVO(), config);
        }
    };
    SavedConfiguration saveAcme() const
    {
        // A product with both crypt and FTP, so the first run gives three libraries.
        writeShipped(*record("Acme", true, true));
        SavedConfiguration saved;
        saved.bo = makeBO();
        saved.config = saved.bo->getConfigVO();
        // Saving the record that was read produces both files in the data folder, and their bytes
        // become the baseline.
        saved.bo->saveConfigVO(saved.config);
        saved.libDat = dataFolder("Acme") + "lib.dat";
        saved.listDat = dataFolder("Acme") + "list.dat";
        saved.libBytes = readFile(saved.libDat);
        saved.listBytes = readFile(saved.listDat);
        return saved;
    }
    QStringList namesOnDisk(const QString& product) const
    {
        TConfigVO vo;
        // Reads list.dat straight from disk with the product's key, without going through the
        // service.
        vo.parseLibXml(readText(dataFolder(product) + "list.dat", listKey(product)));
        return names(vo.libList());
    }
};

TEST_F(ConfigServiceTest, FirstRunAddsTheLibrariesTheConfigurationOffers)
{
    struct Case
    {
        const char* product;
        bool crypt;
        bool ftp;
        QStringList expected;
    };
    // Each case adds one library per flag that is set, after PublicLib: SecretLib for crypt and
    // FtpLib for FTP.
    const Case cases[] = {{"Plain", false, false, {"PublicLib"}},
                          {"Crypt", true, false, {"PublicLib", "SecretLib"}},
                          {"Ftp", false, true, {"PublicLib", "FtpLib"}},
                          {"Both", true, true, {"PublicLib", "SecretLib", "FtpLib"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        writeShipped(*record(c.product, c.crypt, c.ftp));
        auto bo = makeBO();
        // The counter starts after the service is made and before the first read, so it counts
        // only the first run's writes.
        WriteCounter listWrites("list.dat");
        const auto config = bo->getConfigVO();
        EXPECT_EQ(names(config->libList()), c.expected);
        // list.dat is written once for each library added, so three libraries mean three writes.
        EXPECT_EQ(listWrites.count(), c.expected.size());
        EXPECT_EQ(namesOnDisk(c.product), c.expected);
        // The first run writes no user lib.dat.
        EXPECT_FALSE(QFileInfo::exists(dataFolder(c.product) + "lib.dat"));
        // A second getConfigVO returns the same cached object.
        EXPECT_EQ(bo->getConfigVO(), config);
    }

    // The last case's product, with both flags, is now shipped, and its list.dat exists, so this
    // service reads the three libraries instead of running a first run.
    const auto list = makeBO()->getConfigVO()->libList();
    ASSERT_EQ(list.size(), 3);
    const TConfigLibVO& pub = *list[0];
    EXPECT_FALSE(pub.isFtp() || pub.isEncrypted() || pub.isReadOnly());
    EXPECT_EQ(pub.rootFolder(), documents() + "publiclib");
    EXPECT_TRUE(QFileInfo(pub.rootFolder()).isDir());
    const TConfigLibVO& secret = *list[1];
    EXPECT_TRUE(secret.isEncrypted());
    EXPECT_FALSE(secret.isFtp());
    // The secret library's open password must be "684".
    EXPECT_EQ(secret.openPassword(), QString("684"));
    EXPECT_EQ(secret.rootFolder(), documents() + "secretlib");
    EXPECT_TRUE(QFileInfo(secret.rootFolder()).isDir());
    const TConfigLibVO& ftp = *list[2];
    EXPECT_TRUE(ftp.isFtp());
    EXPECT_FALSE(ftp.isEncrypted() || ftp.isReadOnly());
    EXPECT_EQ(ftp.ftpServer(), settings().defaultFtpServer);
    EXPECT_EQ(ftp.ftpUser(), settings().defaultFtpUser);
    EXPECT_EQ(ftp.ftpPassword(), settings().defaultFtpPassword);
    // The FTP library takes its server and account from the settings and has no root folder.
    EXPECT_EQ(ftp.rootFolder(), QString());
}

TEST_F(ConfigServiceTest, FirstRunWithoutADocumentsFolderUsesTheDataFolder)
{
    win::HKEY key = 0;
    // Sets the user's "Personal" shell folder to an empty value, so the first run finds no
    // documents folder.
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER,
                                  "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                  win::KEY_ALL_ACCESS, &key),
              win::ERROR_SUCCESS);
    win::RegSetValueEx(key, "Personal", win::REG_SZ, QString());
    win::RegCloseKey(key);
    writeShipped(*record("Acme", true));
    const auto list = makeBO()->getConfigVO()->libList();
    ASSERT_EQ(list.size(), 2);
    // The roots then fall back to the product's data folder, and the secret library's folder is
    // created there.
    EXPECT_EQ(list[0]->rootFolder(), dataFolder("Acme") + "publiclib");
    EXPECT_EQ(list[1]->rootFolder(), dataFolder("Acme") + "secretlib");
    EXPECT_TRUE(QFileInfo(list[1]->rootFolder()).isDir());
}

TEST_F(ConfigServiceTest, FilesHoldTheTagTextsEncipheredAndReadBack)
{
    writeShipped(*record("Acme", true, true));
    auto bo = makeBO();
    const auto config = bo->getConfigVO();
    // The list is changed before saving: library 2 is renamed with characters outside plain ASCII,
    // the reminder is turned off, and the first library is removed.
    config->libList()[1]->setName(QString::fromUtf8("Büro €"));
    config->setIsRemindPassword(false);
    config->libList().removeFirst();
    bo->saveConfigVO(config);

    // No header, no length, no terminator: the ciphered ANSI text and nothing else.
    EXPECT_EQ(readText(dataFolder("Acme") + "lib.dat", configKey()), config->toXml());
    // The expected list text goes through the same code page conversion as the file, so the
    // comparison does not depend on how each character maps.
    EXPECT_EQ(readText(dataFolder("Acme") + "list.dat", listKey("Acme")),
              win::fromAnsi(win::toAnsi(config->toLibXml())));

    const auto back = makeBO()->getConfigVO();
    EXPECT_FALSE(back->isRemindPassword());
    EXPECT_EQ(names(back->libList()), QStringList({QString::fromUtf8("Büro €"), "FtpLib"}));
    // SecretLib's open password survives the save and the read.
    EXPECT_EQ(back->libList()[0]->openPassword(), QString("684"));
}

TEST_F(ConfigServiceTest, UsersLibDatReplacesTheShippedOneWhole)
{
    auto shipped = record("Acme");
    writeShipped(*shipped);
    auto user = record("Acme");
    user->setIsWordLib(false);
    user->setRibbonName("Mine");
    user->setLibIndex(2);
    // The user's lib.dat differs from the shipped one in three settings, and all three must win.
    writeLibDat(dataFolder("Acme") + "lib.dat", *user);
    writeList("Acme", listKey("Acme"), "<liblist><lib1><name>a</name></lib1><lib2><name>b</name></lib2></liblist>");

    auto bo = makeBO();
    const auto config = bo->getConfigVO();
    EXPECT_FALSE(config->isWordLib());
    EXPECT_EQ(config->ribbonName(), QString("Mine"));
    // libIndex 2 read from the user's lib.dat selects the second library in list.dat, "b".
    EXPECT_EQ(bo->curLib()->name(), QString("b"));
    EXPECT_EQ(bo->getCaption(), QString("Acme"));
}

TEST_F(ConfigServiceTest, CurrentLibraryNumber)
{
    struct Case
    {
        qint16 stored;
        qint16 libIndexFirst;
        const char* current;
        qint16 libIndexAfter;
    };
    // Three libraries exist. The stored values 4 and 5, above the list, already read as 1, and 3
    // reads as 3. The values 0 and -2 show as stored until curLib falls back to the first library
    // and sets the number to 1.
    const Case cases[] = {{0, 0, "PublicLib", 1},
                          {5, 1, "PublicLib", 1},
                          {3, 3, "FtpLib", 3},
                          {4, 1, "PublicLib", 1},
                          {-2, -2, "PublicLib", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto shipped = record("Acme", true, true);
        shipped->setLibIndex(c.stored);
        writeShipped(*shipped);
        auto bo = makeBO();
        EXPECT_EQ(bo->libIndex(), c.libIndexFirst);
        EXPECT_EQ(bo->curLib()->name(), QString(c.current));
        EXPECT_EQ(bo->libIndex(), c.libIndexAfter);
        EXPECT_EQ(bo->getConfigVO()->libList().size(), 3);
        // Only memory changes.
        EXPECT_FALSE(QFileInfo::exists(dataFolder("Acme") + "lib.dat"));
    }
}

TEST_F(ConfigServiceTest, EmptyListGivesAnEmptyRecordThatIsNotAdded)
{
    writeShipped(*record("Acme"));
    auto bo = makeBO();
    EXPECT_TRUE(bo->checkLibValid());
    bo->getConfigVO()->libList().clear();
    // With the list cleared, curLib still returns a record, and that record is empty.
    const auto lib = bo->curLib();
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->name(), QString());
    // The empty record is not added to the list.
    EXPECT_TRUE(bo->getConfigVO()->libList().isEmpty());
    EXPECT_FALSE(bo->checkLibValid());

    // A library that names only a server or only a folder is defined.
    auto ftpOnly = std::make_shared<TConfigLibVO>();
    // A server alone, with no name or folder, is enough to make a library count as defined.
    ftpOnly->setFtpServer("host");
    bo->getConfigVO()->libList().append(ftpOnly);
    EXPECT_TRUE(bo->checkLibValid());
}

TEST_F(ConfigServiceTest, EmptyProductName)
{
    writeShipped(*record(""));
    auto bo = makeBO();
    // An empty product name makes the caption fall back to a fixed default.
    EXPECT_EQ(bo->getCaption(), QString("Dossara"));
    // An empty product name leaves two separators side by side, so list.dat lands directly in the
    // application data folder.
    EXPECT_EQ(TConfigBO::DefaultDataFolder(""), appData() + "//");
    EXPECT_TRUE(QFileInfo::exists(appData() + "/list.dat"));
}

TEST_F(ConfigServiceTest, MissingShippedLibDatIsAnErrorUntilItAppears)
{
    auto bo = makeBO();
    try {
        // A missing shipped lib.dat is a win::Error with kErrFileNotFound whose description names
        // the path.
        bo->getConfigVO();
        ADD_FAILURE() << "no error";
    } catch (const win::Error& e) {
        EXPECT_EQ(e.number(), win::kErrFileNotFound);
        EXPECT_TRUE(e.description().contains(programFolder() + "lib.dat")) << e.what();
    }
    // curLib and getCaption raise the same error, while checkLibValid only returns false and
    // readConfigVO returns nullptr.
    EXPECT_THROW(bo->curLib(), win::Error);
    EXPECT_THROW(bo->getCaption(), win::Error);
    EXPECT_FALSE(bo->checkLibValid());
    EXPECT_EQ(bo->readConfigVO(programFolder() + "lib.dat"), nullptr);

    // The failure is not cached: once the file exists, the same service reads it.
    writeShipped(*record("Acme"));
    EXPECT_EQ(bo->getCaption(), QString("Acme"));
    EXPECT_TRUE(bo->checkLibValid());
}

TEST_F(ConfigServiceTest, EmptyLibDatIsAnErrorAndAListWithoutLibrariesGetsTheFirstOnes)
{
    writeShipped(*record("Acme"));
    // One service reads and first-runs, and another saves, so both data files exist.
    makeBO()->saveConfigVO(makeBO()->getConfigVO());
    const QString libDat = dataFolder("Acme") + "lib.dat";
    const QString listDat = dataFolder("Acme") + "list.dat";
    const QByteArray listBytes = readFile(listDat);

    // An empty shipped lib.dat and an empty user lib.dat are each an error, and list.dat stays as
    // it was.
    for (const QString& path : {programFolder() + "lib.dat", libDat}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray old = readFile(path);
        writeFile(path, {});
        auto bo = makeBO();
        EXPECT_THROW(bo->getConfigVO(), win::Error);
        EXPECT_FALSE(bo->checkLibValid());
        EXPECT_EQ(readFile(listDat), listBytes);
        // Restoring the file lets the same service read it, and the libraries are the ones saved
        // before.
        writeFile(path, old);
        EXPECT_EQ(names(bo->getConfigVO()->libList()), QStringList({"PublicLib"}));
    }

    // A list.dat holding a list without libraries has nothing to lose.
    writeFile(listDat, rc4("<liblist></liblist>", listKey("Acme")));
    // An empty library list gets the first-run library, PublicLib, for a product without crypt or
    // FTP, and the list is written back to disk.
    EXPECT_EQ(names(makeBO()->getConfigVO()->libList()), QStringList({"PublicLib"}));
    EXPECT_EQ(namesOnDisk("Acme"), QStringList({"PublicLib"}));
}

TEST_F(ConfigServiceTest, AnEmptyListDatIsDamagedForAProgramThatReadsIt)
{
    writeShipped(*record("Acme", true));
    auto good = makeBO()->getConfigVO();
    good->libList()[0]->setName("Mine");
    makeBO()->saveConfigVO(good);
    const QString listDat = dataFolder("Acme") + "list.dat";
    const QByteArray libBefore = readFile(dataFolder("Acme") + "lib.dat");
    writeFile(listDat, {});

    // A real program: it reads the configuration first and gets no further.
    QProcess reader;
    // Runs the saver program with the program folder, a name prefix and a count of 1. It fails
    // while reading, before it can save anything.
    reader.start(CONFIG_SAVER_PATH, {programFolder(), "X", "1"});
    ASSERT_TRUE(reader.waitForFinished(60000));
    EXPECT_NE(reader.exitCode(), 0);
    const QString said = QString::fromLocal8Bit(reader.readAllStandardError());
    // The error output names list.dat and calls it damaged, and neither file is changed.
    EXPECT_TRUE(said.contains(listDat) && said.contains("damaged")) << said.toStdString();
    EXPECT_TRUE(QFileInfo::exists(listDat));
    EXPECT_EQ(readFile(listDat), QByteArray());
    EXPECT_EQ(readFile(dataFolder("Acme") + "lib.dat"), libBefore);
}

TEST_F(ConfigServiceTest, DamagedFilesAreErrorsNamingThemAndAreKeptAsideBeforeASave)
{
    writeShipped(*record("Acme", true));
    const QString libDat = dataFolder("Acme") + "lib.dat";
    const QString listDat = dataFolder("Acme") + "list.dat";
    auto good = makeBO()->getConfigVO();
    good->libList()[0]->setName("Mine");
    makeBO()->saveConfigVO(good);
    const QByteArray libText = rc4(readFile(libDat), configKey());
    const QByteArray listText = rc4(readFile(listDat), listKey("Acme"));

    auto flipped = [](QByteArray text, const char* at) {
        // Toggles the lowest bit of the byte after '<' at the given tag; in "<lib2>", 'l' becomes
        // 'm', so the second library is no longer found under its number.
        text[text.indexOf(at) + 1] = text[text.indexOf(at) + 1] ^ 0x01;
        return text;
    };
    struct Case
    {
        const char* what;
        QString path;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"list: byte flipped in a tag", listDat, rc4(flipped(listText, "<lib2>"), listKey("Acme"))},
        {"list: cut after 40 bytes", listDat, rc4(listText.left(40), listKey("Acme"))},
        {"list: cut after the first library", listDat,
         rc4(listText.left(listText.indexOf("</lib1>") + 7), listKey("Acme"))},
        {"list: another product's key", listDat, rc4(listText, listKey("Other"))},
        {"list: garbage", listDat, testsupport::patternBytes(300, 7)},
        {"list: empty", listDat, {}},
        {"lib.dat: one byte", libDat, readFile(libDat).left(1)},
        {"lib.dat: cut inside its last setting", libDat,
         rc4(libText.left(libText.indexOf("<cryptPassword>") + 5), configKey())},
        {"lib.dat: garbage", libDat, testsupport::patternBytes(200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The baseline is taken again in each case, because the previous case's save rewrote both
        // files.
        const QByteArray libBefore = readFile(libDat);
        const QByteArray listBefore = readFile(listDat);
        writeFile(c.path, c.bytes);
        auto bo = makeBO();
        try {
            bo->getConfigVO();
            ADD_FAILURE() << "no error";
        } catch (const win::Error& e) {
            // Each kind of damage gives kErrDamagedFile with the file's path.
            EXPECT_EQ(e.number(), TConfigBO::kErrDamagedFile);
            EXPECT_TRUE(e.description().contains(c.path)) << e.what();
        }
        // Nothing replaced it: no first-run libraries, no other file touched.
        EXPECT_EQ(readFile(c.path), c.bytes);
        // Only the damaged file is involved; the other file keeps its bytes.
        EXPECT_EQ(readFile(c.path == libDat ? listDat : libDat), c.path == libDat ? listBefore : libBefore);

        // A save keeps it aside first.
        bo->saveConfigVO(good);
        // Saving first moves the damaged bytes to a ".damaged" file and then writes a good copy,
        // so the next read gives the saved libraries.
        EXPECT_TRUE(QFileInfo::exists(c.path + ".damaged"));
        EXPECT_EQ(readFile(c.path + ".damaged"), c.bytes);
        EXPECT_EQ(names(makeBO()->getConfigVO()->libList()), QStringList({"Mine", "SecretLib"}));
        // The ".damaged" file is removed so the next case starts without one.
        QFile::remove(c.path + ".damaged");
    }
}
TEST_F(ConfigServiceTest, FilesOfOtherWritersWithTagsInAnyOrderOrLeftOutAreRead)
{
    struct Case
    {
        const char* what;
        QString shipped; // lib.dat of the program folder
        QString user;    // lib.dat of the data folder; none when empty
        QString list;    // list.dat; none when empty
        QStringList libraries;
        QString ribbon;
        bool word;
    };
    // The first case has no user lib.dat and no list, so a first run adds PublicLib and the ribbon
    // reads as "Library". The second case reads "TRUE" as a flag. The third ignores the unknown
    // tag "colour" and reads the missing isWordLib as false.
    const Case cases[] = {
        {"shipped with only the product name and the document kinds",
         "<productName>Acme</productName><isWordLib>true</isWordLib><isExcelLib>true</isExcelLib>", {}, {},
         {"PublicLib"}, "Library", true},
        {"user's with its tags in another order and without the optional ones",
         "<productName>Acme</productName>",
         "<libIndex>2</libIndex><ribbonName>Shelf</ribbonName><isWordLib>TRUE</isWordLib><productName>Acme</productName>",
         "<liblist><lib1><name>A</name><rootFolder>/tmp/a</rootFolder></lib1><lib2><name>B</name></lib2></liblist>",
         {"A", "B"}, "Shelf", true},
        {"library entries with their tags in another order, unknown tags and no flags",
         "<productName>Acme</productName>", {},
         "<liblist><lib2><rootFolder>/b</rootFolder><name>B</name></lib2><lib1><colour>red</colour><isFtp>true"
         "</isFtp><ftpServer>host</ftpServer><name>A</name></lib1></liblist>",
         {"A", "B"}, "Library", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The data folder is emptied each case, so files from a previous case do not carry over.
        QDir(dataFolder("Acme")).removeRecursively();
        QDir().mkpath(dataFolder("Acme"));
        writeFile(programFolder() + "lib.dat", rc4(win::toAnsi(c.shipped), configKey()));
        if (!c.user.isEmpty())
            writeFile(dataFolder("Acme") + "lib.dat", rc4(win::toAnsi(c.user), configKey()));
        if (!c.list.isEmpty())
            writeList("Acme", listKey("Acme"), c.list);
        auto bo = makeBO();
        std::shared_ptr<TConfigVO> config;
        ASSERT_NO_THROW(config = bo->getConfigVO());
        EXPECT_EQ(names(config->libList()), c.libraries);
        EXPECT_EQ(config->ribbonName(), c.ribbon);
        EXPECT_EQ(config->isWordLib(), c.word);
        // A save takes them as they are: nothing is kept aside as damaged.
        bo->saveConfigVO(config);
        // Input that is merely incomplete or reordered never counts as damaged.
        EXPECT_EQ(QDir(dataFolder("Acme")).entryList({"*.damaged*"}, QDir::Files), QStringList());
        EXPECT_EQ(names(makeBO()->getConfigVO()->libList()), c.libraries);
    }
}

TEST_F(ConfigServiceTest, SaveRefusesWhatWouldNotReadBackAndChangesNothing)
{
    const SavedConfiguration saved = saveAcme();
    const auto& bo = saved.bo;
    const auto& config = saved.config;

    struct Case
    {
        const char* what;
        std::function<void(TConfigVO&)> change;
        QString named; // in the refusal
    };
    // Each case makes one value that would not read back as written. The refusal names the field
    // and its library counted from 1; index 2 of the list is "library 3".
    const Case cases[] = {
        {"FTP password opening another tag",
         [](TConfigVO& c) { c.libList()[2]->setFtpPassword("p</ftpPassword><isReadOnly>true</isReadOnly><ftpPassword>"); },
         "\"ftpPassword\" of library 3"},
        {"name closing its tag", [](TConfigVO& c) { c.libList()[0]->setName("Evil</name>X"); }, "\"name\" of library 1"},
        {"root folder outside the code page",
         [](TConfigVO& c) { c.libList()[0]->setRootFolder(QString::fromUtf8("/tmp/\u6587\u6863")); },
         "\"rootFolder\" of library 1"},
        {"root folder that a reader takes for another field",
         [](TConfigVO& c) { c.libList()[0]->setRootFolder("<isReadOnly>true</isReadOnly>"); }, "of library 1"},
        {"lock password closing its tag",
         [](TConfigVO& c) { c.libList()[1]->setOpenPassword("ab</openPassword>cd"); }, "\"openPassword\" of library 2"},
        {"library without a name ahead of others", [](TConfigVO& c) { c.libList()[1]->setName(""); }, "library 2"},
        {"ribbon label outside the code page", [](TConfigVO& c) { c.setRibbonName(QString::fromUtf8("\u03a9")); },
         "\"ribbonName\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case works on a clone, so the saved record itself never changes.
        const auto changed = config->clone();
        c.change(*changed);
        try {
            bo->saveConfigVO(changed);
            ADD_FAILURE() << "no error";
        } catch (const win::Error& e) {
            EXPECT_EQ(e.number(), TConfigBO::kErrUnstorableValue);
            EXPECT_TRUE(e.description().contains(c.named)) << e.what();
        }
        // After a refusal, both files and the cached record are unchanged.
        saved.expectUnchanged();
    }

    // What reads back as it was written is saved: a lone "<" in a value, an empty ribbon label (read as its
    // default), and a list longer than the libraries read back.
    const auto accepted = config->clone();
    accepted->libList()[1]->setOpenPassword("a<b");
    accepted->setRibbonName("");
    // Appends copies of the first library until there are 101; the save accepts them all, though
    // only 100 read back.
    while (accepted->libList().size() < 101)
        accepted->libList().append(accepted->libList()[0]->clone());
    EXPECT_NO_THROW(bo->saveConfigVO(accepted));
    const auto back = makeBO()->getConfigVO();
    EXPECT_EQ(back->libList()[1]->openPassword(), QString("a<b"));
    EXPECT_EQ(back->libList().size(), 100);
}

TEST_F(ConfigServiceTest, FailedSaveLeavesBothFilesAndTheCache)
{
    const SavedConfiguration saved = saveAcme();
    const auto& bo = saved.bo;
    const auto& config = saved.config;

    struct Case
    {
        const char* file;
        qint64 failAfter;
    };
    // Each case fails the write of one file, either at its start or after 20 or 40 bytes.
    for (const Case& c : {Case{"lib.dat", 0}, Case{"lib.dat", 20}, Case{"list.dat", 0}, Case{"list.dat", 40}}) {
        SCOPED_TRACE(std::string(c.file) + " after " + std::to_string(c.failAfter));
        const auto changed = config->clone();
        changed->setRibbonName("changed");
        changed->libList().removeFirst();
        {
            // The failure is active only inside this block, so the check that follows reads the
            // files normally.
            testsupport::WriteFailure failure(c.file, c.failAfter);
            EXPECT_THROW(bo->saveConfigVO(changed), win::Error);
            EXPECT_EQ(failure.failures(), 1);
        }
        saved.expectUnchanged();
        // No temporary or partial file is left in the data folder.
        EXPECT_EQ(QDir(dataFolder("Acme")).entryList(QDir::Files), QStringList({"lib.dat", "list.dat"}));
    }

    const auto fresh = makeBO()->getConfigVO();
    EXPECT_EQ(fresh->ribbonName(), QString("Shelf"));
    EXPECT_EQ(fresh->libList().size(), 3);
}

TEST_F(ConfigServiceTest, DataFolderAndFilesAreTheOwnersAlone)
{
    auto mode = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        // Keeps only the permission bits, such as 0700, from the file's mode.
        return st.st_mode & 0777;
    };
    writeShipped(*record("Acme"));
    auto bo = makeBO();
    const auto config = bo->getConfigVO(); // first run: the folder and list.dat are made
    // A first run creates the data folder and list.dat readable by their owner only.
    EXPECT_EQ(mode(dataFolder("Acme")), 0700u);
    EXPECT_EQ(mode(dataFolder("Acme") + "list.dat"), 0600u);

    // Files of an older version were readable by everyone.
    ::chmod(QFile::encodeName(dataFolder("Acme") + "list.dat").constData(), 0644);
    writeLibDat(dataFolder("Acme") + "lib.dat", *config);
    ::chmod(QFile::encodeName(dataFolder("Acme") + "lib.dat").constData(), 0644);
    // A save puts both files back to 0600, and the lock file is created with the same mode.
    bo->saveConfigVO(config);
    EXPECT_EQ(mode(dataFolder("Acme") + "lib.dat"), 0600u);
    EXPECT_EQ(mode(dataFolder("Acme") + "list.dat"), 0600u);
    EXPECT_EQ(mode(dataFolder("Acme") + ".config.lock"), 0600u);
}

// The launcher and the add-ins of the other applications save while a service lives.
class ConfigFollowsTheFilesTest : public ConfigServiceTest
{
protected:
    void SetUp() override
    {
        // mine reads first, so it performs the first run; other is made but reads only when a test
        // asks it to.
        writeShipped(*record("Acme", true, true)); // PublicLib, SecretLib, FtpLib
        mine = makeBO();
        other = makeBO();
        mine->getConfigVO();
    }
    static std::shared_ptr<TConfigLibVO> library(const QString& name)
    {
        auto lib = std::make_shared<TConfigLibVO>();
        lib->setName(name);
        // Each added library gets a root folder under /tmp named after it.
        lib->setRootFolder("/tmp/" + name);
        return lib;
    }
    std::unique_ptr<TConfigBO> mine;
    std::unique_ptr<TConfigBO> other;
};

TEST_F(ConfigFollowsTheFilesTest, ChangesSavedElsewhereAreSeenBeforeTheCurrentLibraryIsUsed)
{
    const auto held = mine->curLib(); // PublicLib, as the pane holds it
    // Nothing was saved since mine read, so there is nothing to reload.
    EXPECT_FALSE(mine->reloadIfChanged());

    auto theirs = other->getConfigVO();
    theirs->libList()[0]->setRootFolder("/moved");
    theirs->libList()[1]->setOpenPassword("new-lock");
    theirs->setLibIndex(2);
    theirs->setIsRemindPassword(false);
    other->saveConfigVO(theirs);

    // mine picks up the other service's save before it answers, so libIndex 2 now selects
    // SecretLib with its new lock.
    EXPECT_EQ(mine->curLib()->name(), QString("SecretLib"));
    EXPECT_EQ(mine->curLib()->openPassword(), QString("new-lock"));
    EXPECT_FALSE(mine->getConfigVO()->isRemindPassword());
    // The record held before the reload is updated in place instead of being replaced.
    EXPECT_EQ(held->rootFolder(), QString("/moved")); // the same object, brought up to date
    // The reload already happened in curLib, so there is nothing more to load.
    EXPECT_FALSE(mine->reloadIfChanged());

    // A library added and chosen elsewhere is the current one here.
    theirs->libList().append(library("Added"));
    theirs->setLibIndex(4);
    other->saveConfigVO(theirs);
    // A library appended as the fourth and chosen elsewhere is the current one here.
    EXPECT_EQ(mine->libIndex(), 4);
    EXPECT_EQ(mine->curLib()->name(), QString("Added"));
}

TEST_F(ConfigFollowsTheFilesTest, SaveAppliesItsOwnChangeToWhatWasSavedMeanwhile)
{
    struct Case
    {
        const char* what;
        std::function<void(TConfigVO&)> mine;
        std::function<void(TConfigVO&)> theirs;
        QStringList libraries;
        QString current;
        QString ribbon;
    };
    // Adds from both sides are kept, theirs first and then mine. When mine removes SecretLib, the
    // chosen "Theirs" stays current at its new position. Mine's choice of FtpLib follows that
    // library when theirs prepends "First".
    const Case cases[] = {
        {"both add a library", [](TConfigVO& c) { c.libList().append(library("Mine")); },
         [](TConfigVO& c) { c.libList().append(library("Theirs")); },
         {"PublicLib", "SecretLib", "FtpLib", "Theirs", "Mine"}, "PublicLib", "Shelf"},
        {"one removes, the other adds and chooses",
         [](TConfigVO& c) { c.libList().removeAt(1); },
         [](TConfigVO& c) {
             c.libList().append(library("Theirs"));
             c.setLibIndex(4);
         },
         {"PublicLib", "FtpLib", "Theirs"}, "Theirs", "Shelf"},
        {"different settings and libraries changed",
         [](TConfigVO& c) {
             c.setRibbonName("Mine");
             c.libList()[0]->setRootFolder("/mine");
             c.setLibIndex(3);
         },
         [](TConfigVO& c) {
             c.setIsWordLib(false);
             c.libList()[2]->setFtpUser("theirs");
             c.libList().prepend(library("First"));
         },
         {"First", "PublicLib", "SecretLib", "FtpLib"}, "FtpLib", "Mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both data files are removed each case, so each service pair starts with a first run.
        QFile::remove(dataFolder("Acme") + "lib.dat");
        QFile::remove(dataFolder("Acme") + "list.dat");
        mine = makeBO();
        other = makeBO();
        const auto config = mine->getConfigVO();
        c.mine(*config); // not saved yet
        auto theirs = other->getConfigVO();
        c.theirs(*theirs);
        other->saveConfigVO(theirs);

        // Mine saves last, without reading theirs first, so the save has to merge its changes into
        // what theirs wrote.
        mine->saveConfigVO(config);
        auto back = makeBO();
        EXPECT_EQ(names(back->getConfigVO()->libList()), c.libraries);
        EXPECT_EQ(back->curLib()->name(), c.current);
        EXPECT_EQ(back->getConfigVO()->ribbonName(), c.ribbon);
        // The caller's record is updated to the merged result, and it remains the service's cached
        // record.
        EXPECT_EQ(names(config->libList()), c.libraries); // the caller's record is what was saved
        EXPECT_EQ(mine->getConfigVO(), config);
    }
    // Settings and libraries each side changed are both there.
    auto back = makeBO()->getConfigVO();
    EXPECT_FALSE(back->isWordLib());
    EXPECT_EQ(back->libList()[1]->rootFolder(), QString("/mine"));
    EXPECT_EQ(back->libList()[3]->ftpUser(), QString("theirs"));
}

TEST_F(ConfigFollowsTheFilesTest, ChangesToTheSameLibraryOnBothSidesAreAnErrorAndLoseNeither)
{
    const auto config = mine->getConfigVO();
    auto theirs = other->getConfigVO();
    // Theirs has changed SecretLib's lock and saved before mine tries to save.
    theirs->libList()[1]->setOpenPassword("theirs");
    other->saveConfigVO(theirs);
    const QByteArray listBytes = readFile(dataFolder("Acme") + "list.dat");

    // Mine then either changes the same library's lock or removes it. Both are conflicts with the
    // save made elsewhere.
    for (const auto& change : std::vector<std::function<void()>>{
             [&] { config->libList()[1]->setOpenPassword("mine"); }, [&] { config->libList().removeAt(1); }}) {
        const auto before = config->clone();
        change();
        try {
            mine->saveConfigVO(config);
            ADD_FAILURE() << "no error";
        } catch (const win::Error& e) {
            // The conflict is kErrChangedElsewhere and names the library.
            EXPECT_EQ(e.number(), TConfigBO::kErrChangedElsewhere);
            EXPECT_TRUE(e.description().contains("SecretLib")) << e.what();
        }
        EXPECT_EQ(readFile(dataFolder("Acme") + "list.dat"), listBytes);
        EXPECT_NE(config->toLibXml(), before->toLibXml()); // the caller still holds its change
        // Puts the caller's list back to its state before this change, so the next change is tried
        // on its own.
        config->setLibList(before->libList());
    }
    // Theirs stays saved after both refusals.
    EXPECT_EQ(makeBO()->getConfigVO()->libList()[1]->openPassword(), QString("theirs"));
}

// An Office connection's current library is its own: it follows its record through the other program's saves,
// is gone with it, comes back only by setCurLib, and is never written by the connection's own saves.
TEST_F(ConfigFollowsTheFilesTest, OwnCurrentLibraryFollowsItsRecordNotTheOtherProgramsChoice)
{
    mine = makeBO();
    // The own-current-library mode is set before the first curLib.
    mine->keepOwnCurrentLibrary();
    ASSERT_EQ(mine->curLib()->name(), QString("PublicLib")); // the files' choice at the first read
    // Numbers are counted from 1, so 2 selects SecretLib.
    mine->setCurLib(2);
    const auto others = [this](const std::function<void(TConfigVO&)>& change) {
        auto theirs = other->getConfigVO();
        change(*theirs);
        other->saveConfigVO(theirs);
    };

    // Chosen elsewhere, renamed, moved up: still SecretLib here, under its new name and number.
    others([](TConfigVO& c) {
        // First is prepended and chosen elsewhere; SecretLib moves to number 3 and stays current
        // here.
        c.libList().prepend(library("First"));
        c.setLibIndex(1);
    });
    EXPECT_EQ(mine->curLib()->name(), QString("SecretLib"));
    EXPECT_EQ(mine->libIndex(), 3);
    others([](TConfigVO& c) {
        c.libList()[2]->setName("Renamed");
        c.libList()[2]->setOpenPassword("new-lock");
        // SecretLib, at list index 2, is renamed and First is removed, so the library is now
        // number 2 and keeps its new lock.
        c.libList().removeAt(0);
    });
    EXPECT_EQ(mine->curLib()->name(), QString("Renamed"));
    EXPECT_EQ(mine->curLib()->openPassword(), QString("new-lock"));
    EXPECT_EQ(mine->libIndex(), 2);

    // Its own save writes the number the files hold, and keeps its own.
    const auto config = mine->getConfigVO();
    config->setIsRemindPassword(false);
    mine->saveConfigVO(config);
    // The save writes the files' choice, 1, not this connection's own number 2.
    EXPECT_EQ(makeBO()->libIndex(), 1);
    EXPECT_FALSE(makeBO()->getConfigVO()->isRemindPassword());
    EXPECT_EQ(mine->curLib()->name(), QString("Renamed"));

    // Removed elsewhere: nothing is current here, whatever the files choose, until setCurLib.
    others([](TConfigVO& c) {
        // Removes the renamed library, at list index 1, elsewhere and chooses library 1 there.
        c.libList().removeAt(1);
        c.setLibIndex(1);
    });
    EXPECT_TRUE(mine->curLib()->name().isEmpty());
    EXPECT_EQ(mine->libIndex(), 0);
    EXPECT_FALSE(mine->checkLibValid());
    // Only setCurLib makes a library current again here.
    mine->setCurLib(1);
    EXPECT_EQ(mine->curLib()->name(), QString("PublicLib"));
}

TEST_F(ConfigServiceTest, SavesOfSeveralProcessesAtOnceAllApply)
{
    // Three launchers on a first run, each adding and saving 30 libraries as fast as it can.
    writeShipped(*record("Acme", true, true));
    std::vector<std::unique_ptr<QProcess>> savers;
    QStringList expected = {"PublicLib", "SecretLib", "FtpLib"};
    // Each saver gets a prefix and a count, and the expected names are its 30 library names; with
    // the three defaults, 93 names in all.
    for (const QString prefix : {"A", "B", "C"}) {
        for (int i = 1; i <= 30; ++i)
            expected << prefix + QString::number(i);
        auto& saver = savers.emplace_back(std::make_unique<QProcess>());
        // The savers' error output goes straight to the test's output, so a failing saver can be
        // seen.
        saver->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver->start(CONFIG_SAVER_PATH, {programFolder(), prefix, "30"});
    }
    for (auto& saver : savers) {
        ASSERT_TRUE(saver->waitForFinished(120000));
        EXPECT_EQ(saver->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(saver->exitCode(), 0);
    }
    QStringList kept = namesOnDisk("Acme");
    // Both lists are sorted, because the order of libraries depends on how the savers' runs
    // interleave.
    kept.sort();
    expected.sort();
    EXPECT_EQ(kept, expected);
}
