#include "TMemoryBO.h"

#include "CFtp.h"
#include "ContentDigest.h"
#include "PLockChange.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "TLibraryLocalBO.h"
#include "modFile.h"
#include "Logging.h"
#include "win/Swallowed.h"
#include "modString.h"
#include "win/RegularFile.h"
#include "win/SafeFile.h"
#include "win/TempFolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// The length field behind an encrypted document's trailer.
constexpr qint64 kLengthField = 16;
// Names are drawn from 26^8 or more; running out of tries means the folder is not usable, not bad luck.
constexpr int kMaxDraws = 1000;

[[noreturn]] void accessError(const QString& path, const QString& reason)
{
    throw win::pathFileAccessError(path, reason);
}

[[noreturn]] void duplicateKey(const QString& key)
{
    throw win::Error(TMemoryBO::kErrDuplicateKey,
                     QStringLiteral("This key is already associated with an element of this collection: %1").arg(win::shownName(key)));
}

// Runs its action when the scope ends, unless dismissed.
class Cleanup
{
public:
    Cleanup() = default;
    explicit Cleanup(std::function<void()> action) : m_action(std::move(action)) {}
    ~Cleanup()
    {
        if (m_action)
            m_action();
    }
    Cleanup(const Cleanup&) = delete;
    Cleanup& operator=(const Cleanup&) = delete;
    void set(std::function<void()> action) { m_action = std::move(action); }
    void dismiss() { m_action = nullptr; }

private:
    std::function<void()> m_action;
};

constexpr auto kCopiesPrefix = "copies-";
constexpr auto kOwnerFile = ".owner";
constexpr auto kMarks = ".marks/";
// Beside the marks: for each working copy of a local library, the library file it stands for, so that a lock
// change in another process can tell that the file is open through it.
constexpr auto kHeld = ".held/";

// The name under which a folder's marks and held-file records keep what they say of a copy in that folder.
QString copyRecordName(const QString& folder, const QString& copy)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(copy.mid(folder.size()).toUtf8(), QCryptographicHash::Sha1).toHex());
}

// This process's working-copy folder: "copies-<pid>-<letters>/" in the private temporary folder with the file
// ".owner" in it, locked (flock) from its making until the process ends. The lock is never given back, so it
// ends with the process (also with a kill -9), which is how a later process tells that the copies were left
// behind. Made again when it has gone (another temporary folder, a cleaned disk); "" when it cannot be made, or
// when make is false and there is none: it is made for the first working copy, not at start.
QString processCopiesFolder(bool make = true)
{
    static QString folder;
    static int lock = -1;
    const QString base = win::privateTempFolder();
    if (base.isEmpty())
        return {};
    if (!folder.isEmpty() && folder.startsWith(base) && QFileInfo(folder + QLatin1String(kOwnerFile)).exists())
        return folder;
    if (!make)
        return {};
    if (lock >= 0)
        ::close(lock);
    lock = -1;
    folder.clear();
    for (int i = 0; i < kMaxDraws; ++i) {
        const QString path = base + QLatin1String(kCopiesPrefix) + QString::number(::getpid()) + u'-' +
                             modString::RandomLetters(6) + u'/';
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        const int fd = ::open(QFile::encodeName(path + QLatin1String(kOwnerFile)).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Another process's sweep may take a folder between its making and its lock: a new name is drawn then.
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lock = fd;
            folder = path;
            return folder;
        }
        if (fd >= 0)
            ::close(fd);
        ::rmdir(native.constData());
    }
    return {};
}

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw win::pathFileAccessError(path, file.errorString());
    return file.read(1 << 20);
}

// A plain name of a folder entry: not empty, no separator, not "." or "..".
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(QChar(0));
}

// Streams a file into a target that is replaced whole (its permissions kept); synced unless it is a working copy
// that the library still holds durably.
void copyWhole(const QString& source, const QString& target, bool synced = true)
{
    QFile in(source);
    QString reason;
    if (!win::openRegularFile(in, QIODevice::ReadOnly | QIODevice::Unbuffered, &reason)) {
        if (errno == ENOENT)
            throw win::Error(win::kErrFileNotFound, QStringLiteral("File not found: %1").arg(win::shownName(source)));
        accessError(source, reason);
    }
    win::SafeFile out(target);
    out.setSynced(synced);
    if (!out.open())
        accessError(target, out.errorString());
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(block.data(), block.size());
        if (got < 0)
            accessError(source, in.errorString());
        if (got == 0)
            break;
        if (!out.write(block.constData(), got))
            accessError(target, out.errorString());
    }
    if (!out.commit())
        accessError(target, out.errorString());
}

// Whether two files hold the same bytes.
bool sameContent(const QString& a, const QString& b)
{
    QFile first(a), second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    QByteArray x(1 << 16, Qt::Uninitialized), y(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = first.read(x.data(), x.size());
        if (got <= 0)
            return got == 0 && second.atEnd();
        if (second.read(y.data(), got) != got || std::memcmp(x.constData(), y.constData(), size_t(got)) != 0)
            return false;
    }
}

