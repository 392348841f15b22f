#include "PChangePassword.h"

#include "LockChangeJournal.h"
#include "Logging.h"
#include "POffice.h"
#include "TMemoryBO.h"
#include "TCryptVO.h"
#include "com/Creation.h"
#include "com/Running.h"
#include "modString.h"
#include "openppt/OpenPpt.h"
#include "win/CodePage.h"
#include "win/Error.h"
#include "win/Process.h"
#include "win/Swallowed.h"
#include "win/TempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

namespace {

int g_batchSize = 8192; // a group costs one write of the journal with its flushes

// PowerPoint's file formats: a show when the walk locks a presentation, the default when it unlocks one.
constexpr int ppSaveAsShow = 7;
constexpr int ppSaveAsDefault = 11;
constexpr int kEmbedFontsMixed = -2;
constexpr int ppWindowMinimized = 2;

// The plain document Office saves beside the library file it replaces: "~$rk<pid>-<name>", an Office owner-file
// name, which no walk, count or tree takes for a document; the process id tells a later walk whether its writer
// is gone. (Walks of earlier versions left "~$rk-<name>".)
const QString kBesidePrefix = QStringLiteral("~$rk");
// The walk's scratch folders in the private temporary folder: "rekey-<pid>-XXXXXX".
const QString kScratchPrefix = QStringLiteral("rekey-");

bool processGone(const QString& pid)
{
    bool ok = false;
    const qint64 id = pid.toLongLong(&ok);
    return !ok || (id != QCoreApplication::applicationPid() && !win::processRuns(id));
}

[[noreturn]] void systemError(const QString& path)
{
    throw win::pathFileAccessError(path, qt_error_string(errno));
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString folderOf(const QString& file)
{
    return QFileInfo(file).absolutePath() + QLatin1Char('/');
}

QString besidePath(const QString& file)
{
    return folderOf(file) + kBesidePrefix + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
           QFileInfo(file).fileName();
}

// Removes what the name pattern's capture 1 (a process id) says a process that is gone left in folder, of the
// names given.
void removeLeftBehind(const QString& folder, const QStringList& names, const QRegularExpression& pattern,
                      bool folders)
{
    const QDir dir(folder);
    for (const QString& name : names) {
        const auto match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QFileInfo entry(dir.filePath(name));
        if (entry.isSymLink() || entry.isDir() != folders || !processGone(match.captured(1)))
            continue;
        if (folders)
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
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
            win::logSwallowed(lcPassword(), "PChangePassword", "a destructor must not throw; the document stays as it is");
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

} // namespace

PChangePassword::PChangePassword(const QString& programFolder) : m_programFolder(programFolder)
{
    // The scratch folders of walks that were killed.
    const QString base = win::privateTempFolder();
    if (!base.isEmpty())
        removeLeftBehind(base, win::namesStartingWith(base, kScratchPrefix),
                         QRegularExpression(QStringLiteral("^rekey-([0-9]+)-")), true);
}

PChangePassword::~PChangePassword()
{
    try {
        finish();
    } catch (...) {
        win::logSwallowed(lcPassword(), "PChangePassword", "the journal keeps what was not flushed");
    }
    CloseOfficeInstances();
}

void PChangePassword::setBatchSize(int documents)
{
    g_batchSize = std::max(1, documents);
}

void PChangePassword::record(const QString& reason, bool blocks)
{
    m_unchanged.push_back({m_current, reason, blocks});
}

void PChangePassword::sweep(const QString& document)
{
    // A walk hands over the documents folder by folder: mostly the folder is the one swept last.
    const qsizetype slash = document.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0 && slash + 1 == m_lastSwept.size() && document.startsWith(m_lastSwept))
        return;
    m_lastSwept = document.left(slash + 1);
    const QString folder = folderOf(document);
    if (m_swept.contains(folder))
        return;
    m_swept.insert(folder);
    // Both kinds of leftovers begin with "~$": one listing finds them.
    const QStringList names = win::namesStartingWith(folder, QStringLiteral("~$"));
    win::SafeFile::removeStaleTemporaries(folder, names);
    static const QRegularExpression leftBehind(QStringLiteral("^~\\$rk([0-9]*)-"));
    removeLeftBehind(folder, names, leftBehind, false);
}

void PChangePassword::ChangeFilePassword(const QString& cryptfilename, const QString& oldpassword,
                                         const QString& newpassword)
{
    m_current = m_documentName ? m_documentName(cryptfilename) : cryptfilename;
    ++m_handed;
    m_lastWaits = false;
    try {
        sweep(cryptfilename);
        if (oldpassword == newpassword)
            return;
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

namespace {

const QString kDamaged = QStringLiteral("It is damaged: its end cannot be read as a document of the library.");
const QString kOtherLock = QStringLiteral("It is locked with another password.");
const QString kNotChanged = QStringLiteral("The document could not be changed.");

// A group's documents are read and written on up to this many threads, one for each so many documents: the
// work on one is mostly the system's on its file, and the files are independent of one another.
constexpr int kThreadsMax = 4;
constexpr std::size_t kDocumentsPerThread = 64;

using Pump = std::function<void()>;
// How long the message loop waits at most while the walk's threads work: the window repaints in time.
constexpr auto kPumpEvery = std::chrono::milliseconds(50);

void pumpQuietly(const Pump& pump)
{
    try {
        pump();
    } catch (...) {
        win::logSwallowed(lcPassword(), "PChangePassword", "the walk goes on when a pass of the message loop fails");
    }
}

// Calls work(state, i) for every i below count, spread over threads that each make a State of their own. work
// does not throw; an item no thread got to (out of memory for a State) keeps what the caller set it to. With a
// pump the calling thread works on none: it lets the message loop run at once, then every kPumpEvery until the
// threads are done.
template <typename State, typename Work> void onThreads(std::size_t count, const Work& work, const Pump& pump = {})
{
    std::atomic<std::size_t> next{0};
    auto run = [&next, &work, count]() noexcept {
        try {
            State state;
            for (std::size_t i; (i = next.fetch_add(1)) < count;)
                work(state, i);
        } catch (...) {
            // No State for this thread: the others take its share.
        }
    };
    const int threads = static_cast<int>(std::clamp<std::size_t>(
        count / kDocumentsPerThread, 1, std::size_t(std::clamp(QThread::idealThreadCount(), 1, kThreadsMax))));
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
    auto helper = [&run, &mutex, &ended, &running]() noexcept {
        run();
        // Told under the lock: the waiting thread cannot leave (and take the condition with it) before.
        const std::lock_guard lock(mutex);
        --running;
        ended.notify_all();
    };
    std::vector<std::thread> helpers;
    for (int t = pump ? 0 : 1; t < threads; ++t) {
        try {
            {
                const std::lock_guard lock(mutex);
                ++running;
            }
            helpers.emplace_back(helper);
        } catch (...) {
            const std::lock_guard lock(mutex);
            --running;
            win::logSwallowed(lcPassword(), "PChangePassword", "the threads that started do the work");
            break;
        }
    }
    if (pump && !helpers.empty()) {
        pumpQuietly(pump);
        std::unique_lock lock(mutex);
        while (!ended.wait_for(lock, kPumpEvery, [&running] { return running == 0; })) {
            lock.unlock();
            pumpQuietly(pump);
            lock.lock();
        }
    } else {
        run();
    }
    for (std::thread& h : helpers)
        h.join();
}

// Runs work on a thread of its own while the calling thread lets the message loop run (pump); without a pump,
// on the calling thread. What work throws is thrown here.
template <typename Work> void whilePumping(const Pump& pump, const Work& work)
{
    if (!pump) {
        work();
        return;
    }
    struct NoState
    {
    };
    std::exception_ptr failed;
    onThreads<NoState>(
        1,
        [&work, &failed](NoState&, std::size_t) {
            try {
                work();
            } catch (...) {
                failed = std::current_exception();
            }
        },
        pump);
    if (failed)
        std::rethrow_exception(failed);
}

// The documents of a group that the walk's threads finished, told as done at the next pass of the message loop.
class FinishedDocuments
{
public:
    void add(std::size_t i)
    {
        const std::lock_guard lock(m_mutex);
        m_ready.push_back(i);
    }
    std::vector<std::size_t> take()
    {
        std::vector<std::size_t> out;
        const std::lock_guard lock(m_mutex);
        out.swap(m_ready);
        return out;
    }

private:
    std::mutex m_mutex;
    std::vector<std::size_t> m_ready;
};

struct ReadState
{
    TCryptBO crypt;
    TCryptVO vo;
};

} // namespace

PChangePassword::EndRead PChangePassword::readEnd(TCryptBO& crypt, TCryptVO& vo, win::InPlaceFile& opened,
                                                  const QString& oldpassword, const QString& newpassword)
{
    QByteArray tail;
    switch (crypt.readTrailer(opened, vo, tail)) {
    case TCryptBO::TrailerState::Plain:
        return {}; // nothing to re-key
    case TCryptBO::TrailerState::Damaged:
        return EndRead(EndRead::Kind::Damaged);
    case TCryptBO::TrailerState::Encrypted:
        break;
    }
    if (vo.openPassword != oldpassword && vo.openPassword != newpassword)
        return EndRead(EndRead::Kind::OtherLock);
    EndRead end(EndRead::Kind::Change);
    end.stored = vo.openPassword;
    vo.islibrary = true;
    vo.openPassword = newpassword;
    vo.decryptPassword = newpassword;
    end.change = crypt.trailerChange(vo, tail, opened.size());
    end.read = opened.identity();
    if (end.change.oldTail == end.change.newTail)
        return {}; // done by an earlier run
    return end;
}

bool PChangePassword::needsTrailer(const QString& document, const EndRead& end)
{
    switch (end.kind) {
    case EndRead::Kind::Nothing:
        return false;
    case EndRead::Kind::Damaged:
        m_unchanged.push_back({document, kDamaged, false, true});
        return false;
    case EndRead::Kind::OtherLock:
        m_unchanged.push_back({document, kOtherLock, false});
        return false;
    case EndRead::Kind::Failed:
        m_unchanged.push_back({document, end.reason, true});
        return false;
    case EndRead::Kind::Change:
        break;
    }
    return true;
}

void PChangePassword::ReKey(const QString& file, const QString& oldpassword, const QString& newpassword)
{
    if (m_journal) { // read with the rest of its group
        m_toRead.push_back({file, m_current, oldpassword, newpassword});
        m_lastWaits = true;
        if (static_cast<int>(m_toRead.size()) >= g_batchSize)
            writeTrailers();
        return;
    }
    win::InPlaceFile opened(file);
    if (!opened.open())
        throw win::pathFileAccessError(file, opened.errorString());
    EndRead end = readEnd(m_crypt, m_record, opened, oldpassword, newpassword);
    if (needsTrailer(m_current, end))
        writeTrailer(m_crypt, {file, end.read, std::move(end.change), m_current, end.stored, newpassword}, opened);
}

std::vector<PChangePassword::PendingTrailer> PChangePassword::readGroup()
{
    std::vector<PendingRead> reads;
    reads.swap(m_toRead);
    std::vector<EndRead> ends(reads.size(), EndRead(EndRead::Kind::Failed, kNotChanged));
    // A document whose end asks for no new trailer is done once it is read.
    FinishedDocuments finished;
    const bool told = bool(m_done);
    const auto tell = [this, &finished, &reads] {
        for (const std::size_t i : finished.take())
            m_done(reads[i].document);
    };
    onThreads<ReadState>(
        reads.size(),
        [&reads, &ends, &finished, told](ReadState& state, std::size_t i) {
            try {
                win::InPlaceFile opened(reads[i].path);
                if (!opened.open())
                    throw win::pathFileAccessError(reads[i].path, opened.errorString());
                ends[i] = readEnd(state.crypt, state.vo, opened, reads[i].oldPassword, reads[i].newPassword);
            } catch (...) {
                ends[i] = EndRead(EndRead::Kind::Failed, win::currentErrorDescription(kNotChanged));
            }
            if (told && ends[i].kind != EndRead::Kind::Change)
                finished.add(i);
        },
        sectionPump(tell));
    if (told)
        tell();
    std::vector<PendingTrailer> group;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        PendingRead& r = reads[i];
        if (needsTrailer(r.document, ends[i]))
            group.push_back({std::move(r.path), ends[i].read, std::move(ends[i].change), std::move(r.document),
                             std::move(ends[i].stored), std::move(r.newPassword)});
    }
    return group;
}

void PChangePassword::writeTrailers()
{
    const std::vector<PendingTrailer> group = readGroup();
    if (group.empty())
        return;
    std::vector<JournaledTrailer> journaled;
    journaled.reserve(group.size());
    for (const PendingTrailer& p : group)
        journaled.push_back({p.path, p.change});
    try {
        whilePumping(m_pump, [this, &journaled] { m_journal->addTrailers(journaled); });
    } catch (...) {
        const QString reason = win::currentErrorDescription();
        for (const PendingTrailer& p : group) {
            m_unchanged.push_back({p.document, reason, true});
            if (m_done)
                m_done(p.document);
        }
        return;
    }
    // Why each document was not written ("" once it was), and whether it was written where it stands.
    struct Written
    {
        QString notWritten = kNotChanged;
        bool inPlace = false;
    };
    std::vector<Written> written(group.size());
    FinishedDocuments finished;
    const bool told = bool(m_done);
    const auto tell = [this, &finished, &group] {
        for (const std::size_t i : finished.take())
            m_done(group[i].document);
    };
    onThreads<TCryptBO>(
        group.size(),
        [&group, &written, &finished, told](TCryptBO& crypt, std::size_t i) {
            const PendingTrailer& p = group[i];
            try {
                // Opened again: the end must still be the one the change was made from.
                win::InPlaceFile file(p.path);
                if (!file.open())
                    throw win::pathFileAccessError(p.path, file.errorString());
                if (file.identity() != p.read)
                    written[i].notWritten = QStringLiteral("It was changed during the walk.");
                else {
                    written[i].inPlace = writeTrailer(crypt, p, file);
                    written[i].notWritten.clear();
                }
            } catch (...) {
                written[i].notWritten = win::currentErrorDescription(kNotChanged);
            }
            if (told)
                finished.add(i);
        },
        sectionPump(tell));
    if (told)
        tell();
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (!written[i].notWritten.isEmpty())
            m_unchanged.push_back({group[i].document, written[i].notWritten, true});
        if (written[i].inPlace) {
            m_wroteInPlace = true;
            m_anyDocument = group[i].path;
        }
    }
}

bool PChangePassword::writeTrailer(TCryptBO& crypt, const PendingTrailer& pending, win::InPlaceFile& file)
{
    const bool inPlace = crypt.writeTrailerChange(file, pending.change);
    file.close();
    if (!inPlace) // the bytes that change cross a page: rewritten whole, beside the document and renamed over it
        crypt.ChangeCryptPassword(pending.path, pending.oldPassword, pending.newPassword);
    return inPlace;
}

void PChangePassword::finish()
{
    writeTrailers();
    if (!m_journal)
        return;
    if (m_wroteInPlace) {
        int error = 0;
        whilePumping(m_pump, [this, &error] { error = win::syncFileSystem(m_anyDocument) ? 0 : errno; });
        if (error != 0)
            throw win::pathFileAccessError(m_anyDocument, qt_error_string(error));
    }
    m_wroteInPlace = false;
    whilePumping(m_pump, [this] { m_journal->removeTrailers(); });
}

std::function<void()> PChangePassword::sectionPump(const std::function<void()>& tell) const
{
    if (!m_pump)
        return {};
    return [this, tell] {
        tell();
        m_pump();
    };
}

QString PChangePassword::freshFolder()
{
    const QString base = win::privateTempFolder();
    if (base.isEmpty())
        throw win::Error(win::kErrPathFileAccess, QStringLiteral("There is no private temporary folder."));
    QByteArray pattern =
        native(base + kScratchPrefix + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        systemError(base);
    return QFile::decodeName(pattern) + QLatin1Char('/');
}

void PChangePassword::knowUserApps()
{
    if (m_userAppsKnown)
        return;
    // Taken before the walk starts any application of its own.
    m_userAppsKnown = true;
    for (const char* name : {"Excel.Application", "Word.Application", "PowerPoint.Application"}) {
        try {
            m_userApps.push_back(com::getObject(QString::fromLatin1(name)));
        } catch (...) {
            win::logSwallowed(lcPassword(), "PChangePassword", "an application that is not running is not the user's");
        }
    }
}

com::Object PChangePassword::application(App app)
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
            win::logSwallowed(lcPassword(), "PChangePassword", "no running PowerPoint: the walk starts its own");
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

bool PChangePassword::openElsewhere(const QString& file)
{
    knowUserApps();
    const QString full = QFileInfo(file).absoluteFilePath();
    const QString collection = collectionOf(file);
    for (const com::Object& app : m_userApps) {
        try {
            // Opened in place, or through a working copy of the add-in that stands for this file.
            for (const QVariant& item : app.getObject(collection).items()) {
                const QString name = com::toObject(item).get(QStringLiteral("FullName")).toString();
                if (name == full || TMemoryBO::libraryFileHeldBy(name) == full)
                    return true;
            }
        } catch (...) {
            // An application that went away or does not answer holds nothing open.
        }
    }
    return false;
}

void PChangePassword::EncryptPlainFile(const QString& file, const QString& newpassword)
{
    const bool excel = IsExcelFile(file), word = IsWordFile(file), powerPoint = IsPowerPointFile(file);
    if (!excel && !word && !powerPoint)
        return; // no Office application opens it: it stays plain
    TCryptVO existing;
    if (m_crypt.checkCrypted(file, &existing)) {
        // Already in the library format: never wrapped a second time.
        if (existing.openPassword != newpassword || !existing.islibrary)
            record(kOtherLock, false);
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

void PChangePassword::DecryptToPlainFile(const QString& file, const QString& oldpassword)
{
    TCryptVO vo;
    switch (m_crypt.trailerState(file, &vo)) {
    case TCryptBO::TrailerState::Plain:
        return; // already plain
    case TCryptBO::TrailerState::Damaged:
        m_unchanged.push_back({m_current, kDamaged, false, true});
        return;
    case TCryptBO::TrailerState::Encrypted:
        break;
    }
    if (vo.openPassword != oldpassword || !vo.islibrary) {
        record(kOtherLock, false);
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
    const QFileInfo saved(beside);
    if (!saved.isFile() || saved.isSymLink())
        throw win::Error(win::kErrFileNotFound, QStringLiteral("Office did not save the plain document."));
    if (!win::renameDurably(beside, file))
        systemError(file);
}

void PChangePassword::CloseOfficeInstances()
{
    for (com::Object* app : {&m_excel, &m_word}) {
        if (app->isNull())
            continue;
        try {
            app->call(QStringLiteral("Quit"));
        } catch (...) {
            win::logSwallowed(lcPassword(), "PChangePassword", "an application that is gone has quit");
        }
        *app = com::Object();
    }
    if (!m_powerPoint.isNull()) {
        if (m_ownPowerPoint) {
            try {
                m_powerPoint.call(QStringLiteral("Quit"));
            } catch (...) {
                win::logSwallowed(lcPassword(), "PChangePassword", "a PowerPoint that is gone has quit");
            }
        }
        m_powerPoint = com::Object();
        m_ownPowerPoint = false;
    }
    m_userApps.clear();
    m_userAppsKnown = false;
}
