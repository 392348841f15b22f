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
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::writeFile;

using testsupport::rc4;

namespace {

QString configKey()
{
    return settings().configKeyText;
}

QString listKey(const QString& product)
{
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
        win::SafeFile::setFaultHook([this, pathPart](const QString& path, qint64 written, qint64) {
            if (path.contains(pathPart) && written == 0)
                ++m_count;
            return true;
        });
    }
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
        return std::make_unique<TConfigBO>(TConfigHostFolders{[this] { return programFolder(); }, {}});
    }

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
        writeFile(path, rc4(win::toAnsi(vo.toXml()), configKey()));
    }
    void writeShipped(const TConfigVO& vo) const { writeLibDat(programFolder() + "lib.dat", vo); }
    void writeList(const QString& product, const QString& key, const QString& xml) const
    {
        writeFile(dataFolder(product) + "list.dat", rc4(win::toAnsi(xml), key));
    }
    QString readText(const QString& path, const QString& key) const { return win::fromAnsi(rc4(readFile(path), key)); }
    QStringList namesOnDisk(const QString& product) const
    {
        TConfigVO vo;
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
    const Case cases[] = {{"Plain", false, false, {"PublicLib"}},
                          {"Crypt", true, false, {"PublicLib", "SecretLib"}},
                          {"Ftp", false, true, {"PublicLib", "FtpLib"}},
                          {"Both", true, true, {"PublicLib", "SecretLib", "FtpLib"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        writeShipped(*record(c.product, c.crypt, c.ftp));
        auto bo = makeBO();
        WriteCounter listWrites("list.dat");
        const auto config = bo->getConfigVO();
        EXPECT_EQ(names(config->libList()), c.expected);
        EXPECT_EQ(listWrites.count(), c.expected.size());
        EXPECT_EQ(namesOnDisk(c.product), c.expected);
        EXPECT_FALSE(QFileInfo::exists(dataFolder(c.product) + "lib.dat"));
        EXPECT_EQ(bo->getConfigVO(), config);
    }

    const auto list = makeBO()->getConfigVO()->libList();
    ASSERT_EQ(list.size(), 3);
    const TConfigLibVO& pub = *list[0];
    EXPECT_FALSE(pub.isFtp() || pub.isEncrypted() || pub.isReadOnly());
    EXPECT_EQ(pub.rootFolder(), documents() + "publiclib");
    EXPECT_TRUE(QFileInfo(pub.rootFolder()).isDir());
    const TConfigLibVO& secret = *list[1];
    EXPECT_TRUE(secret.isEncrypted());
    EXPECT_FALSE(secret.isFtp());
    EXPECT_EQ(secret.openPassword(), QString("684"));
    EXPECT_EQ(secret.rootFolder(), documents() + "secretlib");
    EXPECT_TRUE(QFileInfo(secret.rootFolder()).isDir());
    const TConfigLibVO& ftp = *list[2];
    EXPECT_TRUE(ftp.isFtp());
    EXPECT_FALSE(ftp.isEncrypted() || ftp.isReadOnly());
    EXPECT_EQ(ftp.ftpServer(), settings().defaultFtpServer);
    EXPECT_EQ(ftp.ftpUser(), settings().defaultFtpUser);
    EXPECT_EQ(ftp.ftpPassword(), settings().defaultFtpPassword);
    EXPECT_EQ(ftp.rootFolder(), QString());
}

TEST_F(ConfigServiceTest, FirstRunWithoutADocumentsFolderUsesTheDataFolder)
{
    win::HKEY key = 0;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER,
                                  "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                  win::KEY_ALL_ACCESS, &key),
              win::ERROR_SUCCESS);
    win::RegSetValueEx(key, "Personal", win::REG_SZ, QString());
    win::RegCloseKey(key);
    writeShipped(*record("Acme", true));
    const auto list = makeBO()->getConfigVO()->libList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]->rootFolder(), dataFolder("Acme") + "publiclib");
    EXPECT_EQ(list[1]->rootFolder(), dataFolder("Acme") + "secretlib");
    EXPECT_TRUE(QFileInfo(list[1]->rootFolder()).isDir());
}