// The core's FTP client, one per transfer; released without a disconnect (its handles close with it).
class CFtpTransfer : public IFtpTransfer
{
public:
    // Uploads are recorded in the data folder, so that what a killed one left is settled later.
    explicit CFtpTransfer(const QString& dataFolder) { m_ftp.recordUploadsIn(dataFolder); }
    bool connect(const QString& ftpServer, const QString& ftpUser, const QString& ftppass, const QString& root) override
    {
        return m_ftp.connect(ftpServer, ftpUser, ftppass, root);
    }
    void downloadFile(const QString& localFileName, const QString& remoteFileName) override
    {
        m_ftp.downloadFile(localFileName, remoteFileName);
    }
    bool UploadSharedFile(const QString& localFileName, const QString& remoteFileName) override
    {
        return m_ftp.UploadSharedFile(localFileName, remoteFileName);
    }
    std::optional<FtpFileStamp> fileStamp(const QString& remoteFileName) override
    {
        FtpFileStamp stamp;
        if (!m_ftp.FileStamp(remoteFileName, stamp.size, stamp.modified))
            return std::nullopt;
        return stamp;
    }

private:
    CFtp m_ftp;
};

// Hands the blocks of the enciphered bodies the crypt service reads or writes to a fingerprint, for one scope.
class DigestTap
{
public:
    explicit DigestTap(TCryptBO& crypt) : m_crypt(crypt)
    {
        m_crypt.setBodyTap([this](const char* data, qint64 size) { m_digest.add(data, size); });
    }
    ~DigestTap() { m_crypt.setBodyTap({}); }
    DigestTap(const DigestTap&) = delete;
    DigestTap& operator=(const DigestTap&) = delete;
    QByteArray result() const { return m_digest.result(); }

private:
    TCryptBO& m_crypt;
    ContentDigest m_digest;
};

TLibraryStamp localStamp(const QString& path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, quint64(st.st_ino)};
}

// A listing without a time tells nothing about a change: the stamp stays unknown.
TLibraryStamp ftpStamp(IFtpTransfer& ftp, const QString& realname)
{
    const auto stamp = ftp.fileStamp(realname);
    if (!stamp || !stamp->modified.isValid())
        return {};
    return {true, stamp->size, stamp->modified.toMSecsSinceEpoch(), 0};
}

// A text that can stand in a file name.
QString nameSafe(QString text)
{
    for (QChar& c : text) {
        if (c == u'/' || c == u'\\' || c.unicode() < 32)
            c = u'_';
    }
    return text;
}

bool isPresentation(const QString& realname)
{
    const qsizetype dot = realname.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && realname.mid(dot, 2).toLower() == u".p";
}

} // namespace

TMemoryBO::TMemoryBO(TConfigBO& config, TCryptBO& crypt, FtpTransferFactory ftp)
    : m_config(config), m_crypt(crypt), m_ftp(std::move(ftp))
{
}

bool TMemoryBO::isLibFile(const QString& path)
{
    return existVirtualName(path);
}

bool TMemoryBO::isVirtualFile(const QString& path)
{
    try {
        const auto vo = getVOByVirtualName(path);
        return vo && (vo->iscrypted || vo->isFtp);
    } catch (...) {
        win::logSwallowed(lcCore(), "TMemoryBO::isVirtualFile", "a name that cannot be looked up is no working copy");
        return false;
    }
}

std::shared_ptr<TMemoryVO> TMemoryBO::addMemoryVO(const QString& realname)
{
    return addMemoryVO(m_config.curLib(), realname);
}

std::shared_ptr<TMemoryVO> TMemoryBO::addMemoryVO(const std::shared_ptr<TConfigLibVO>& lib, const QString& realname)
{
    if (m_byRealName.contains(realKey(*lib, realname)))
        duplicateKey(realname);
    const auto vo = fillRecord(lib, realname, lib->isEncrypted());
    Cleanup reserved;
    if (vo->iscrypted || vo->isFtp)
        reserved.set([this, path = vo->virtualname] { removeWorkingCopy(path); });
    if (lib->isEncrypted())
        vo->cryptvo = newTrailer(*lib);
    registerRecord(vo);
    reserved.dismiss();
    return vo;
}

std::shared_ptr<TMemoryVO> TMemoryBO::newMemoryVO(const QString& realname, Refusal* why)
{
    return newMemoryVO(m_config.curLib(), realname, why);
}

