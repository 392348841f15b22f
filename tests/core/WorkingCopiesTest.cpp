/*
 * Tests TMemoryBO, the registry of working copies through which a host opens library documents. A
 * plain local library's document is opened and saved in place. Encrypted and FTP libraries instead
 * get a private copy in the process's working-copy folder, decrypted or downloaded on open and
 * written back on save. The fixture saves a configuration in the work folder and adds libraries
 * with addLib or addFtpLib, each becoming the current one. Documents are written in the encrypted
 * form through TCryptBO.
 */
#include "CFtp.h"
#include "ExpectWinError.h"
#include "FtpServer.h"
#include "PLockChange.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "TMemoryBO.h"
#include "TestEnv.h"
#include "win/Error.h"
#include "win/SafeFile.h"
#include "win/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

using testsupport::patternBytes;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Lock password used by addLib and putEncrypted when none is given; it equals the compiled default
// lock password.
const QString kLock = QStringLiteral("684");

// The host's open documents; closing the names in `failing` throws, as a host that refuses would.
class FakeHost : public IDocumentHost
{
public:
    // Names the host reports as open; a successful close removes a name from it.
    QStringList open;
    std::set<QString> failing;
    // Every close asked for, in order, including those that throw.
    QStringList closed;

    QStringList openDocumentNames() override { return open; }
    void closeDocument(const QString& fullName) override
    {
        // Recorded before the possible throw, so the tests also see the attempts that were
        // refused.
        closed << fullName;
        if (failing.count(fullName))
            throw win::Error(win::kObjectError, "the document refuses to close");
        open.removeAll(fullName);
    }
};

// The kinds of library whose documents are opened through working copies.
const struct VirtualKind
{
    const char* name;
    bool ftp;
    bool encrypted;
} kVirtualKinds[] = {{"secret", false, true}, {"ftp", true, false}, {"secretftp", true, true}};

// The file's permission bits.
int mode(const QString& path)
{
    struct stat st
    {
    };
    // Keeps the low twelve mode bits (permissions plus setuid, setgid and sticky) so that 0600
    // compares directly; -1 when stat fails, for instance because the file is gone.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

} // namespace

class WorkingCopiesTest : public testsupport::IsolatedTest
{
protected:
    WorkingCopiesTest()
    {
        // Program and data folders both live inside the work folder; the data-folder callback
        // ignores its argument and always answers the same path.
        m_config = std::make_unique<TConfigBO>(TConfigHostFolders{[this] { return work() + "bin/"; },
                                                                  [this](const QString&) { return work() + "data/"; }});
        // The data folder is created before saveConfigVO runs; the recovery folder checked later
        // lies under it.
        QDir().mkpath(work() + "data");
        m_vo = std::make_shared<TConfigVO>();
        m_vo->setProductName("Test");
        // The configuration starts with no library; each addLib appends one to m_vo.
        m_config->saveConfigVO(m_vo);
        // Built last, after the configuration it reads has been saved.
        m_memory = std::make_unique<TMemoryBO>(*m_config, m_crypt);
    }

    // Adds a library and makes it the current one; its number is returned.
    int addLib(const QString& name, bool encrypted, bool readOnly = false, const QString& lock = kLock)
    {
        auto lib = std::make_shared<TConfigLibVO>();
        lib->setName(name);
        lib->setIsEncrypted(encrypted);
        // A plain library keeps no open password; an encrypted one is locked with the given lock.
        lib->setOpenPassword(encrypted ? lock : QString());
        lib->setIsReadOnly(readOnly);
        lib->setRootFolder(work() + name);
        QDir().mkpath(lib->rootFolder());
        m_vo->libList().append(lib);
        // Library numbers are 1-based: the new library's number is the list size, and use() makes
        // it current.
        use(static_cast<int>(m_vo->libList().size()));
        return static_cast<int>(m_vo->libList().size());
    }
    // An FTP library on a server of the test's own, rooted at /lib; the current library.
    int addFtpLib(const QString& name, bool encrypted, bool readOnly = false,
                  const testsupport::FtpServer::Options& options = {})
    {
        m_server = std::make_unique<testsupport::FtpServer>(options);
        // The server's disk folder "lib" is what the client sees as the root /lib.
        QDir().mkpath(m_server->disk("lib"));
        const int number = addLib(name, encrypted, readOnly);
        const auto lib = m_vo->libList().last();
        lib->setIsFtp(true);
        lib->setFtpServer(m_server->address());
        lib->setFtpUser(m_server->user());
        lib->setFtpPassword(m_server->password());
        // The remote root replaces the local root that addLib set; the local folder addLib made
        // stays unused.
        lib->setRootFolder("/lib");
        return number;
    }
    void use(int number) { m_vo->setLibIndex(static_cast<qint16>(number)); }
    // curLib follows libIndex, so this is whichever library was added or used last.
    std::shared_ptr<TConfigLibVO> lib() { return m_config->curLib(); }
    // Where the library keeps a document: below its root folder, or on the FTP server's disk.
    QString libFile(const QString& key)
    {
        // Keys use backslashes: "\A\B.doc" maps to the root plus /A/B.doc locally, or to
        // lib/A/B.doc on the server's disk for FTP.
        const QString path = QString(key).replace('\\', '/');
        return lib()->isFtp() ? m_server->disk("lib" + path) : lib()->rootFolder() + path;
    }

