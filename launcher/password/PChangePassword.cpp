#include "PChangePassword.h"

#include "Logging.h"

#include "POffice.h"
#include "TCryptVO.h"
#include "com/Creation.h"
#include "com/Running.h"
#include "modString.h"
#include "openppt/OpenPpt.h"
#include "win/CodePage.h"
#include "win/Error.h"
#include "win/Swallowed.h"
#include "win/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLoggingCategory>

namespace {

constexpr qint64 kLengthField = 16;
constexpr qint64 kBatchBytes = qint64(512) << 20;
int g_batchSize = 4096;

// PowerPoint's file formats: a show when the walk locks a presentation, the default when it unlocks one.
constexpr int ppSaveAsShow = 7;
constexpr int ppSaveAsDefault = 11;
constexpr int kEmbedFontsMixed = -2;
constexpr int ppWindowMinimized = 2;

// The prefix of the new content written beside a document: an Office owner-file name, which no walk, count
// or tree takes for a document.
const QString kBesidePrefix = QStringLiteral("~$rk-");

[[noreturn]] void systemError(const QString& path)
{
    throw win::pathFileAccessError(path, qt_error_string(errno));
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString folderOf(const QString& file)
{
    return QFileInfo(file).absolutePath() + QLatin1Char('/');
}

// An Office document the walk opened; closed without saving when the step leaves early.
class OpenedDocument
{
public:
    OpenedDocument(com::Object document, QVariant dontSave) : m_document(std::move(document)), m_dontSave(dontSave) {}
    ~OpenedDocument()
    {
        try {
            close();
        } catch (...) {
            win::logSwallowed(lcPassword(), "PasswordWalk", "a destructor must not throw; the document stays as it is");
        }
    }
    OpenedDocument(const OpenedDocument&) = delete;
    OpenedDocument& operator=(const OpenedDocument&) = delete;
    const com::Object& operator->() const { return m_document; }
    const com::Object& object() const { return m_document; }
    void close()
    {
        if (m_document.isNull())
            return;
        const com::Object document = std::move(m_document);
        m_document = com::Object();
        if (m_dontSave.isValid())
            document.call(QStringLiteral("Close"), {m_dontSave});
        else
            document.call(QStringLiteral("Close"));
    }

private:
    com::Object m_document;
    QVariant m_dontSave;
};

// A private folder of the walk's own for one document's temporary copy, removed with its content.
class ScratchFolder
{
public:
    explicit ScratchFolder(const QString& path) : m_path(path) {}
    ~ScratchFolder()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

QString collectionOf(const QString& file)
{
    if (IsExcelFile(file))
        return QStringLiteral("Workbooks");
    if (IsWordFile(file))
        return QStringLiteral("Documents");
    return QStringLiteral("Presentations");
}

// Removes replaced contents; one thread, so that the removals do not crowd the walk's own writes.
QThreadPool& cleanupPool()
{
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    return pool;
}

} // namespace

PasswordWalk::PasswordWalk(const QString& programFolder) : m_programFolder(programFolder)
{
    // The copies an earlier walk is still removing carry the names this walk writes beside its documents.
    waitForCleanup();
}

PasswordWalk::~PasswordWalk()
{
    try {
        finish();
    } catch (...) {
        win::logSwallowed(lcPassword(), "PasswordWalk", "a destructor must not throw");
    }
    CloseOfficeInstances();
}

void PasswordWalk::setBatchSize(int documents)
{
    g_batchSize = std::max(1, documents);
}

bool PasswordWalk::blocked() const
{
    for (const Unchanged& u : m_unchanged)
        if (u.blocksChange)
            return true;
    return false;
}

void PasswordWalk::record(const QString& reason, bool blocks)
{
    m_unchanged.push_back({m_current, reason, blocks});
}

void PasswordWalk::ChangeFilePassword(const QString& cryptfilename, const QString& oldpassword,
                                      const QString& newpassword)
{
    m_current = m_documentName ? m_documentName(cryptfilename) : cryptfilename;
    m_visited.insert(m_current);
    try {
        if (oldpassword == newpassword)
            return;
        // What a walk that was cut short left beside the document (a new, replaced or plain content) is ours.
        ::unlink(native(besidePath(cryptfilename)).constData());
        if (oldpassword.isEmpty())
            EncryptPlainFile(cryptfilename, newpassword);
        else if (!newpassword.isEmpty())
            ReKey(cryptfilename, oldpassword, newpassword);
        else
            DecryptToPlainFile(cryptfilename, oldpassword);
    } catch (...) {
        record(win::currentErrorDescription(QStringLiteral("The document could not be changed.")));
    }
}

QString PasswordWalk::besidePath(const QString& file)
{
    return folderOf(file) + kBesidePrefix + QFileInfo(file).fileName();
}

void PasswordWalk::ReKey(const QString& file, const QString& oldpassword, const QString& newpassword)
{
    TCryptVO vo;
    if (!m_crypt.checkCrypted(file, &vo))
        return; // a plain document: the re-key has nothing to change
    if (vo.openPassword == newpassword)
        return; // done by an earlier run
    if (vo.openPassword != oldpassword) {
        record(QStringLiteral("It is locked with another password."), false);
        return;
    }
    if (!m_batched) {
        m_crypt.ChangeCryptPassword(file, oldpassword, newpassword);
        return;
    }
    vo.islibrary = true;
    vo.openPassword = newpassword;
    vo.decryptPassword = newpassword;
    writeBeside(file, vo);
}

void PasswordWalk::writeBeside(const QString& file, const TCryptVO& trailer)
{
    const QString beside = besidePath(file);
    const QByteArray besideName = native(beside);
    const int in = ::open(native(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        systemError(file);
    struct stat st
    {
    };
    if (::fstat(in, &st) != 0) {
        ::close(in);
        systemError(file);
    }
    const qint64 body = qint64(st.st_size) - trailer.cfgsize - kLengthField;
    // Never through a link someone put there.
    const int out = ::open(besideName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        ::close(in);
        systemError(beside);
    }
    bool ok = body >= 0;
    loff_t from = 0;
    qint64 left = body;
    while (ok && left > 0) {
        const ssize_t n = ::copy_file_range(in, &from, out, nullptr, static_cast<size_t>(left), 0);
        if (n > 0) {
            left -= n;
            continue;
        }
        if (n == 0)
            ok = false;
        else if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
            // No copy offload here: plain reads and writes.
            char buffer[1 << 16];
            while (ok && left > 0) {
                const ssize_t got = ::pread(in, buffer, std::min<qint64>(left, sizeof buffer), from);
                ok = got > 0 && ::write(out, buffer, static_cast<size_t>(got)) == got;
                from += got > 0 ? got : 0;
                left -= got > 0 ? got : 0;
            }
        } else if (errno != EINTR) {
            ok = false;
        }
    }
    const QByteArray tail = m_crypt.trailerBytes(trailer);
    ok = ok && ::write(out, tail.constData(), static_cast<size_t>(tail.size())) == tail.size();
    ok = ok && ::fchmod(out, st.st_mode & 07777) == 0;
    const int savedErrno = errno;
    ::close(in);
    if (::close(out) != 0)
        ok = false;
    if (!ok) {
        ::unlink(besideName.constData());
        errno = savedErrno;
        systemError(beside);
    }
    m_pending.push_back({beside, file, m_current});
    m_pendingBytes += st.st_size;
    if (static_cast<int>(m_pending.size()) >= g_batchSize || m_pendingBytes >= kBatchBytes)
        finish();
}

void PasswordWalk::finish()
{
    if (m_pending.empty())
        return;
    std::vector<Replacement> batch;
    batch.swap(m_pending);
    m_pendingBytes = 0;
    // Every new content is on disk before any of them takes its document's place.
    const int fd = ::open(native(batch.front().beside).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
    QSet<QString> folders;
    QList<QByteArray> replaced;
    for (const Replacement& r : batch) {
        const QByteArray beside = native(r.beside);
        const QByteArray target = native(r.target);
        // Swapped in one step, the old content left under the owner-file name: freeing a file's blocks can take
        // far longer than writing it (discarding file systems), so that is done apart from the walk.
        if (::renameat2(AT_FDCWD, beside.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
            replaced << beside;
        } else if (::rename(beside.constData(), target.constData()) != 0) {
            m_unchanged.push_back({r.document, qt_error_string(errno), true});
            ::unlink(beside.constData());
            continue;
        }
        folders.insert(folderOf(r.target));
    }
    for (const QString& folder : folders)
        syncFolder(folder);
    if (!replaced.isEmpty())
        cleanupPool().start([replaced] {
            for (const QByteArray& old : replaced)
                ::unlink(old.constData());
        });
}

void PasswordWalk::waitForCleanup()
{
    cleanupPool().waitForDone();
}

QString PasswordWalk::freshFolder()
{
    const QString base = win::privateTempFolder();
    if (base.isEmpty())
        throw win::Error(win::kErrPathFileAccess, QStringLiteral("There is no private temporary folder."));
    QByteArray pattern = native(base + QStringLiteral("rekey-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        systemError(base);
    return QFile::decodeName(pattern) + QLatin1Char('/');
}

void PasswordWalk::knowUserApps()
{
    if (m_userAppsKnown)
        return;
    // Taken before the walk starts any application of its own.
    m_userAppsKnown = true;
    for (const char* name : {"Excel.Application", "Word.Application", "PowerPoint.Application"}) {
        try {
            m_userApps.push_back(com::getObject(QString::fromLatin1(name)));
        } catch (...) {
            win::logSwallowed(lcPassword(), "PasswordWalk", "an application that is not running is not the user's");
        }
    }
}

com::Object PasswordWalk::application(App app)
{
    knowUserApps();
    switch (app) {
    case App::Excel:
        if (m_excel.isNull()) {
            m_excel = com::createObject(QStringLiteral("Excel.Application"));
            m_excel.put(QStringLiteral("Visible"), false);
        }
        return m_excel;
    case App::Word:
        if (m_word.isNull()) {
            m_word = com::createObject(QStringLiteral("Word.Application"));
            m_word.put(QStringLiteral("Visible"), false);
        }
        return m_word;
    case App::PowerPoint:
        break;
    }
    if (m_powerPoint.isNull()) {
        // PowerPoint runs once per session: a running one is the user's, used as it is and never quit.
        try {
            m_powerPoint = com::getObject(QStringLiteral("PowerPoint.Application"));
        } catch (...) {
            win::logSwallowed(lcPassword(), "PasswordWalk", "no running PowerPoint: the walk starts its own");
        }
        if (m_powerPoint.isNull()) {
            m_powerPoint = com::createObject(QStringLiteral("PowerPoint.Application"));
            m_ownPowerPoint = true;
            m_powerPoint.put(QStringLiteral("WindowState"), ppWindowMinimized);
            m_powerPoint.put(QStringLiteral("Visible"), -1);
        }
    }
    return m_powerPoint;
}

bool PasswordWalk::openElsewhere(const QString& file)
{
    knowUserApps();
    const QString full = QFileInfo(file).absoluteFilePath();
    const QString collection = collectionOf(file);
    for (const com::Object& app : m_userApps) {
        try {
            for (const QVariant& item : app.getObject(collection).items()) {
                if (com::toObject(item).get(QStringLiteral("FullName")).toString() == full)
                    return true;
            }
        } catch (...) {
            // An application that went away or does not answer holds nothing open.
        }
    }
    return false;
}

void PasswordWalk::EncryptPlainFile(const QString& file, const QString& newpassword)
{
    const bool excel = IsExcelFile(file), word = IsWordFile(file), powerPoint = IsPowerPointFile(file);
    if (!excel && !word && !powerPoint)
        return; // no Office application opens it: it stays plain
    TCryptVO existing;
    if (m_crypt.checkCrypted(file, &existing)) {
        // Already in the library format: never wrapped a second time.
        if (existing.openPassword != newpassword || !existing.islibrary)
            record(QStringLiteral("It is locked with another password."), false);
        return;
    }
    if (openElsewhere(file)) {
        record(QStringLiteral("It is open in Office."));
        return;
    }
    TCryptVO vo;
    vo.canCopy = vo.canFormat = vo.canPrint = vo.canSave = vo.canSaveas = vo.canUpdate = true;
    vo.islibrary = true;
    vo.password = modString::RandomLetters(12);
    vo.openPassword = newpassword;
    vo.decryptPassword = newpassword;

    const ScratchFolder scratch(freshFolder());
    const QString name = QFileInfo(file).fileName();
    const QString tmp = scratch.path() + (powerPoint ? name : modString::RandomLetters(8) + QStringLiteral(".tmp"));
    if (excel) {
        const com::Object app = application(App::Excel);
        OpenedDocument book(
            app.getObject(QStringLiteral("Workbooks"))
                .callObject(QStringLiteral("Open"),
                            {file, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                             QVariant(), QVariant(), QVariant(), QVariant(), false}),
            false);
        book.object().call(QStringLiteral("SaveAs"),
                           {tmp, QVariant(), vo.password, QVariant(), QVariant(), QVariant(), 1, QVariant(), false});
        book.close();
    } else if (word) {
        const com::Object app = application(App::Word);
        OpenedDocument document(app.getObject(QStringLiteral("Documents"))
                                    .callObject(QStringLiteral("Open"), {file, QVariant(), QVariant(), false}),
                                0);
        document.object().call(QStringLiteral("SaveAs"), {tmp, QVariant(), QVariant(), vo.password, false});
        document.close();
    } else {
        const com::Object app = application(App::PowerPoint);
        OpenedDocument presentation(app.getObject(QStringLiteral("Presentations"))
                                        .callObject(QStringLiteral("Open"), {file, false, false, true}),
                                    QVariant());
        presentation.object().put(QStringLiteral("Password"), vo.password);
        presentation.object().call(QStringLiteral("SaveAs"), {tmp, ppSaveAsShow, kEmbedFontsMixed});
        presentation.close();
    }
    // The wrapped document replaces the library file in one step; without Office's copy nothing changes.
    m_crypt.EncryptFile(tmp, file, vo);
}

void PasswordWalk::DecryptToPlainFile(const QString& file, const QString& oldpassword)
{
    TCryptVO vo;
    if (!m_crypt.checkCrypted(file, &vo))
        return; // already plain
    if (vo.openPassword != oldpassword || !vo.islibrary) {
        record(QStringLiteral("It is locked with another password."), false);
        return;
    }
    const bool excel = IsExcelFile(file), word = IsWordFile(file), powerPoint = IsPowerPointFile(file);
    if (!excel && !word && !powerPoint)
        return;
    if (openElsewhere(file)) {
        record(QStringLiteral("It is open in Office."));
        return;
    }
    const ScratchFolder scratch(freshFolder());
    const QString name = QFileInfo(file).fileName();
    const QString tmp = scratch.path() + (powerPoint ? name : modString::RandomLetters(8) + QStringLiteral(".tmp"));
    m_crypt.DecryptFile(file, tmp, &vo);

    // Office saves the plain document beside the library file; only a complete save takes its place.
    const QString beside = besidePath(file);
    struct Cleanup
    {
        QString path;
        ~Cleanup() { QFile::remove(path); }
    } leftover{beside};
    if (excel) {
        const com::Object app = application(App::Excel);
        OpenedDocument book(
            app.getObject(QStringLiteral("Workbooks"))
                .callObject(QStringLiteral("Open"),
                            {tmp, QVariant(), QVariant(), QVariant(), vo.password, QVariant(), QVariant(), QVariant(),
                             QVariant(), QVariant(), QVariant(), QVariant(), false}),
            false);
        book.object().call(QStringLiteral("SaveAs"),
                           {beside, QVariant(), QString(""), QVariant(), QVariant(), QVariant(), 1, QVariant(), false});
        book.close();
    } else if (word) {
        const com::Object app = application(App::Word);
        OpenedDocument document(
            app.getObject(QStringLiteral("Documents"))
                .callObject(QStringLiteral("Open"), {tmp, QVariant(), QVariant(), false, vo.password}),
            0);
        document.object().call(QStringLiteral("SaveAs"), {beside, QVariant(), QVariant(), QString(""), false});
        document.close();
    } else {
        const com::Object app = application(App::PowerPoint);
        OpenedDocument presentation(com::toObject(openppt::OpenPresentation(
                                        m_programFolder + QString::fromLatin1(openppt::kOpenPptLibrary),
                                        com::toVariant(app), win::toAnsi(tmp), win::toAnsi(vo.password), 0, 0, -1)),
                                    QVariant());
        presentation.object().put(QStringLiteral("Password"), QString(""));
        presentation.object().call(QStringLiteral("SaveAs"), {beside, ppSaveAsDefault, kEmbedFontsMixed});
        presentation.close();
    }
    struct stat st
    {
    };
    if (::lstat(native(beside).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        throw win::Error(win::kErrFileNotFound, QStringLiteral("Office did not save the plain document."));
    if (::rename(native(beside).constData(), native(file).constData()) != 0)
        systemError(file);
    syncFolder(folderOf(file));
}

void PasswordWalk::CloseOfficeInstances()
{
    for (com::Object* app : {&m_excel, &m_word}) {
        if (app->isNull())
            continue;
        try {
            app->call(QStringLiteral("Quit"));
        } catch (...) {
            win::logSwallowed(lcPassword(), "PasswordWalk", "an application that is gone has quit");
        }
        *app = com::Object();
    }
    if (!m_powerPoint.isNull()) {
        if (m_ownPowerPoint) {
            try {
                m_powerPoint.call(QStringLiteral("Quit"));
            } catch (...) {
                win::logSwallowed(lcPassword(), "PasswordWalk", "a PowerPoint that is gone has quit");
            }
        }
        m_powerPoint = com::Object();
        m_ownPowerPoint = false;
    }
    m_userApps.clear();
    m_userAppsKnown = false;
}