TEST_F(ConfigServiceTest, FilesHoldTheTagTextsEncipheredAndReadBack)
{
    writeShipped(*record("Acme", true, true));
    auto bo = makeBO();
    const auto config = bo->getConfigVO();
    config->libList()[1]->setName(QString::fromUtf8("Büro Ω"));
    config->setIsRemindPassword(false);
    config->libList().removeFirst();
    bo->saveConfigVO(config);

    // No header, no length, no terminator: the ciphered ANSI text and nothing else.
    EXPECT_EQ(readText(dataFolder("Acme") + "lib.dat", configKey()), config->toXml());
    EXPECT_EQ(readText(dataFolder("Acme") + "list.dat", listKey("Acme")),
              win::fromAnsi(win::toAnsi(config->toLibXml())));

    const auto back = makeBO()->getConfigVO();
    EXPECT_FALSE(back->isRemindPassword());
    EXPECT_EQ(names(back->libList()), QStringList({QString::fromUtf8("Büro ?"), "FtpLib"}));
    EXPECT_EQ(back->libList()[0]->openPassword(), QString("684"));
}

TEST_F(ConfigServiceTest, ListWrittenUnderAnotherProductNameIsReplaced)
{
    writeShipped(*record("Acme"));
    writeList("Acme", listKey("Other"), "<liblist><lib1><name>Mine</name></lib1></liblist>");
    EXPECT_EQ(names(makeBO()->getConfigVO()->libList()), QStringList({"PublicLib"}));
    EXPECT_EQ(namesOnDisk("Acme"), QStringList({"PublicLib"}));
}

TEST_F(ConfigServiceTest, UsersLibDatReplacesTheShippedOneWhole)
{
    auto shipped = record("Acme");
    writeShipped(*shipped);
    auto user = record("Acme");
    user->setIsWordLib(false);
    user->setRibbonName("Mine");
    user->setLibIndex(2);
    writeLibDat(dataFolder("Acme") + "lib.dat", *user);
    writeList("Acme", listKey("Acme"), "<lib1><name>a</name></lib1><lib2><name>b</name></lib2>");

    auto bo = makeBO();
    const auto config = bo->getConfigVO();
    EXPECT_FALSE(config->isWordLib());
    EXPECT_EQ(config->ribbonName(), QString("Mine"));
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
    const auto lib = bo->curLib();
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->name(), QString());
    EXPECT_TRUE(bo->getConfigVO()->libList().isEmpty());
    EXPECT_FALSE(bo->checkLibValid());

    // A library that names only a server or only a folder is defined.
    auto ftpOnly = std::make_shared<TConfigLibVO>();
    ftpOnly->setFtpServer("host");
    bo->getConfigVO()->libList().append(ftpOnly);
    EXPECT_TRUE(bo->checkLibValid());
}

TEST_F(ConfigServiceTest, EmptyProductName)
{
    writeShipped(*record(""));
    auto bo = makeBO();
    EXPECT_EQ(bo->getCaption(), QString("Dossara"));
    EXPECT_EQ(TConfigBO::DefaultDataFolder(""), appData() + "//");
    EXPECT_TRUE(QFileInfo::exists(appData() + "/list.dat"));
}

TEST_F(ConfigServiceTest, MissingShippedLibDatIsAnErrorUntilItAppears)
{
    auto bo = makeBO();
    try {
        bo->getConfigVO();
        ADD_FAILURE() << "no error";
    } catch (const win::Error& e) {
        EXPECT_EQ(e.number(), win::kErrFileNotFound);
        EXPECT_TRUE(e.description().contains(programFolder() + "lib.dat")) << e.what();
    }
    EXPECT_THROW(bo->curLib(), win::Error);
    EXPECT_THROW(bo->getCaption(), win::Error);
    EXPECT_FALSE(bo->checkLibValid());
    EXPECT_EQ(bo->readConfigVO(programFolder() + "lib.dat"), nullptr);

    writeShipped(*record("Acme"));
    EXPECT_EQ(bo->getCaption(), QString("Acme"));
    EXPECT_TRUE(bo->checkLibValid());
}