    // A library document in the encrypted form, as the system writes one.
    void putEncrypted(const QString& key, const QByteArray& plain, const QString& lock = kLock, bool islibrary = true)
    {
        // The stored trailer carries the document password the tests expect back, open and decrypt
        // passwords equal to the lock, and the islibrary flag.
        TCryptVO trailer;
        trailer.islibrary = islibrary;
        trailer.password = "DOCPASSWORDX";
        trailer.openPassword = trailer.decryptPassword = lock;
        // The plaintext is staged in the work folder and removed afterwards, so only the encrypted
        // file remains.
        writeFile(work() + "plain.bin", plain);
        // Nested keys need their folders before the encrypted file can be written.
        QDir().mkpath(QFileInfo(libFile(key)).path());
        m_crypt.EncryptFile(work() + "plain.bin", libFile(key), trailer);
        QFile::remove(work() + "plain.bin");
    }
    // The plain bytes of an encrypted library file, with its trailer.
    QByteArray decrypted(const QString& path, TCryptVO* trailer = nullptr)
    {
        TCryptVO vo;
        if (!m_crypt.checkCrypted(path, &vo))
            return "(not encrypted)";
        m_crypt.DecryptFile(path, work() + "out.bin", &vo);
        // The trailer is copied out only when the caller asks for it.
        if (trailer)
            *trailer = vo;
        const QByteArray out = readFile(work() + "out.bin");
        QFile::remove(work() + "out.bin");
        return out;
    }
    // This process's working-copy folder.
    QString temp() const { return m_memory->strVirtualPath(); }
    // What it holds besides its lock, the marks of copies whose edits have not reached their library and the
    // records of which library files its copies stand for.
    QStringList tempEntries() const
    {
        QStringList entries =
            QDir(temp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        entries.removeAll(".owner");
        entries.removeAll(".marks");
        entries.removeAll(".held");
        return entries;
    }

    TCryptBO m_crypt;
    std::unique_ptr<TConfigBO> m_config;
    std::shared_ptr<TConfigVO> m_vo;
    std::unique_ptr<TMemoryBO> m_memory;
    std::unique_ptr<testsupport::FtpServer> m_server;
};

TEST_F(WorkingCopiesTest, PlainLocalDocumentIsOpenedAndSavedInPlace)
{
    addLib("plain", false);
    writeFile(libFile("\\A\\B.doc"), "library bytes");
    const auto vo = m_memory->newMemoryVO("\\A\\B.doc");
    ASSERT_TRUE(vo);
    // For a plain local library the working name is the library file itself.
    EXPECT_EQ(vo->virtualname, work() + "plain/A/B.doc");
    // The file counts as a library file but not as a working copy in the temporary folder.
    EXPECT_TRUE(m_memory->isLibFile(vo->virtualname));
    EXPECT_FALSE(m_memory->isVirtualFile(vo->virtualname));
    // A plain document has no document password.
    EXPECT_EQ(vo->getVirtualPassword(""), "");

    writeFile(vo->virtualname, "saved by the host");
    // The host saved straight into the library file, so the save has nothing to copy back.
    m_memory->saveMemoryVO(*vo);
    // A null host means shutdown has no documents to close.
    m_memory->removeVirtualFiles(nullptr);
    EXPECT_EQ(readFile(libFile("\\A\\B.doc")), "saved by the host");
    // Opening a plain document put nothing into the working-copy folder.
    EXPECT_TRUE(tempEntries().isEmpty());
}

TEST_F(WorkingCopiesTest, WorkFileNames)
{
    addLib("secret", true);
    // Non-presentation copies get eight random capital letters and .tmp.
    const QString letters8 = "^[A-Z]{8}\\.tmp$";
    const struct
    {
        const char* key;
        QString name; // a pattern, or the exact file name of a presentation
    } cases[] = {
        {"\\Book.xls", letters8},
        {"\\Letter.docx", letters8},
        {"\\NoExtension", letters8},
        {"\\Talks\\Q1.PPTX", "Q1.PPTX"},
        {"\\notes.Pdf", "notes.Pdf"}, // only the first two characters after the last
                                      // "." count
        {"\\a.pp\\x.doc", letters8},  // the last "." decides
    };
    for (const auto& c : cases) {
        // addMemoryVO registers a key with a fresh working copy even when the library holds no
        // file under that key.
        const auto vo = m_memory->addMemoryVO(c.key);
        ASSERT_TRUE(vo) << c.key;
        ASSERT_TRUE(vo->virtualname.startsWith(temp())) << c.key;
        const QString name = vo->virtualname.mid(temp().size());
        if (c.name.startsWith('^'))
            EXPECT_TRUE(QRegularExpression(c.name).match(name).hasMatch()) << c.key << " " << name.toStdString();
        else
            EXPECT_EQ(name, c.name) << c.key;
        // Every working copy gets private permissions, owner read and write only.
        EXPECT_EQ(mode(vo->virtualname), 0600) << c.key;
        EXPECT_TRUE(m_memory->isVirtualFile(vo->virtualname));
    }
    EXPECT_EQ(m_memory->strVirtualPath(), temp());
    // The folder path ends in a slash, so copy names append to it directly.
    EXPECT_TRUE(temp().endsWith('/'));
}

TEST_F(WorkingCopiesTest, LookupsIgnoreLetterCaseAndDuplicatesAreRefused)
{
    addLib("plain", false);
    const auto vo = m_memory->addMemoryVO("\\Reports\\Budget.xls");
    // Lookups by working name ignore letter case.
    EXPECT_EQ(m_memory->getVOByVirtualName(vo->virtualname.toUpper()), vo);
    EXPECT_EQ(m_memory->getVOByRealName("\\REPORTS\\budget.XLS"), vo);
    EXPECT_TRUE(m_memory->existRealName("\\reports\\budget.xls"));
    EXPECT_TRUE(m_memory->existVirtualName(vo->virtualname.toLower()));
    EXPECT_FALSE(m_memory->existRealName("\\Reports\\Other.xls"));
    EXPECT_EQ(m_memory->getVOByVirtualName("/nowhere"), nullptr);
    EXPECT_FALSE(m_memory->isVirtualFile("/nowhere"));

    // A key differing only in letter case is a duplicate, and both entry points refuse it.
    EXPECT_WIN_ERROR(m_memory->addMemoryVO("\\reports\\BUDGET.xls"), TMemoryBO::kErrDuplicateKey);
    EXPECT_WIN_ERROR(m_memory->newMemoryVO("\\Reports\\Budget.xls"), TMemoryBO::kErrDuplicateKey);
    // The refusal leaves the original record in place.
    EXPECT_EQ(m_memory->getVOByRealName("\\Reports\\Budget.xls"), vo);
}

TEST_F(WorkingCopiesTest, VirtualPasswordAndCaption)
{
    TMemoryVO plain;
    // Without a cryptvo the password is always empty, whatever is offered.
    EXPECT_EQ(plain.getVirtualPassword(""), "");
    EXPECT_EQ(plain.getVirtualPassword("given"), "");

    TMemoryVO crypted;
    crypted.cryptvo = std::make_shared<TCryptVO>();
    // With a cryptvo and nothing offered, the first call makes a 12-letter password; later calls
    // return it even when another is offered.
    const QString first = crypted.getVirtualPassword("");
    EXPECT_TRUE(QRegularExpression("^[A-Z]{12}$").match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(crypted.getVirtualPassword(""), first);
    EXPECT_EQ(crypted.getVirtualPassword("other"), first);
    TMemoryVO given;
    given.cryptvo = std::make_shared<TCryptVO>();
    // A non-empty password offered on the first call is the one kept.
    EXPECT_EQ(given.getVirtualPassword("mine"), "mine");

    // The caption is the part after the last backslash, or the whole key when there is none.
    for (const auto& [key, caption] : {std::pair{"\\Reports\\2009\\Budget.xls", "Budget.xls"},
                                       std::pair{"Budget.xls", "Budget.xls"}, std::pair{"\\Top.doc", "Top.doc"}}) {
        TMemoryVO vo;
        vo.realname = key;
        EXPECT_EQ(vo.getCaption(), caption);
    }
}

TEST_F(WorkingCopiesTest, EveryLibraryKindOpensSavesAndShutsDown)
{
    const struct
    {
        const char* name;
        bool ftp;
        bool encrypted;
    } kinds[] = {{"plain", false, false}, {"secret", false, true}, {"ftp", true, false}, {"secretftp", true, true}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Each kind adds another library and makes it current; the earlier kinds' records stay
        // registered.
        kind.ftp ? addFtpLib(kind.name, kind.encrypted) : addLib(kind.name, kind.encrypted);
        const QString key = "\\Reports\\Budget.xls";
        const QByteArray original = patternBytes(70000, 3);
        if (kind.encrypted) {
            putEncrypted(key, original);
        } else {
            writeFile(libFile(key), original);
        }
        const QByteArray stored = readFile(libFile(key));
        // Reads the library's document in plain form, decrypting it for the encrypted kinds.
        const auto library = [&] { return kind.encrypted ? decrypted(libFile(key)) : readFile(libFile(key)); };

        const auto vo = m_memory->newMemoryVO(key);
        ASSERT_TRUE(vo);
        EXPECT_EQ(vo->isFtp, kind.ftp);
        EXPECT_EQ(vo->iscrypted, kind.encrypted);
        EXPECT_EQ(readFile(vo->virtualname), original);
        EXPECT_EQ(readFile(libFile(key)), stored); // opening changes nothing in the library
        // Only plain local documents are opened in place, so only they are not working copies.
        EXPECT_EQ(m_memory->isVirtualFile(vo->virtualname), kind.ftp || kind.encrypted);
        if (kind.ftp || kind.encrypted) {
            EXPECT_EQ(mode(vo->virtualname), 0600);
            EXPECT_EQ(tempEntries().size(), 1); // the working copy alone: no temporary copy stays
        }
        // An encrypted document's password comes from its trailer, the one putEncrypted wrote.
        EXPECT_EQ(vo->getVirtualPassword(""), kind.encrypted ? "DOCPASSWORDX" : "");

        // The second edit is shorter than the first, so the check also proves that a write-back
        // replaces the whole library file rather than overlaying it.
        for (const QByteArray& edit : {patternBytes(1234, 4), patternBytes(99, 5)}) {
            writeFile(vo->virtualname, edit);
            m_memory->saveMemoryVO(*vo);
            EXPECT_EQ(library(), edit);
            EXPECT_FALSE(vo->writeBackFailed);
            if (kind.encrypted) {
                TCryptVO trailer;
                decrypted(libFile(key), &trailer);
                // A write-back keeps the trailer's document password and lock.
                EXPECT_EQ(trailer.password, "DOCPASSWORDX");
                EXPECT_EQ(trailer.openPassword, kLock);
            }
        }
        if (kind.ftp || kind.encrypted) {
            EXPECT_EQ(tempEntries().size(), 1);
        }

        m_memory->removeVirtualFiles(nullptr);
        // Shutdown deletes the working copies; a plain local document's file is the library's own
        // and stays.
        EXPECT_EQ(QFileInfo::exists(vo->virtualname), !kind.ftp && !kind.encrypted);
        // The last edit is what the library keeps.
        EXPECT_EQ(library(), patternBytes(99, 5));
        EXPECT_TRUE(tempEntries().isEmpty());
    }
}

TEST_F(WorkingCopiesTest, DocumentOfAnotherLockIsRefusedAndLeavesNothing)
{
    addLib("secret", true);
    // One document is locked with another lock, and one is marked as not belonging to a library.
    putEncrypted("\\Other.doc", "x", "another lock");
    putEncrypted("\\Loose.doc", "y", kLock, /*islibrary=*/false);
    for (const char* key : {"\\Other.doc", "\\Loose.doc"}) {
        TMemoryBO::Refusal why = TMemoryBO::Refusal::None;
        EXPECT_EQ(m_memory->newMemoryVO(key, &why), nullptr) << key;
        // Both are refused as OtherLibrary, and nothing is registered or copied.
        EXPECT_EQ(why, TMemoryBO::Refusal::OtherLibrary) << key;
        EXPECT_FALSE(m_memory->existRealName(key));
    }
    EXPECT_TRUE(tempEntries().isEmpty());
}

// A library recorded as plain that holds documents in the encrypted form (a lock change under way, a file
// copied in): each opens through a working copy under either password of a change pending over the library,
// and is refused by its own reason otherwise; never is the library file itself handed over.
TEST_F(WorkingCopiesTest, EncryptedDocumentOfAPlainLibraryOpensOnlyUnderAPendingChangesPassword)
{
    const QString kNext = QStringLiteral("next lock");
    for (const bool ftp : {false, true}) {
        SCOPED_TRACE(ftp ? "ftp" : "local");
        ftp ? addFtpLib("plainftp", false) : addLib("plain", false);
        // Three encrypted documents in a library recorded as plain: one under the next lock, one
        // under the current lock, one under an unrelated password.
        putEncrypted("\\Locked.doc", "locked body", kNext);
        putEncrypted("\\Old.doc", "old body", kLock);
        putEncrypted("\\Foreign.doc", "foreign body", "someone else's");
        // Removing the record leaves no lock change pending.
        const QString record = PLockChange::recordPath(*m_config);
        QFile::remove(record);
        for (const char* key : {"\\Locked.doc", "\\Old.doc"}) { // no change pending: nothing opens them
            TMemoryBO::Refusal why = TMemoryBO::Refusal::None;
            EXPECT_EQ(m_memory->newMemoryVO(key, &why), nullptr) << key;
            EXPECT_EQ(why, TMemoryBO::Refusal::LockedAway) << key;
        }
        // The pending change names this library by its name, kind, root and server, going from
        // kLock to kNext; either password then opens the matching document.
        PendingLockChange change;
        change.name = lib()->name();
        change.isFtp = ftp;
        change.rootFolder = lib()->rootFolder();
        change.ftpServer = lib()->ftpServer();
        change.oldPassword = kLock;
        change.newPassword = kNext;
        PLockChange::write(*m_config, change);
        for (const auto& [key, body] : {std::pair{"\\Locked.doc", "locked body"}, std::pair{"\\Old.doc", "old body"}}) {
            SCOPED_TRACE(key);
            const auto vo = m_memory->newMemoryVO(key);
            ASSERT_TRUE(vo);
            EXPECT_TRUE(vo->iscrypted);
            // The document opens through a working copy, never as the library file itself.
            EXPECT_NE(vo->virtualname, libFile(key));
            EXPECT_EQ(readFile(vo->virtualname), body);
        }
        TMemoryBO::Refusal why = TMemoryBO::Refusal::None;
        EXPECT_EQ(m_memory->newMemoryVO("\\Foreign.doc", &why), nullptr);
        // A password that is neither side of the change is still refused as LockedAway.
        EXPECT_EQ(why, TMemoryBO::Refusal::LockedAway);
        if (!ftp) { // opened in place while plain, locked by the walk before it is opened again
            writeFile(libFile("\\Plain.doc"), "plain body");
            const auto inPlace = m_memory->newMemoryVO("\\Plain.doc");
            ASSERT_TRUE(inPlace);
            EXPECT_EQ(inPlace->virtualname, libFile("\\Plain.doc"));
            // The library file turns encrypted under kNext after its record was made in place.
            putEncrypted("\\Plain.doc", "plain body", kNext);
            // currentMemoryVO looks at the library file again and returns a record with a
            // decrypted working copy.
            const auto again = m_memory->currentMemoryVO(inPlace);
            ASSERT_TRUE(again);
            EXPECT_TRUE(again->iscrypted);
            EXPECT_EQ(readFile(again->virtualname), "plain body");
        }
        // Removing the record here means the next kind starts with no change pending.
        QFile::remove(record);
    }
}

TEST_F(WorkingCopiesTest, LinksInsideALocalLibraryLeadNowhereOutside)
{
    // A folder outside every library, which the links below point into.
    const QString outside = work() + "outside/";
    writeFile(outside + "target.doc", "outside bytes");
    for (bool encrypted : {true, false}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        const QString name = encrypted ? "secret" : "plain";
        addLib(name, encrypted);
        const QString root = work() + name + "/";
        // A document of the library, for the road that works.
        if (encrypted) {
            putEncrypted("\\real\\kept.doc", "inside");
        } else {
            QDir().mkpath(root + "real");
            writeFile(root + "real/kept.doc", "inside");
        }
        QDir().mkpath(outside + "deep");
        writeFile(outside + "deep/x.doc", readFile(root + "real/kept.doc")); // would open: same lock
        // Three links: a folder link at the root, a file link, and a folder link inside a real
        // subfolder.
        ASSERT_TRUE(QFile::link(outside, root + "linkdir"));
        ASSERT_TRUE(QFile::link(outside + "target.doc", root + "linkfile.doc"));
        ASSERT_TRUE(QFile::link(outside, root + "real/inner"));
        const auto outsideBefore = readFile(outside + "deep/x.doc");
        const QStringList tempBefore = tempEntries();

        for (const char* key : {"\\linkdir\\deep\\x.doc", "\\linkfile.doc", "\\real\\inner\\deep\\x.doc"}) {
            SCOPED_TRACE(key);
            // Every path through a link throws at both entry points and leaves no record behind.
            EXPECT_THROW(m_memory->newMemoryVO(key), win::Error);
            EXPECT_THROW(m_memory->addMemoryVO(key), win::Error);
            EXPECT_FALSE(m_memory->existRealName(key));
        }
        // Refused paths leave the working-copy folder as it was.
        EXPECT_EQ(tempEntries(), tempBefore);

        // A link put in place of a registered document after it was opened: the write-back refuses it too.
        const auto vo = m_memory->newMemoryVO("\\real\\kept.doc");
        ASSERT_TRUE(vo);
        if (encrypted) {
            QFile::remove(root + "real/kept.doc");
            // The registered document is swapped for a link after it was opened; this is done only
            // for the encrypted library.
            ASSERT_TRUE(QFile::link(outside + "target.doc", root + "real/kept.doc"));
            writeFile(vo->virtualname, "edited");
            // The write-back refuses to follow the link and sets writeBackFailed.
            EXPECT_THROW(m_memory->saveMemoryVO(*vo), win::Error);
            EXPECT_TRUE(vo->writeBackFailed);
        }
        // Nothing outside the library was changed through any link.
        EXPECT_EQ(readFile(outside + "target.doc"), "outside bytes");
        EXPECT_EQ(readFile(outside + "deep/x.doc"), outsideBefore);
        // The links themselves are left as they are.
        EXPECT_TRUE(QFileInfo(root + "linkfile.doc").isSymLink());
    }
}

TEST_F(WorkingCopiesTest, MissingEncryptedDocumentFailsBeforeAnythingIsRegistered)
{
    addLib("secret", true);
    // A missing encrypted document fails with file-not-found before any record or copy exists.
    EXPECT_WIN_ERROR(m_memory->newMemoryVO("\\Gone.xls"), win::kErrFileNotFound);
    EXPECT_FALSE(m_memory->existRealName("\\Gone.xls"));
    EXPECT_TRUE(tempEntries().isEmpty());
}

TEST_F(WorkingCopiesTest, ReadOnlyRecordIsNeverWrittenBack)
{
    addLib("locked", true, /*readOnly=*/true);
    putEncrypted("\\Fixed.xls", "as stored");
    const QByteArray stored = readFile(libFile("\\Fixed.xls"));
    const auto vo = m_memory->newMemoryVO("\\Fixed.xls");
    ASSERT_TRUE(vo);
    EXPECT_TRUE(vo->isReadOnly);
    writeFile(vo->virtualname, "changed in the host");
    // Saving a read-only record raises no error and writes nothing back.
    m_memory->saveMemoryVO(*vo);
    EXPECT_EQ(readFile(libFile("\\Fixed.xls")), stored);
    // The working copy with the host's change stays.
    EXPECT_EQ(tempEntries().size(), 1);
}

TEST_F(WorkingCopiesTest, PlainFileInEncryptedLibraryOpensAsItIsAndIsEncryptedOnFirstWriteBack)
{
    addLib("secret", true);
    writeFile(libFile("\\Placed.doc"), "placed by hand");
    const auto vo = m_memory->newMemoryVO("\\Placed.doc");
    ASSERT_TRUE(vo);
    // A file not in the encrypted form opens without a cryptvo, so it has no document password.
    EXPECT_EQ(vo->cryptvo, nullptr);
    EXPECT_EQ(vo->getVirtualPassword(""), "");
    EXPECT_EQ(readFile(vo->virtualname), "placed by hand");
    // Opening leaves the library's file plain.
    EXPECT_EQ(readFile(libFile("\\Placed.doc")), "placed by hand");

    writeFile(vo->virtualname, "edited");
    // The first write-back enciphers the file under the library's lock.
    m_memory->saveMemoryVO(*vo);
    TCryptVO trailer;
    EXPECT_EQ(decrypted(libFile("\\Placed.doc"), &trailer), "edited");
    EXPECT_TRUE(trailer.islibrary);
    EXPECT_EQ(trailer.openPassword, kLock);
    // A document enciphered by a write-back gets every permission flag set.
    EXPECT_TRUE(trailer.canCopy && trailer.canFormat && trailer.canPrint && trailer.canSave && trailer.canSaveas &&
                trailer.canUpdate);
    ASSERT_TRUE(vo->cryptvo);
    // The record's new cryptvo carries the same document password that went into the trailer.
    EXPECT_EQ(vo->cryptvo->password, trailer.password);
}

TEST_F(WorkingCopiesTest, NewDocumentOfEncryptedLibrary)
{
    addLib("secret", true);
    const auto vo = m_memory->addMemoryVO("\\New\\Plan.xls");
    ASSERT_TRUE(vo && vo->cryptvo);
    EXPECT_TRUE(vo->cryptvo->islibrary);
    EXPECT_EQ(vo->cryptvo->openPassword, kLock);
    EXPECT_EQ(vo->cryptvo->decryptPassword, kLock);
    EXPECT_TRUE(QRegularExpression("^[A-Z]{12}$").match(vo->getVirtualPassword("")).hasMatch());
    // Registering a new document writes nothing into the library.
    EXPECT_FALSE(QFileInfo::exists(libFile("\\New\\Plan.xls")));

    // The key's folder in the library is created before the first save.
    QDir().mkpath(work() + "secret/New");
    writeFile(vo->virtualname, "first save");
    m_memory->saveMemoryVO(*vo);
    TCryptVO trailer;
    EXPECT_EQ(decrypted(libFile("\\New\\Plan.xls"), &trailer), "first save");
    // The password made when the document was added is the one written into the trailer.
    EXPECT_EQ(trailer.password, vo->getVirtualPassword(""));
}

TEST_F(WorkingCopiesTest, WithdrawnRecordLeavesNothingAndTheKeyFree)
{
    addLib("secret", true);
    const auto vo = m_memory->addMemoryVO("\\New\\Plan.xls");
    ASSERT_TRUE(QFileInfo::exists(vo->virtualname));
    // Withdrawing a record deletes its working copy and frees its key.
    m_memory->removeMemoryVO(*vo);
    EXPECT_FALSE(m_memory->existRealName("\\New\\Plan.xls"));
    EXPECT_FALSE(m_memory->isLibFile(vo->virtualname));
    EXPECT_FALSE(QFileInfo::exists(vo->virtualname));
    // The same key can then be added again.
    EXPECT_NE(m_memory->addMemoryVO("\\New\\Plan.xls"), nullptr);

    // A plain local record's file is the library's own.
    addLib("plain", false);
    writeFile(libFile("\\Kept.doc"), "library bytes");
    const auto local = m_memory->addMemoryVO("\\Kept.doc");
    // Withdrawing a plain local record leaves the library's own file untouched.
    m_memory->removeMemoryVO(*local);
    EXPECT_FALSE(m_memory->isLibFile(local->virtualname));
    EXPECT_EQ(readFile(libFile("\\Kept.doc")), "library bytes");
}

TEST_F(WorkingCopiesTest, PresentationsOfOneNameGetSeparateWorkingCopies)
{
    addLib("secret", true);
    putEncrypted("\\A\\Talk.ppt", "first talk");
    putEncrypted("\\B\\Talk.ppt", "second talk");
    // A leftover file with a presentation's name sits in the folder before any copy is made.
    writeFile(temp() + "Kept.ppt", "kept from an earlier session");
    putEncrypted("\\Kept.ppt", "library talk");

    const auto first = m_memory->newMemoryVO("\\A\\Talk.ppt");
    const auto second = m_memory->newMemoryVO("\\B\\Talk.ppt");
    const auto kept = m_memory->newMemoryVO("\\Kept.ppt");
    ASSERT_TRUE(first && second && kept);
    // The first Talk.ppt takes the plain name; the second keeps the same file name in another
    // place; the leftover Kept.ppt is not overwritten.
    EXPECT_EQ(first->virtualname, temp() + "Talk.ppt");
    EXPECT_NE(second->virtualname, first->virtualname);
    EXPECT_EQ(QFileInfo(second->virtualname).fileName(), "Talk.ppt");
    EXPECT_EQ(readFile(first->virtualname), "first talk");
    EXPECT_EQ(readFile(second->virtualname), "second talk");
    EXPECT_EQ(readFile(temp() + "Kept.ppt"), "kept from an earlier session");
    EXPECT_EQ(readFile(kept->virtualname), "library talk");

    m_memory->removeVirtualFiles(nullptr);
    EXPECT_EQ(tempEntries(), QStringList{"Kept.ppt"}); // the subfolders went with their copies
}

TEST_F(WorkingCopiesTest, RecordsBelongToTheirLibrary)
{
    const int one = addLib("one", false);
    writeFile(libFile("\\Doc.doc"), "one's");
    const auto first = m_memory->newMemoryVO("\\Doc.doc");
    const int two = addLib("two", true);
    putEncrypted("\\Doc.doc", "two's");

    // Lookups without a library go to the current one, and "two" has no record of Doc.doc yet.
    EXPECT_FALSE(m_memory->existRealName("\\Doc.doc"));
    EXPECT_EQ(m_memory->getVOByRealName("\\Doc.doc"), nullptr);
    const auto second = m_memory->newMemoryVO("\\Doc.doc");
    ASSERT_TRUE(second);
    EXPECT_EQ(readFile(second->virtualname), "two's");

    // The write-back goes to the library the record came from, whichever is current.
    use(one);
    EXPECT_EQ(m_memory->getVOByRealName("\\DOC.doc"), first);
    writeFile(second->virtualname, "two's edit");
    // Saved while "one" is current: the write goes to library "two", where the record came from.
    m_memory->saveMemoryVO(*second);
    EXPECT_EQ(readFile(work() + "one/Doc.doc"), "one's");
    use(two);
    EXPECT_EQ(decrypted(libFile("\\Doc.doc")), "two's edit");
    EXPECT_EQ(m_memory->getVOByRealName("\\Doc.doc"), second);
}

TEST_F(WorkingCopiesTest, FailedWriteBackIsReportedAndItsWorkingCopyKept)
{
    addLib("secret", true);
    putEncrypted("\\Budget.xls", "stored");
    const QByteArray stored = readFile(libFile("\\Budget.xls"));
    const auto vo = m_memory->newMemoryVO("\\Budget.xls");
    ASSERT_TRUE(vo);
    writeFile(vo->virtualname, "the user's edit");
    {
        // The injected write failure is armed on the library file itself.
        testsupport::WriteFailure failure(work() + "secret/Budget.xls", 0);
        EXPECT_THROW(m_memory->saveMemoryVO(*vo), win::Error);
        EXPECT_GT(failure.failures(), 0);
    }
    // The failure leaves the mark set and the library's stored bytes unchanged.
    EXPECT_TRUE(vo->writeBackFailed);
    EXPECT_EQ(readFile(libFile("\\Budget.xls")), stored);

    // Shutdown keeps a copy marked as failed, so the unsent edit survives.
    m_memory->removeVirtualFiles(nullptr);
    EXPECT_EQ(readFile(vo->virtualname), "the user's edit");

    // A later write-back that arrives clears the mark.
    m_memory->saveMemoryVO(*vo);
    EXPECT_FALSE(vo->writeBackFailed);
    EXPECT_EQ(decrypted(libFile("\\Budget.xls")), "the user's edit");
}

TEST_F(WorkingCopiesTest, WriteBackWithoutLockPasswordIsReported)
{
    // An encrypted library whose lock is empty.
    addLib("nolock", true, false, /*lock=*/"");
    writeFile(libFile("\\Doc.doc"), "plain");
    const auto vo = m_memory->newMemoryVO("\\Doc.doc");
    ASSERT_TRUE(vo);
    writeFile(vo->virtualname, "edit");
    // A write-back with no lock to encipher under is refused with kErrWriteBack, and the library
    // file stays plain.
    EXPECT_WIN_ERROR(m_memory->saveMemoryVO(*vo), TMemoryBO::kErrWriteBack);
    EXPECT_TRUE(vo->writeBackFailed);
    EXPECT_EQ(readFile(libFile("\\Doc.doc")), "plain");
}

TEST_F(WorkingCopiesTest, ShutdownClosesRegisteredDocumentsAndDeletesTheirWorkingCopies)
{
    addLib("plain", false);
    writeFile(libFile("\\Plain.doc"), "plain");
    const auto plain = m_memory->newMemoryVO("\\Plain.doc");
    addLib("secret", true);
    putEncrypted("\\Closes.doc", "a");
    putEncrypted("\\Stuck.doc", "b");
    putEncrypted("\\Failed.doc", "c");
    const auto closes = m_memory->newMemoryVO("\\Closes.doc");
    const auto stuck = m_memory->newMemoryVO("\\Stuck.doc");
    const auto failed = m_memory->newMemoryVO("\\Failed.doc");
    // Registered but never opened in the host.
    const auto unopened = m_memory->addMemoryVO("\\Never.doc");
    // The mark is set by hand to check that shutdown keeps the copy.
    failed->writeBackFailed = true;

    FakeHost host;
    // The host lists four registered copies and one document that is not registered.
    host.open = {plain->virtualname, closes->virtualname, stuck->virtualname, failed->virtualname, "/else/Other.doc"};
    host.failing = {stuck->virtualname};
    m_memory->removeVirtualFiles(&host);

    // Each registered open document is asked to close, the one that refuses included; the
    // unregistered document is not touched.
    EXPECT_EQ(host.closed,
              (QStringList{plain->virtualname, closes->virtualname, stuck->virtualname, failed->virtualname}));
    EXPECT_EQ(host.open, (QStringList{stuck->virtualname, "/else/Other.doc"}));
    // The plain local document's file belongs to the library and is never deleted.
    EXPECT_TRUE(QFileInfo::exists(plain->virtualname));
    EXPECT_FALSE(QFileInfo::exists(closes->virtualname));
    EXPECT_TRUE(QFileInfo::exists(stuck->virtualname)); // still open in the host: its edits live there
    // A copy the host never had open is deleted.
    EXPECT_FALSE(QFileInfo::exists(unopened->virtualname));
    // A copy marked as failed stays even when its document closed.
    EXPECT_TRUE(QFileInfo::exists(failed->virtualname));
    EXPECT_TRUE(m_memory->existVirtualName(closes->virtualname)); // records stay

    // A host that cannot list its documents may still have any of them open: nothing is deleted.
    class BrokenHost : public FakeHost
    {
        // A host whose listing fails.
        QStringList openDocumentNames() override { throw win::Error(win::kObjectError, "gone"); }
    } broken;
    // The mark is cleared, yet nothing is deleted, because the host's open documents are unknown.
    failed->writeBackFailed = false;
    m_memory->removeVirtualFiles(&broken);
    EXPECT_TRUE(QFileInfo::exists(failed->virtualname));
    EXPECT_TRUE(QFileInfo::exists(stuck->virtualname));

    // Once the host has let go, the copies go.
    host.open.clear();
    m_memory->removeVirtualFiles(&host);
    // With the host empty, both the refused copy and the copy no longer marked are deleted.
    EXPECT_FALSE(QFileInfo::exists(stuck->virtualname));
    EXPECT_FALSE(QFileInfo::exists(failed->virtualname));
}

TEST_F(WorkingCopiesTest, FtpDocumentThatCannotBeFetchedIsNotRegistered)
{
    addFtpLib("ftp", true);
    putEncrypted("\\There.xls", "there");
    // The working library, which each case below clones before spoiling it.
    const auto good = lib();
    // A server that sends more or less than the size it announces.
    const testsupport::ScriptedFtpServer miscounting(QJsonObject{
        {"replies", QJsonObject{{"SIZE /lib/Longer.xls", "213 2"}, {"SIZE /lib/Shorter.xls", "213 70"}}},
        {"files", QJsonObject{{"/lib/Longer.xls", "1234567"}, {"/lib/Shorter.xls", "1234567"}}}});
    // The server announces 2 bytes for one 7-byte file and 70 for the other, so one download is
    // longer and the other shorter than announced.
    const auto onMiscounting = [&](TConfigLibVO& lib) { lib.setFtpServer(miscounting.address()); };
    const struct
    {
        const char* what;
        std::function<void(TConfigLibVO&)> spoil;
        const char* key;
        TMemoryBO::Refusal why;
    } cases[] = {
        {"wrong password", [](TConfigLibVO& lib) { lib.setFtpPassword("wrong"); }, "\\There.xls",
         TMemoryBO::Refusal::FtpUnreachable},
        {"no server", [](TConfigLibVO& lib) { lib.setFtpServer("127.0.0.1:1"); }, "\\There.xls",
         TMemoryBO::Refusal::FtpUnreachable},
        {"no such document", [](TConfigLibVO&) {}, "\\Missing.xls", TMemoryBO::Refusal::NotDownloaded},
        {"longer than announced", onMiscounting, "\\Longer.xls", TMemoryBO::Refusal::NotDownloaded},
        {"shorter than announced", onMiscounting, "\\Shorter.xls", TMemoryBO::Refusal::NotDownloaded},
    };
    for (const auto& c : cases) {
        // Each case works on a clone placed as the last, current library, so one case's spoiling
        // never carries over.
        const auto spoiled = good->clone();
        c.spoil(*spoiled);
        m_vo->libList().last() = spoiled;
        TMemoryBO::Refusal why = TMemoryBO::Refusal::None;
        EXPECT_EQ(m_memory->newMemoryVO(c.key, &why), nullptr) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
        EXPECT_FALSE(m_memory->existRealName(c.key)) << c.what;
        // A failed fetch leaves no working or temporary copy behind.
        EXPECT_TRUE(tempEntries().isEmpty()) << c.what;
    }
}

TEST_F(WorkingCopiesTest, FtpWriteBackThatDoesNotArriveIsReportedAndKept)
{
    testsupport::FtpServer::Options readOnlyFolder;
    // Server option under which uploads into lib/Closed are refused.
    readOnlyFolder.perms["lib/Closed"] = "elr";
    const struct
    {
        const char* what;
        bool encrypted;
        const char* key;
        bool stopServer;
    } cases[] = {
        {"server stopped", false, "\\Budget.xls", true},
        {"server stopped, encrypted", true, "\\Budget.xls", true},
        {"upload refused", false, "\\Closed\\Budget.xls", false},
        {"upload refused, encrypted", true, "\\Closed\\Budget.xls", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts a new server with these options and adds a new library on it.
        addFtpLib(c.what, c.encrypted, false, readOnlyFolder);
        if (c.encrypted)
            putEncrypted(c.key, "stored");
        else
            writeFile(libFile(c.key), "stored");
        // Snapshot of the stored form; a failed write-back must leave it unchanged.
        const QByteArray stored = readFile(libFile(c.key));
        const auto vo = m_memory->newMemoryVO(c.key);
        ASSERT_TRUE(vo);
        writeFile(vo->virtualname, "the user's edit");
        if (c.stopServer)
            m_server->stop();

        // Both a stopped server and a refused upload report kErrWriteBack and set the mark.
        EXPECT_WIN_ERROR(m_memory->saveMemoryVO(*vo), TMemoryBO::kErrWriteBack);
        EXPECT_TRUE(vo->writeBackFailed);
        EXPECT_EQ(readFile(libFile(c.key)), stored);
        EXPECT_EQ(tempEntries().size(), 1); // no temporary copy stays behind

        m_memory->removeVirtualFiles(nullptr);
        // Shutdown keeps the marked copy with the user's edit.
        EXPECT_EQ(readFile(vo->virtualname), "the user's edit");
        // Removed by the test so that the next case begins with an empty folder.
        QFile::remove(vo->virtualname);
    }
}

TEST_F(WorkingCopiesTest, ReadOnlyFtpRecordTouchesNoServer)
{
    addFtpLib("ftp", false, /*readOnly=*/true);
    writeFile(libFile("\\Fixed.xls"), "as stored");
    const auto vo = m_memory->newMemoryVO("\\Fixed.xls");
    ASSERT_TRUE(vo);
    writeFile(vo->virtualname, "changed in the host");
    m_server->stop();
    // A read-only record skips the write-back, so the stopped server causes no error.
    m_memory->saveMemoryVO(*vo); // no connection is tried, so nothing fails
    EXPECT_FALSE(vo->writeBackFailed);
    EXPECT_EQ(readFile(libFile("\\Fixed.xls")), "as stored");
}

TEST_F(WorkingCopiesTest, EncryptedFtpDocumentsTravelThroughTemporaryCopies)
{
    // The core's FTP client, recording the local files it is given.
    class Recording : public IFtpTransfer
    {
    public:
        explicit Recording(QStringList& seen) : m_seen(seen) {}
        // Every call is passed on to a real CFtp; only the local paths are recorded.
        bool connect(const QString& s, const QString& u, const QString& p, const QString& r) override
        {
            return m_ftp.connect(s, u, p, r);
        }
        void downloadFile(const QString& local, const QString& remote) override
        {
            m_seen << local;
            m_ftp.downloadFile(local, remote);
        }
        bool UploadSharedFile(const QString& local, const QString& remote) override
        {
            m_seen << local;
            return m_ftp.UploadSharedFile(local, remote);
        }

    private:
        QStringList& m_seen;
        CFtp m_ftp;
    };
    QStringList seen;
    // The registry is rebuilt with a factory that hands out the recording client.
    m_memory = std::make_unique<TMemoryBO>(*m_config, m_crypt, [&] { return std::make_unique<Recording>(seen); });
    addFtpLib("secretftp", true);
    putEncrypted("\\Book.xls", "book");
    const auto vo = m_memory->newMemoryVO("\\Book.xls");
    ASSERT_TRUE(vo);
    m_memory->saveMemoryVO(*vo);
    ASSERT_EQ(seen.size(), 3); // the open, the look at the library's document before the upload, the upload
    for (const QString& local : seen) {
        EXPECT_TRUE(local.startsWith(temp()));
        // Temporaries get ten capital letters and .tmp, unlike the eight letters of working
        // copies.
        EXPECT_TRUE(QRegularExpression("^[A-Z]{10}\\.tmp$").match(local.mid(temp().size())).hasMatch())
            << local.toStdString();
        // Each temporary copy is gone once its transfer is done, and none of them is the working
        // copy.
        EXPECT_FALSE(QFileInfo::exists(local));
        EXPECT_NE(local, vo->virtualname);
    }
    // The library's document still decrypts to the same text after the upload.
    EXPECT_EQ(decrypted(libFile("\\Book.xls")), "book");
}

// A document closed in the host and opened again: its copy is reused only while the library's document is what
// the copy came from; a colleague's change is fetched, and edits that never reached the library are kept aside.
TEST_F(WorkingCopiesTest, ReopenedDocumentFollowsTheLibrary)
{
    for (const VirtualKind& kind : kVirtualKinds) {
        SCOPED_TRACE(kind.name);
        kind.ftp ? addFtpLib(kind.name, kind.encrypted) : addLib(kind.name, kind.encrypted);
        const QString key = "\\Docs\\Dup.doc";
        const auto put = [&](const QByteArray& content) {
            kind.encrypted ? putEncrypted(key, content) : writeFile(libFile(key), content);
        };
        const auto library = [&] { return kind.encrypted ? decrypted(libFile(key)) : readFile(libFile(key)); };
        put("mine");
        auto vo = m_memory->newMemoryVO(key);
        ASSERT_TRUE(vo);

        // Unchanged, and after the add-in's own write-back: the same record and copy.
        EXPECT_EQ(m_memory->currentMemoryVO(vo), vo);
        writeFile(vo->virtualname, "saved here");
        m_memory->saveMemoryVO(*vo);
        // The registry's own write-back does not count as a change in the library.
        EXPECT_EQ(m_memory->currentMemoryVO(vo), vo);

        // A colleague's change is fetched into a new record; the old copy goes.
        put("the colleague's text");
        const QString old = vo->virtualname;
        // After a change in the library, a new record is fetched and becomes the one registered
        // for the key.
        auto fresh = m_memory->currentMemoryVO(vo);
        ASSERT_TRUE(fresh);
        EXPECT_NE(fresh, vo);
        EXPECT_EQ(readFile(fresh->virtualname), "the colleague's text");
        EXPECT_EQ(m_memory->getVOByRealName(key), fresh);
        // The new copy may reuse the old name, so the deletion is checked only when the names
        // differ.
        if (fresh->virtualname != old) {
            EXPECT_FALSE(QFileInfo::exists(old));
        }

        // Edits that never reached the library, and a change there: neither side is overwritten.
        vo = fresh;
        writeFile(vo->virtualname, "edits that failed to arrive");
        vo->writeBackFailed = true;
        put("the colleague's second text");
        QString kept;
        // kept receives the path where the unsent edits were put aside.
        fresh = m_memory->currentMemoryVO(vo, nullptr, &kept);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(readFile(fresh->virtualname), "the colleague's second text");
        EXPECT_EQ(library(), "the colleague's second text");
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_TRUE(kept.startsWith(work() + "data/recovery/")) << kept.toStdString();
        // The recovery folder is private to its owner (0700), and each saved file inside it is
        // 0600.
        EXPECT_EQ(mode(work() + "data/recovery"), 0700);
        EXPECT_EQ(mode(kept), 0600);
        const QString name = QFileInfo(kept).fileName();
        // The name holds the document's base name, a phrase, the library's name, more text, and
        // the original extension.
        EXPECT_TRUE(name.startsWith("Dup (edits not in library " + QString(kind.name) + ", ")) << name.toStdString();
        EXPECT_TRUE(name.endsWith(").doc")) << name.toStdString();
        // An encrypted library's edits are kept encrypted, in the form the library itself holds.
        EXPECT_EQ(kind.encrypted ? decrypted(kept) : readFile(kept), "edits that failed to arrive");

        // The server cannot be asked: nothing opens, nothing changes.
        if (kind.ftp) {
            vo = fresh;
            m_server->stop();
            TMemoryBO::Refusal why = TMemoryBO::Refusal::None;
            // An FTP server that cannot be asked yields no record; the existing record and its
            // copy remain.
            EXPECT_FALSE(m_memory->currentMemoryVO(vo, &why));
            EXPECT_EQ(why, TMemoryBO::Refusal::FtpUnreachable);
            EXPECT_EQ(m_memory->getVOByRealName(key), vo);
            EXPECT_TRUE(QFileInfo::exists(vo->virtualname));
        }
        // Clears this kind's copies before the next kind is added.
        m_memory->removeVirtualFiles(nullptr);
    }
}

// A working copy made from the library is not flushed to the disk (the library holds the document durably);
// the write-back of a save still is.
TEST_F(WorkingCopiesTest, OnlyTheWriteBackIsSyncedToTheDisk)
{
    addLib("secret", true);
    putEncrypted("\\Budget.xls", "stored");
    writeFile(libFile("\\Plain.xls"), "placed here by hand");
    QStringList synced;
    // The hook sees every SafeFile step; only Sync steps are recorded, by file name.
    win::SafeFile::setStepHook([&](const QString& path, win::SafeFile::Step step) {
        if (step == win::SafeFile::Step::Sync)
            synced << QFileInfo(path).fileName();
        return true;
    });
    const auto vo = m_memory->newMemoryVO("\\Budget.xls");
    const auto plain = m_memory->newMemoryVO("\\Plain.xls");
    ASSERT_TRUE(vo && plain);
    EXPECT_EQ(readFile(vo->virtualname), "stored");
    // Opening the encrypted document and the plain one synced nothing.
    EXPECT_EQ(synced, QStringList());
    writeFile(vo->virtualname, "edit");
    m_memory->saveMemoryVO(*vo);
    // The hook is removed before the checks, so later writes are not recorded.
    win::SafeFile::setStepHook({});
    EXPECT_TRUE(synced.contains("Budget.xls")) << synced.join(", ").toStdString();
    EXPECT_EQ(decrypted(libFile("\\Budget.xls")), "edit");
}

TEST_F(WorkingCopiesTest, RecordKeepsItsLibraryAsItWasReadWhenAnotherProgramMovesIt)
{
    addLib("secret", true);
    putEncrypted("\\Plan.xls", "as stored");
    addLib("other", false);
    // Saved so that the configuration on disk holds both libraries, with "other" current.
    m_config->saveConfigVO(m_vo);
    const auto secret = m_vo->libList().first();
    const QString stored = secret->rootFolder() + "/Plan.xls";
    ASSERT_TRUE(QFileInfo::exists(stored));

    // Registered from "secret" by naming it, while "other" is the configuration's current library.
    const auto vo = m_memory->newMemoryVO(secret, "\\Plan.xls");
    ASSERT_TRUE(vo);
    EXPECT_TRUE(m_memory->existRealName(*secret, "\\Plan.xls"));
    // Lookups without a library go to "other", which has no such record.
    EXPECT_FALSE(m_memory->existRealName("\\Plan.xls"));

    // Another program points "secret" at a new root: a reload of the configuration changes the record in place.
    QDir().mkpath(work() + "moved");
    // The library object shared with the record changes in place.
    secret->setRootFolder(work() + "moved");

    writeFile(vo->virtualname, "edited");
    m_memory->saveMemoryVO(*vo);
    // The write-back still goes to the root the record was made with.
    EXPECT_EQ(decrypted(stored), "edited");
    EXPECT_FALSE(QFileInfo::exists(work() + "moved/Plan.xls"));
}

// What a write-back must encipher under follows the launcher: the record another program saved, and a change
// recorded as pending over the library.
TEST_F(WorkingCopiesTest, TheLockOfAWriteBackIsTheLibrarysAsItStandsNow)
{
    // Library 1 is locked with o1; library 2 ("secret", with kLock) is current.
    addLib("other", true, false, "o1");
    addLib("secret", true);
    // Snapshot of library 2 as the record read it.
    const auto asRead = lib()->clone();
    m_config->saveConfigVO(m_vo);
    TConfigBO& launcher = *m_config; // saves as the launcher does
    // Saves a clone of the configuration with library 2's lock and encryption flag changed, as the
    // launcher would.
    const auto relock = [&](const QString& password, bool encrypted) {
        auto changed = launcher.getConfigVO()->clone();
        changed->libList()[1]->setOpenPassword(password);
        changed->libList()[1]->setIsEncrypted(encrypted);
        launcher.saveConfigVO(changed);
    };
    // Records a pending change for library number 2 under the given name and a root derived from
    // that name.
    const auto pending = [&](const QString& name, const QString& from, const QString& to) {
        PendingLockChange change;
        change.libNumber = 2;
        change.name = name;
        change.rootFolder = work() + name;
        change.oldPassword = from;
        change.newPassword = to;
        PLockChange::write(launcher, change);
    };
    // With nothing changed, the current lock is the one read.
    EXPECT_EQ(PLockChange::currentLock(*m_config, *asRead), (LibraryLock{true, kLock}));

    relock("n2", true);
    // A saved relock is picked up.
    EXPECT_EQ(PLockChange::currentLock(*m_config, *asRead), (LibraryLock{true, "n2"}));

    struct Case
    {
        const char* library;
        const char* from;
        const char* to;
        LibraryLock lock;
    };
    for (const Case& c : {Case{"secret", "n2", "n3", {true, "n3"}},   // a re-key under way
                          Case{"secret", "n2", "", {true, "n2"}},     // unlocking: the walk unlocks it later
                          Case{"other", "o1", "o2", {true, "n2"}}}) { // another library's change
        pending(c.library, c.from, c.to);
        EXPECT_EQ(PLockChange::currentLock(*m_config, *asRead), c.lock) << c.library << " " << c.to;
    }
    QFile::remove(PLockChange::recordPath(launcher));
    relock("", false);
    // With no change pending and the library saved as plain, the lock is off.
    EXPECT_EQ(PLockChange::currentLock(*m_config, *asRead), (LibraryLock{false, ""}));

    // A library the list no longer holds keeps the lock it was read with.
    auto gone = asRead->clone();
    gone->setRootFolder(work() + "elsewhere");
    // A root the list no longer holds matches no library, so the lock as read stands.
    EXPECT_EQ(PLockChange::currentLock(*m_config, *gone), (LibraryLock{true, kLock}));

    // A record that cannot be read is not guessed around.
    writeFile(PLockChange::recordPath(launcher), "not a record");
    // An unreadable record throws kErrPathFileAccess rather than falling back.
    EXPECT_WIN_ERROR(PLockChange::currentLock(*m_config, *asRead), win::kErrPathFileAccess);
}

// Two registries (two hosts) on one document: the one that saves on an earlier copy never replaces the other's
// saved edit. Its edit goes to the recovery folder as a conflicting edit of that document; a change of the
// document's lock alone is no edit, and the write-back then carries the lock as it stands.
TEST_F(WorkingCopiesTest, AStaleCopyNeverReplacesAColleaguesSavedEdit)
{
    for (const VirtualKind& kind : kVirtualKinds) {
        SCOPED_TRACE(kind.name);
        kind.ftp ? addFtpLib(kind.name, kind.encrypted) : addLib(kind.name, kind.encrypted);
        // Saved so the second registry reads the same libraries.
        m_config->saveConfigVO(m_vo);
        const QString key = "\\Docs\\Dup.doc";
        const auto library = [&] { return kind.encrypted ? decrypted(libFile(key)) : readFile(libFile(key)); };
        kind.encrypted ? putEncrypted(key, "v1") : writeFile(libFile(key), "v1");
        TCryptBO colleaguesCrypt;
        // A second registry with its own TCryptBO over the same configuration, standing for a
        // second host.
        TMemoryBO colleague(*m_config, colleaguesCrypt);
        const auto mine = m_memory->newMemoryVO(key);
        const auto theirs = colleague.newMemoryVO(key);
        ASSERT_TRUE(mine && theirs);

        writeFile(theirs->virtualname, "their edit");
        // An empty result means the edit was written with no conflict.
        EXPECT_EQ(colleague.saveMemoryVO(*theirs), "");
        writeFile(mine->virtualname, "my edit");
        // Mine was copied before their save, so the edit is put aside and its recovery path
        // returned.
        const QString kept = m_memory->saveMemoryVO(*mine);
        EXPECT_EQ(library(), "their edit");
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_TRUE(kept.startsWith(work() + "data/recovery/")) << kept.toStdString();
        const QString name = QFileInfo(kept).fileName();
        EXPECT_TRUE(name.startsWith("Dup (conflicting edit, library " + QString(kind.name) + ", ")) << name.toStdString();
        EXPECT_TRUE(name.endsWith(").doc")) << name.toStdString();
        EXPECT_EQ(kind.encrypted ? decrypted(kept) : readFile(kept), "my edit");
        EXPECT_FALSE(mine->writeBackFailed); // the edit is safe where it was put
        // conflictText names the document and where its edit was put.
        const QString told = TMemoryBO::conflictText(*mine, kept);
        EXPECT_TRUE(told.contains("Dup.doc") && told.contains(kept)) << told.toStdString();
        // Saved again on the same stale copy: kept aside again, never written over the colleague's.
        writeFile(mine->virtualname, "my second edit");
        // A second save on the same stale copy goes to a different recovery file.
        const QString again = m_memory->saveMemoryVO(*mine);
        EXPECT_NE(again, kept);
        EXPECT_FALSE(again.isEmpty());
        EXPECT_EQ(library(), "their edit");

        // The colleague's copy agrees with the library: its saves go on.
        writeFile(theirs->virtualname, "their second edit");
        // Their copy agrees with the library, so their saves go on.
        EXPECT_EQ(colleague.saveMemoryVO(*theirs), "");
        EXPECT_EQ(library(), "their second edit");
        if (kind.encrypted) {
            // The launcher changes the lock meanwhile (the trailer alone), then records a change as pending.
            m_crypt.ChangeCryptPassword(libFile(key), kLock, "n2");
            auto changed = m_config->getConfigVO()->clone();
            changed->libList().last()->setOpenPassword("n2");
            m_config->saveConfigVO(changed);
            writeFile(theirs->virtualname, "after the lock change");
            // A lock change alone is no conflict, and the write-back carries n2.
            EXPECT_EQ(colleague.saveMemoryVO(*theirs), "");
            TCryptVO trailer;
            EXPECT_EQ(decrypted(libFile(key), &trailer), "after the lock change");
            EXPECT_EQ(trailer.openPassword, "n2");

            PendingLockChange pending;
            // The pending change refers to the library just added, the last in the list.
            pending.libNumber = static_cast<qint16>(m_config->getConfigVO()->libList().size());
            pending.name = kind.name;
            pending.isFtp = kind.ftp;
            pending.rootFolder = lib()->rootFolder();
            pending.ftpServer = lib()->ftpServer();
            pending.oldPassword = "n2";
            pending.newPassword = "n3";
            PLockChange::write(*m_config, pending);
            writeFile(theirs->virtualname, "while the change is pending");
            EXPECT_EQ(colleague.saveMemoryVO(*theirs), "");
            EXPECT_EQ(decrypted(libFile(key), &trailer), "while the change is pending");
            // While the change is pending, the write-back enciphers under the change's new lock
            // n3.
            EXPECT_EQ(trailer.openPassword, "n3");
            EXPECT_EQ(trailer.decryptPassword, "n3");
            // The record is removed so that the next kind starts with no change pending.
            QFile::remove(PLockChange::recordPath(*m_config));
        }
        colleague.removeVirtualFiles(nullptr);
        m_memory->removeVirtualFiles(nullptr);
    }
}