std::shared_ptr<TMemoryVO> TMemoryBO::newMemoryVO(const std::shared_ptr<TConfigLibVO>& lib, const QString& realname,
                                                  Refusal* why)
{
    if (why)
        *why = Refusal::None;
    const auto refuse = [why](Refusal reason) {
        if (why)
            *why = reason;
        return std::shared_ptr<TMemoryVO>();
    };

    if (m_byRealName.contains(realKey(*lib, realname)))
        duplicateKey(realname);
    // A change of the lock that has not reached every document yet: each carries one of its two passwords.
    const std::optional<PendingLockChange> pending = PLockChange::pendingForOpening(m_config, *lib);
    const auto opens = [&lib, &pending](const TCryptVO& trailer) {
        return trailer.islibrary && ((lib->isEncrypted() && trailer.openPassword == lib->openPassword()) ||
                                     (pending && pending->carries(trailer.openPassword)));
    };
    // A library recorded as plain may hold documents in the encrypted form (one being locked, one copied in):
    // those are never opened in place, where the host would take the ciphertext for the document.
    bool crypted = lib->isEncrypted();
    if (!crypted && !lib->isFtp())
        crypted = m_crypt.checkCrypted(libraryFile(*lib, realname));
    const auto vo = fillRecord(lib, realname, crypted);
    // Until the record is registered, nothing of it may stay behind in the temporary folder.
    Cleanup reserved;
    if (vo->iscrypted || vo->isFtp)
        reserved.set([this, path = vo->virtualname] { removeWorkingCopy(path); });

    QString source;
    Cleanup download;
    if (lib->isFtp()) {
        auto ftp = makeFtp();
        // An unreachable server must not leave an empty working copy registered: the user would edit nothing
        // and could write that back over the document.
        if (!ftp->connect(lib->ftpServer(), lib->ftpUser(), lib->ftpPassword(), lib->rootFolder()))
            return refuse(Refusal::FtpUnreachable);
        // The download goes to a name of its own that does not exist yet, so that its arrival is the sign
        // that the transfer worked.
        const QString copy = GetTempCopyFile();
        download.set([copy] { QFile::remove(copy); });
        QFile::remove(copy);
        // Taken before the transfer: a change while it runs shows at the next open.
        vo->fetched = ftpStamp(*ftp, realname);
        ftp->downloadFile(copy, realname);
        ftp.reset();
        if (!modFile::LocalFileExists(copy))
            return refuse(Refusal::NotDownloaded);
        if (!crypted && m_crypt.checkCrypted(copy))
            vo->iscrypted = crypted = true;
        if (crypted) {
            source = copy;
        } else {
            vo->fetchedDigest = ContentDigest::ofFile(copy);
            const QByteArray from = QFile::encodeName(copy);
            const QByteArray to = QFile::encodeName(vo->virtualname);
            if (::rename(from.constData(), to.constData()) != 0)
                accessError(vo->virtualname, QString::fromLocal8Bit(std::strerror(errno)));
            QFile::setPermissions(vo->virtualname, kOwnerOnly);
        }
    } else {
        source = libraryFile(*lib, realname);
        vo->fetched = localStamp(source);
        // Office opens a plain library's document where it stands, and would wait on a FIFO for good.
        if (!lib->isEncrypted())
            if (struct stat st {}; ::stat(QFile::encodeName(source).constData(), &st) == 0 && !S_ISREG(st.st_mode))
                accessError(source, QStringLiteral("it is not a regular file"));
    }

    if (crypted) {
        std::shared_ptr<TCryptVO> trailer;
        if (m_crypt.checkCrypted(source, trailer)) {
            if (!opens(*trailer))
                return refuse(lib->isEncrypted() ? Refusal::OtherLibrary : Refusal::LockedAway);
            vo->cryptvo = trailer;
            // The library keeps the document durably: its working copy need not reach the disk first.
            const DigestTap tap(m_crypt);
            m_crypt.DecryptFile(source, vo->virtualname, trailer, TCryptBO::Target::Copy);
            vo->fetchedDigest = tap.result();
        } else {
            // A plain file placed into the library by other means opens as it is; its first write-back
            // encrypts it.
            vo->fetchedDigest = ContentDigest::ofFile(source);
            copyWhole(source, vo->virtualname, false);
        }
    }

    registerRecord(vo);
    reserved.dismiss();
    return vo;
}

std::shared_ptr<TMemoryVO> TMemoryBO::currentMemoryVO(const std::shared_ptr<TMemoryVO>& vo, Refusal* why,
                                                      QString* keptAs)
{
    if (why)
        *why = Refusal::None;
    // A plain local document's working copy is the library's file itself, as long as it is plain: one that was
    // locked since is opened anew, through a working copy.
    if (!vo->iscrypted && !vo->isFtp) {
        if (!vo->libvo || !m_crypt.checkCrypted(vo->virtualname))
            return vo;
        const auto lib = vo->libvo;
        const QString realname = vo->realname;
        removeMemoryVO(*vo);
        return newMemoryVO(lib, realname, why);
    }
    TLibraryStamp now;
    if (vo->libvo) {
        if (vo->isFtp) {
            const TConfigLibVO& lib = *vo->libvo;
            auto ftp = makeFtp();
            if (!ftp->connect(lib.ftpServer(), lib.ftpUser(), lib.ftpPassword(), lib.rootFolder())) {
                if (why)
                    *why = Refusal::FtpUnreachable;
                return {};
            }
            now = libraryStamp(*vo, ftp.get());
        } else {
            now = libraryStamp(*vo, nullptr);
        }
    }
    if (now.known && now == vo->fetched && QFileInfo::exists(vo->virtualname))
        return vo;

    // The library's document changed (or cannot be compared): the copy is fetched anew, after its own edits, if
    // it holds any the library never received, are put where nothing overwrites them.
    const auto lib = vo->libvo;
    const QString realname = vo->realname;
    if (vo->writeBackFailed) {
        const QString kept = keepAside(*vo);
        if (keptAs)
            *keptAs = kept;
    } else {
        removeMemoryVO(*vo);
    }
    if (!lib)
        return {};
    // Fetched from the record's own library, whichever is current now.
    return newMemoryVO(lib, realname, why);
}

TLibraryStamp TMemoryBO::libraryStamp(const TMemoryVO& vo, IFtpTransfer* connected)
{
    if (vo.isFtp)
        return connected ? ftpStamp(*connected, vo.realname) : TLibraryStamp{};
    return vo.libvo ? localStamp(libraryFile(*vo.libvo, vo.realname)) : TLibraryStamp{};
}