TEST_F(ConfigServiceTest, EmptyFilesAreAnErrorAndLoseNothing)
{
    writeShipped(*record("Acme"));
    makeBO()->saveConfigVO(makeBO()->getConfigVO());
    const QString libDat = dataFolder("Acme") + "lib.dat";
    const QString listDat = dataFolder("Acme") + "list.dat";
    const QByteArray libBytes = readFile(libDat);
    const QByteArray listBytes = readFile(listDat);

    for (const QString& path : {programFolder() + "lib.dat", libDat, listDat}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray old = readFile(path);
        writeFile(path, {});
        auto bo = makeBO();
        EXPECT_THROW(bo->getConfigVO(), win::Error);
        EXPECT_FALSE(bo->checkLibValid());
        if (path != libDat) {
            EXPECT_EQ(readFile(libDat), libBytes);
        }
        if (path != listDat) {
            EXPECT_EQ(readFile(listDat), listBytes);
        }
        writeFile(path, old);
        EXPECT_EQ(names(bo->getConfigVO()->libList()), QStringList({"PublicLib"}));
    }
}

TEST_F(ConfigServiceTest, GarbledFilesReadAsDefaults)
{
    writeShipped(*record("Acme", true));
    writeList("Acme", listKey("Acme"), "<lib1><name>Mine</name></lib1>");
    const QString listDat = dataFolder("Acme") + "list.dat";
    const QByteArray listBytes = readFile(listDat);

    // A garbled user's lib.dat names no product, so the product's own list is left alone.
    writeFile(dataFolder("Acme") + "lib.dat", testsupport::patternBytes(200));
    const auto config = makeBO()->getConfigVO();
    EXPECT_EQ(config->productName(), QString());
    EXPECT_EQ(config->ribbonName(), QString("Library"));
    EXPECT_EQ(readFile(listDat), listBytes);

    // A garbled list gets the first-run libraries.
    QFile::remove(dataFolder("Acme") + "lib.dat");
    writeFile(listDat, testsupport::patternBytes(300, 7));
    EXPECT_EQ(names(makeBO()->getConfigVO()->libList()), QStringList({"PublicLib", "SecretLib"}));
    EXPECT_EQ(namesOnDisk("Acme"), QStringList({"PublicLib", "SecretLib"}));
}

TEST_F(ConfigServiceTest, FailedSaveLeavesBothFilesAndTheCache)
{
    writeShipped(*record("Acme", true, true));
    auto bo = makeBO();
    const auto config = bo->getConfigVO();
    bo->saveConfigVO(config);
    const QString libDat = dataFolder("Acme") + "lib.dat";
    const QString listDat = dataFolder("Acme") + "list.dat";
    const QByteArray libBytes = readFile(libDat);
    const QByteArray listBytes = readFile(listDat);

    struct Case
    {
        const char* file;
        qint64 failAfter;
    };
    for (const Case& c : {Case{"lib.dat", 0}, Case{"lib.dat", 20}, Case{"list.dat", 0}, Case{"list.dat", 40}}) {
        SCOPED_TRACE(std::string(c.file) + " after " + std::to_string(c.failAfter));
        const auto changed = config->clone();
        changed->setRibbonName("changed");
        changed->libList().removeFirst();
        {
            testsupport::WriteFailure failure(c.file, c.failAfter);
            EXPECT_THROW(bo->saveConfigVO(changed), win::Error);
            EXPECT_EQ(failure.failures(), 1);
        }
        EXPECT_EQ(readFile(libDat), libBytes);
        EXPECT_EQ(readFile(listDat), listBytes);
        EXPECT_EQ(bo->getConfigVO(), config);
        EXPECT_EQ(QDir(dataFolder("Acme")).entryList(QDir::Files), QStringList({"lib.dat", "list.dat"}));
    }

    const auto fresh = makeBO()->getConfigVO();
    EXPECT_EQ(fresh->ribbonName(), QString("Shelf"));
    EXPECT_EQ(fresh->libList().size(), 3);
}