QString TMemoryBO::keepAside(const TMemoryVO& vo)
{
    QString kept;
    if (QFileInfo::exists(vo.virtualname))
        kept = keepFile(vo.virtualname, vo.realname, vo.libvo ? vo.libvo->name() : QString(),
                        vo.iscrypted ? vo.cryptvo.get() : nullptr);
    const QString virt = vo.virtualname.toLower();
    if (m_byVirtualName.value(virt).get() == &vo) {
        m_byVirtualName.remove(virt);
        if (vo.libvo)
            m_byRealName.remove(realKey(*vo.libvo, vo.realname));
    }
    removeWorkingCopy(vo.virtualname);
    return kept;
}

QString TMemoryBO::keepFile(const QString& copy, const QString& realname, const QString& library,
                            const TCryptVO* trailer, bool conflicting)
{
    const QString folder = recoveryFolder();
    const QString name = modFile::GetFileNameOfPath(realname);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = nameSafe(dot > 0 ? name.left(dot) : name);
    const QString extension = nameSafe(dot > 0 ? name.mid(dot) : QString());
    const QString what = (conflicting ? u" (conflicting edit, library %1, %2"_s : u" (edits not in library %1, %2"_s)
                             .arg(nameSafe(library),
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")));
    QString kept;
    QFile reserved;
    for (int n = 1; kept.isEmpty(); ++n) {
        if (n > kMaxDraws)
            accessError(folder, QStringLiteral("no free file name"));
        const QString path = folder + base + what + (n > 1 ? QStringLiteral(" %1)").arg(n) : u")"_s) + extension;
        if (win::createFileExclusive(reserved, path))
            kept = path;
        else if (!QFileInfo::exists(path))
            accessError(path, reserved.errorString());
    }
    reserved.close();
    Cleanup unfinished([kept] { QFile::remove(kept); });
    // An encrypted library's edits stay encrypted as its documents are: the file can go back into the library.
    if (trailer && !m_crypt.checkCrypted(copy))
        m_crypt.EncryptFile(copy, kept, *trailer);
    if (QFileInfo(kept).size() == 0)
        copyWhole(copy, kept);
    unfinished.dismiss();
    return kept;
}

QString TMemoryBO::markOf(const QString& copy)
{
    const QString folder = processCopiesFolder();
    if (folder.isEmpty() || !copy.startsWith(folder))
        return {};
    return folder + QLatin1String(kMarks) + copyRecordName(folder, copy);
}

void TMemoryBO::noteHeld(const TMemoryVO& vo)
{
    const QString folder = processCopiesFolder();
    if (vo.isFtp || !vo.libvo || folder.isEmpty() || !vo.virtualname.startsWith(folder))
        return;
    try {
        const QString held = folder + QLatin1String(kHeld);
        if (::mkdir(QFile::encodeName(held).constData(), 0700) != 0 && errno != EEXIST)
            accessError(held, QString::fromLocal8Bit(std::strerror(errno)));
        const QString record = held + copyRecordName(folder, vo.virtualname);
        // A hint for as long as this process lives: not worth a flush to the disk on every open.
        win::SafeFile out(record);
        out.setSynced(false);
        if (!out.open() || !out.write(QFileInfo(libraryFile(*vo.libvo, vo.realname)).absoluteFilePath().toUtf8()) ||
            !out.commit())
            accessError(record, out.errorString());
    } catch (...) {
        win::logSwallowed(lcCore(), "TMemoryBO::noteHeld", "a lock change cannot see that the document is open here");
    }
}

QString TMemoryBO::libraryFileHeldBy(const QString& openFile)
{
    try {
        const QString base = win::privateTempFolder();
        if (base.isEmpty() || !openFile.startsWith(base + QLatin1String(kCopiesPrefix)))
            return {};
        const qsizetype slash = openFile.indexOf(u'/', base.size());
        if (slash < 0)
            return {};
        const QString folder = openFile.left(slash + 1);
        const QString record = folder + QLatin1String(kHeld) + copyRecordName(folder, openFile);
        if (!QFileInfo(record).isFile())
            return {};
        return QString::fromUtf8(readSmallFile(record));
    } catch (...) {
        win::logSwallowed(lcCore(), "TMemoryBO::libraryFileHeldBy", "a record that cannot be read names nothing");
        return {};
    }
}

void TMemoryBO::markPending(const TMemoryVO& vo)
{
    const QString mark = markOf(vo.virtualname);
    if (mark.isEmpty())
        return;
    const QString marks = QFileInfo(mark).path();
    if (::mkdir(QFile::encodeName(marks).constData(), 0700) != 0 && errno != EEXIST)
        accessError(marks, QString::fromLocal8Bit(std::strerror(errno)));
    QJsonObject record{{QStringLiteral("copy"), vo.virtualname.mid(processCopiesFolder().size())},
                       {QStringLiteral("key"), vo.realname},
                       {QStringLiteral("library"), vo.libvo ? vo.libvo->name() : QString()}};
    // Where the library lies, for a later process to look whether it holds the copy's content after all (its
    // account's password comes from the configuration then).
    if (vo.libvo) {
        record.insert(QStringLiteral("ftp"), vo.libvo->isFtp());
        record.insert(QStringLiteral("root"), vo.libvo->rootFolder());
        record.insert(QStringLiteral("server"), vo.libvo->ftpServer());
        record.insert(QStringLiteral("user"), vo.libvo->ftpUser());
    }
    // The trailer as the library holds it, enciphered: a later process encrypts the kept copy with it.
    if (vo.iscrypted && vo.cryptvo)
        record.insert(QStringLiteral("trailer"), QString::fromLatin1(m_crypt.trailerBytes(*vo.cryptvo).toHex()));
    QString error;
    if (!win::SafeFile::writeWhole(mark, QJsonDocument(record).toJson(QJsonDocument::Compact), &error))
        accessError(mark, error);
}

QList<TMemoryBO::KeptCopy> TMemoryBO::removeOrphanedCopies()
{
    QList<KeptCopy> kept;
    try {
        const QString base = win::privateTempFolder();
        const QString own = processCopiesFolder(false);
        if (base.isEmpty())
            return kept;
        const QStringList folders = QDir(base).entryList({QLatin1String(kCopiesPrefix) + u'*'},
                                                         QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QString& name : folders) {
            const QString folder = base + name + u'/';
            if (folder == own)
                continue;
            try {
                sweepFolder(folder, kept);
            } catch (...) {
                win::logSwallowed(lcCore(), "TMemoryBO::removeOrphanedCopies",
                                  "a folder that cannot be cleared now stays whole for the next connection");
            }
        }
    } catch (...) {
        win::logSwallowed(lcCore(), "TMemoryBO::removeOrphanedCopies", "left copies wait for the next connection");
    }
    return kept;
}

void TMemoryBO::sweepFolder(const QString& folder, QList<KeptCopy>& kept)
{
    const int fd = ::open(QFile::encodeName(folder + QLatin1String(kOwnerFile)).constData(),
                          O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // Being made this moment, or left empty by a process that died making it: only an empty one goes.
        ::rmdir(QFile::encodeName(folder).constData());
        return;
    }
    const Cleanup closeLock([fd] { ::close(fd); });
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return; // its process lives
    // The edits that never reached their library are kept first; a mark that cannot be read keeps the folder.
    const QDir marks(folder + QLatin1String(kMarks));
    for (const QString& name : marks.entryList(QDir::Files | QDir::Hidden)) {
        const QString mark = marks.filePath(name);
        QJsonParseError parsed{};
        const QJsonObject record = QJsonDocument::fromJson(readSmallFile(mark), &parsed).object();
        const QString copy = QDir::cleanPath(folder + record.value(QStringLiteral("copy")).toString());
        if (parsed.error != QJsonParseError::NoError || !copy.startsWith(folder))
            accessError(mark, QStringLiteral("the mark cannot be read"));
        if (QFileInfo(copy).isFile() && !libraryHolds(record, copy, folder)) {
            std::optional<TCryptVO> trailer;
            if (record.contains(QStringLiteral("trailer"))) {
                const QString bytes = folder + QStringLiteral(".trailer");
                if (!win::SafeFile::writeWhole(
                        bytes, QByteArray::fromHex(record.value(QStringLiteral("trailer")).toString().toLatin1())))
                    accessError(bytes, QStringLiteral("cannot be written"));
                trailer.emplace();
                m_crypt.checkCrypted(bytes, &*trailer);
                if (trailer->cfgsize <= 0)
                    trailer.reset();
            }
            const QString key = record.value(QStringLiteral("key")).toString();
            const QString library = record.value(QStringLiteral("library")).toString();
            kept << KeptCopy{key, library, keepFile(copy, key, library, trailer ? &*trailer : nullptr)};
        }
        QFile::remove(copy);
        QFile::remove(mark);
    }
    QDir(folder).removeRecursively();
}

bool TMemoryBO::libraryHolds(const QJsonObject& record, const QString& copy, const QString& folder)
{
    if (!record.contains(QStringLiteral("root")))
        return false; // a mark that does not say where its library lies
    try {
        TConfigLibVO where;
        where.setName(record.value(QStringLiteral("library")).toString());
        where.setIsFtp(record.value(QStringLiteral("ftp")).toBool());
        where.setRootFolder(record.value(QStringLiteral("root")).toString());
        where.setFtpServer(record.value(QStringLiteral("server")).toString());
        where.setFtpUser(record.value(QStringLiteral("user")).toString());
        std::shared_ptr<TConfigLibVO> lib;
        for (const auto& candidate : m_config.getConfigVO()->libList()) {
            if (candidate && candidate->isFtp() == where.isFtp() && candidate->rootFolder() == where.rootFolder() &&
                (!where.isFtp() ||
                 (candidate->ftpServer() == where.ftpServer() && candidate->ftpUser() == where.ftpUser())))
                lib = candidate;
        }
        const QString key = record.value(QStringLiteral("key")).toString();
        QString file;
        if (where.isFtp()) {
            if (!lib)
                return false;
            auto ftp = makeFtp();
            if (!ftp->connect(lib->ftpServer(), lib->ftpUser(), lib->ftpPassword(), lib->rootFolder()))
                return false;
            file = folder + QStringLiteral(".library");
            QFile::remove(file);
            ftp->downloadFile(file, key);
        } else {
            file = libraryFile(lib ? *lib : where, key);
        }
        if (!QFileInfo(file).isFile())
            return false;
        QString plain = file;
        std::shared_ptr<TCryptVO> trailer;
        if (m_crypt.checkCrypted(file, trailer)) {
            plain = folder + QStringLiteral(".plain");
            m_crypt.DecryptFile(file, plain, trailer, TCryptBO::Target::Copy);
        }
        return sameContent(plain, copy);
    } catch (...) {
        win::logSwallowed(lcCore(), "TMemoryBO::libraryHolds", "a copy that cannot be compared is kept");
        return false;
    }
}

QString TMemoryBO::recoveryFolder()
{
    const QString folder =
        m_config.GetDataFolder(m_config.getConfigVO()->productName()) + QStringLiteral("recovery/");
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        accessError(folder, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st{};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        accessError(folder, QStringLiteral("not a folder of this user's own"));
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        accessError(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return folder;
}

void TMemoryBO::removeMemoryVO(const TMemoryVO& vo)
{
    const QString virt = vo.virtualname.toLower();
    const auto registered = m_byVirtualName.value(virt);
    if (!registered || registered.get() != &vo)
        return;
    m_byVirtualName.remove(virt);
    if (vo.libvo)
        m_byRealName.remove(realKey(*vo.libvo, vo.realname));
    if (vo.iscrypted || vo.isFtp)
        removeWorkingCopy(vo.virtualname);
}

QString TMemoryBO::saveMemoryVO(TMemoryVO& vo)
{
    if (vo.isReadOnly || (!vo.iscrypted && !vo.isFtp))
        return {};
    // Marked from the start (the document handlers mark it before the host writes the copy already): a
    // shutdown that comes while an upload lets the message loop run keeps the copy, and so does a later process
    // when this one is killed meanwhile.
    markUnsent(vo);
    const QString conflict = writeBack(vo);
    vo.writeBackFailed = false;
    if (const QString mark = markOf(vo.virtualname); !mark.isEmpty())
        QFile::remove(mark);
    return conflict;
}

void TMemoryBO::markUnsent(TMemoryVO& vo)
{
    if (vo.isReadOnly || (!vo.iscrypted && !vo.isFtp))
        return;
    vo.writeBackFailed = true;
    try {
        markPending(vo);
    } catch (...) {
        win::logSwallowed(lcCore(), "TMemoryBO::markUnsent", "the copy is kept by this process all the same");
    }
}

QString TMemoryBO::conflictText(const TMemoryVO& vo, const QString& keptAs)
{
    return QStringLiteral("%1 was changed in the library \"%2\" since it was opened here, so this edit was not "
                          "written over that change. The edit is kept in %3.")
        .arg(vo.getCaption(), vo.libvo ? vo.libvo->name() : QString(), QDir::toNativeSeparators(keptAs));
}

QString TMemoryBO::writeBack(TMemoryVO& vo)
{
    const auto fail = [&vo](const QString& reason) {
        throw win::Error(kErrWriteBack, QStringLiteral("%1 could not be written back into the library \"%2\": %3. "
                                                       "The working copy %4 keeps the changes.")
                                            .arg(vo.realname, vo.libvo ? vo.libvo->name() : QString(), reason,
                                                 QDir::toNativeSeparators(vo.virtualname)));
    };
    if (!vo.libvo)
        fail(QStringLiteral("the document has no library"));
    const TConfigLibVO& lib = *vo.libvo;

    // The lock the library has now: a lock change since the copy was made must not be undone by it.
    LibraryLock lock;
    try {
        lock = PLockChange::currentLock(m_config, lib);
    } catch (...) {
        fail(QStringLiteral("its lock cannot be read (%1)").arg(win::currentErrorDescription()));
    }
    if (vo.iscrypted && !lock.encrypted)
        fail(QStringLiteral("the library is no longer encrypted, and this copy can only go back encrypted"));
    std::shared_ptr<TCryptVO> trailer;
    if (lock.encrypted) {
        trailer = std::make_shared<TCryptVO>(vo.cryptvo ? *vo.cryptvo : *newTrailer(lib));
        trailer->islibrary = true;
        trailer->openPassword = lock.password;
        trailer->decryptPassword = lock.password;
        if (m_crypt.checkCrypted(vo.virtualname))
            fail(QStringLiteral("the working copy is already in the library's encrypted form"));
    }

    std::unique_ptr<IFtpTransfer> ftp;
    if (vo.isFtp) {
        ftp = makeFtp();
        if (!ftp->connect(lib.ftpServer(), lib.ftpUser(), lib.ftpPassword(), lib.rootFolder()))
            fail(QStringLiteral("the FTP server %1 could not be reached").arg(lib.ftpServer()));
    }
    if (libraryChanged(vo, ftp.get()))
        return keepFile(vo.virtualname, vo.realname, lib.name(), trailer.get(), true);

    QString upload = vo.virtualname;
    QByteArray digest;
    Cleanup copy;
    if (trailer) {
        QString target;
        if (vo.isFtp) {
            target = GetTempCopyFile();
            copy.set([target] { QFile::remove(target); });
        } else {
            target = libraryFile(lib, vo.realname);
        }
        {
            const DigestTap tap(m_crypt);
            m_crypt.EncryptFile(vo.virtualname, target, *trailer);
            digest = tap.result();
        }
        vo.cryptvo = trailer;
        vo.iscrypted = true;
        upload = target;
        if (!vo.isFtp) {
            vo.fetched = localStamp(target);
            vo.fetchedDigest = digest;
        }
    } else {
        digest = ContentDigest::ofFile(upload);
    }
    if (vo.isFtp) {
        if (!ftp->UploadSharedFile(upload, vo.realname))
            fail(QStringLiteral("the FTP server %1 did not take the document").arg(lib.ftpServer()));
        vo.fetched = ftpStamp(*ftp, vo.realname);
        vo.fetchedDigest = digest;
    }
    return {};
}

bool TMemoryBO::libraryChanged(TMemoryVO& vo, IFtpTransfer* ftp)
{
    if (vo.fetchedDigest.isEmpty())
        return false; // a new document, or one whose content could not be known
    if (!vo.isFtp) {
        const QString file = libraryFile(*vo.libvo, vo.realname);
        const TLibraryStamp now = localStamp(file);
        if (!now.known || now == vo.fetched)
            return false;
        if (libraryDigest(file) != vo.fetchedDigest)
            return true;
        vo.fetched = now; // its trailer alone changed
        return false;
    }
    // A listing tells the time to the minute at best: only the content itself says whether it changed.
    const QString copy = GetTempCopyFile();
    const Cleanup removeCopy([copy] { QFile::remove(copy); });
    QFile::remove(copy);
    const TLibraryStamp now = ftpStamp(*ftp, vo.realname);
    ftp->downloadFile(copy, vo.realname);
    if (!modFile::LocalFileExists(copy))
        return false;
    if (libraryDigest(copy) != vo.fetchedDigest)
        return true;
    vo.fetched = now;
    return false;
}

QByteArray TMemoryBO::libraryDigest(const QString& file)
{
    TCryptVO trailer;
    if (m_crypt.checkCrypted(file, &trailer))
        return ContentDigest::ofFile(file, QFileInfo(file).size() - trailer.cfgsize - kLengthField);
    return ContentDigest::ofFile(file);
}

void TMemoryBO::removeVirtualFiles(IDocumentHost* host)
{
    // Documents still open after the close (a refused close, a save question answered Cancel) keep their
    // working copies: the host edits them. When the host cannot say what is open, nothing is deleted.
    QSet<QString> stillOpen;
    if (host) {
        QStringList open;
        try {
            open = host->openDocumentNames();
        } catch (...) {
            win::logSwallowed(lcCore(), "TMemoryBO::removeVirtualFiles", "nothing open is closed");
        }
        for (const QString& name : std::as_const(open)) {
            try {
                if (isLibFile(name))
                    host->closeDocument(name);
            } catch (...) {
                win::logSwallowed(lcCore(), "TMemoryBO::removeVirtualFiles", "a document that stays open keeps its copy");
            }
        }
        try {
            for (const QString& name : host->openDocumentNames())
                stillOpen.insert(name.toLower());
        } catch (...) {
            win::logSwallowed(lcCore(), "TMemoryBO::removeVirtualFiles",
                              "the copies left are removed by the next connection");
            return;
        }
    }
    for (const auto& vo : std::as_const(m_byVirtualName)) {
        try {
            // A plain local document's working copy is the library file itself; a failed write-back's copy
            // holds the only copy of the user's changes.
            if ((vo->iscrypted || vo->isFtp) && !vo->writeBackFailed && !stillOpen.contains(vo->virtualname.toLower()))
                removeWorkingCopy(vo->virtualname);
        } catch (...) {
            win::logSwallowed(lcCore(), "TMemoryBO::removeVirtualFiles", "a copy that cannot go stays on disk");
        }
    }
}

bool TMemoryBO::existVirtualName(const QString& virtualname)
{
    return m_byVirtualName.contains(virtualname.toLower());
}

bool TMemoryBO::existRealName(const QString& realname)
{
    return existRealName(*m_config.curLib(), realname);
}

bool TMemoryBO::existRealName(const TConfigLibVO& lib, const QString& realname)
{
    return m_byRealName.contains(realKey(lib, realname));
}

std::shared_ptr<TMemoryVO> TMemoryBO::getVOByVirtualName(const QString& virtualname)
{
    return m_byVirtualName.value(virtualname.toLower());
}

std::shared_ptr<TMemoryVO> TMemoryBO::getVOByRealName(const QString& realname)
{
    return getVOByRealName(*m_config.curLib(), realname);
}

std::shared_ptr<TMemoryVO> TMemoryBO::getVOByRealName(const TConfigLibVO& lib, const QString& realname)
{
    return m_byRealName.value(realKey(lib, realname));
}

QString TMemoryBO::strVirtualPath()
{
    return GetTempFolder();
}

void TMemoryBO::GrantAllRights(TCryptVO& vo)
{
    vo.canCopy = true;
    vo.canFormat = true;
    vo.canPrint = true;
    vo.canSave = true;
    vo.canSaveas = true;
    vo.canUpdate = true;
}

QString TMemoryBO::GetTempWorkFile(const QString& realname)
{
    if (!isPresentation(realname))
        return exclusiveFile([] { return RandomTempName(8); });

    // The host names a presentation's window after its file, so the working copy keeps the file's name.
    const QString name = modFile::GetFileNameOfPath(realname);
    if (!isPlainName(name))
        accessError(realname, QStringLiteral("not a file name"));
    const QString folder = GetTempFolder();
    QFile file;
    if (win::createFileExclusive(file, folder + name))
        return folder + name;
    // Another presentation of that name (or a kept copy of an earlier session) has the name: never touch it,
    // give this one a subfolder of its own.
    for (int i = 0; i < kMaxDraws; ++i) {
        const QString sub = folder + modString::RandomLetters(8);
        if (::mkdir(QFile::encodeName(sub).constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            accessError(sub, QString::fromLocal8Bit(std::strerror(errno)));
        }
        const QString path = sub + QLatin1Char('/') + name;
        if (win::createFileExclusive(file, path))
            return path;
        const QString reason = file.errorString();
        ::rmdir(QFile::encodeName(sub).constData());
        accessError(path, reason);
    }
    accessError(folder, QStringLiteral("no free folder name"));
}

QString TMemoryBO::GetTempCopyFile()
{
    return exclusiveFile([] { return RandomTempName(10); });
}

QString TMemoryBO::RandomTempName(qint16 n)
{
    return modString::RandomLetters(n < 4 ? 8 : n) + QStringLiteral(".tmp");
}

QString TMemoryBO::GetTempFolder()
{
    const QString folder = processCopiesFolder();
    if (folder.isEmpty())
        accessError(QDir::tempPath(), QStringLiteral("no private working-copy folder can be made there"));
    return folder;
}

QString TMemoryBO::exclusiveFile(const std::function<QString()>& draw)
{
    const QString folder = GetTempFolder();
    QFile file;
    for (int i = 0; i < kMaxDraws; ++i) {
        const QString path = folder + draw();
        if (QFileInfo::exists(path))
            continue;
        if (win::createFileExclusive(file, path))
            return path;
        if (!QFileInfo::exists(path))
            accessError(path, file.errorString());
    }
    accessError(folder, QStringLiteral("no free file name"));
}

std::shared_ptr<TMemoryVO> TMemoryBO::fillRecord(const std::shared_ptr<TConfigLibVO>& lib, const QString& realname,
                                                 bool crypted)
{
    auto vo = std::make_shared<TMemoryVO>();
    // The library as it was when the document was read: a record the configuration later changes in place (the
    // launcher moved its root) must not take the write-back elsewhere.
    vo->libvo = lib->clone();
    vo->isReadOnly = lib->isReadOnly();
    vo->iscrypted = crypted;
    vo->isFtp = lib->isFtp();
    vo->realname = realname;
    // A local document's key is checked (no "..", no link on the way) before anything is made for it.
    const QString file = vo->isFtp ? QString() : libraryFile(*lib, realname);
    vo->virtualname = (vo->isFtp || vo->iscrypted) ? GetTempWorkFile(realname) : file;
    return vo;
}

std::shared_ptr<TCryptVO> TMemoryBO::newTrailer(const TConfigLibVO& lib)
{
    auto trailer = std::make_shared<TCryptVO>();
    GrantAllRights(*trailer);
    trailer->islibrary = true;
    trailer->password = modString::RandomLetters(12);
    trailer->openPassword = lib.openPassword();
    trailer->decryptPassword = lib.openPassword();
    return trailer;
}

void TMemoryBO::registerRecord(const std::shared_ptr<TMemoryVO>& vo)
{
    const QString real = realKey(*vo->libvo, vo->realname);
    const QString virt = vo->virtualname.toLower();
    if (m_byRealName.contains(real))
        duplicateKey(vo->realname);
    if (m_byVirtualName.contains(virt))
        duplicateKey(vo->virtualname);
    m_byRealName.insert(real, vo);
    m_byVirtualName.insert(virt, vo);
    if (vo->iscrypted)
        noteHeld(*vo);
}

std::unique_ptr<IFtpTransfer> TMemoryBO::makeFtp()
{
    QString dataFolder;
    if (!m_ftp) {
        try {
            dataFolder = m_config.GetDataFolder(m_config.getConfigVO()->productName());
        } catch (...) {
            win::logSwallowed(lcCore(), "TMemoryBO::makeFtp", "the transfer goes on without its upload record");
        }
    }
    auto ftp = m_ftp ? m_ftp() : std::make_unique<CFtpTransfer>(dataFolder);
    if (!ftp)
        throw win::Error(win::kErrNoFtpClient, QStringLiteral("No FTP client is available"));
    return ftp;
}

void TMemoryBO::removeWorkingCopy(const QString& path)
{
    QFile::remove(path);
    if (const QString mark = markOf(path); !mark.isEmpty()) {
        QFile::remove(mark);
        const QString folder = processCopiesFolder();
        QFile::remove(folder + QLatin1String(kHeld) + copyRecordName(folder, path));
    }
    // A presentation that had to move into a subfolder of its own takes the folder with it.
    const QString folder = QFileInfo(path).path() + QLatin1Char('/');
    const QString temp = processCopiesFolder();
    if (!temp.isEmpty() && folder != temp && folder.startsWith(temp))
        ::rmdir(QFile::encodeName(folder).constData());
}

QString TMemoryBO::realKey(const TConfigLibVO& lib, const QString& realname)
{
    // Everything that decides where a document is read from and how: two library entries that agree on all of
    // it share their documents' records.
    const QChar sep(0x1f);
    return QStringList{lib.isFtp() ? QStringLiteral("ftp") : QStringLiteral("local"),
                       lib.isFtp() ? lib.ftpServer() : QString(),
                       lib.isFtp() ? lib.ftpUser() : QString(),
                       lib.rootFolder(),
                       lib.isEncrypted() ? QStringLiteral("encrypted:") + lib.openPassword() : QString(),
                       lib.isReadOnly() ? QStringLiteral("read-only") : QString(),
                       realname.toLower()}
        .join(sep);
}

// Through the one function that turns keys into paths: it refuses links, so neither a read nor a write-back
// reaches a file outside the library.
QString TMemoryBO::libraryFile(const TConfigLibVO& lib, const QString& realname)
{
    return TLibraryLocalBO::LocalPath(lib.rootFolder(), realname);
}
