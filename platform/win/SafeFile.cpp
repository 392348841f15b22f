/*
 * Replaces files whole, or changes them in place, without a half-written file under their name.
 * SafeFile writes into an owner-only temporary beside the target, named after the target and the
 * writing process. Small writes are gathered in a buffer. Before the temporary is renamed over the
 * target it is synced and given its final group and mode; a failure, cancel or destruction removes
 * it. Temporaries of processes that no longer run are removed when they are seen. InPlaceFile
 * reads and writes an existing regular file at offsets. A step hook can refuse any disk step,
 * which then fails with EIO.
 */
#include "SafeFile.h"

#include "Process.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace win {
namespace {

// Process-wide hooks, set through setFaultHook and setStepHook; while one is empty, every write or
// step it governs goes ahead.
SafeFile::FaultHook g_hook;
SafeFile::StepHook g_stepHook;

constexpr qsizetype kBufferSize = 64 * 1024;
// Once this much has been written out since the last hand-over, the range is handed to the kernel
// to start writing; this happens only with write-behind and syncing on.
constexpr qint64 kWriteBehind = 8 * 1024 * 1024;
// The mode of a temporary while it is written; finish leaves a file that is to keep exactly this
// mode as it is.
constexpr unsigned kOwnerOnly = 0600;

const QString kPrefix = QStringLiteral("~$");
const QString kMarker = QStringLiteral(".sf");

// "~$<name>.sf<pid>-<six letters>": the target's name and the writing process can be read back from it.
const QRegularExpression& temporaryPattern()
{
    // Capture 1 is the target's name and capture 2 the pid. For example,
    // "~$data.json.sf4211-aB3xY9" gives "data.json" and 4211.
    static const QRegularExpression re(QStringLiteral("^~\\$(.+)\\.sf([0-9]+)-[A-Za-z0-9]{6}$"));
    return re;
}

QString randomLetters()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (int i = 0; i < 6; ++i)
        out.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]));
    return out;
}

// The mode a new file gets from open(2) with 0666 under the process's umask, read without changing it.
unsigned newFileMode()
{
    // /proc is read because umask(2) can only be read by setting it, which would change it for
    // every thread meanwhile.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The value is octal: "Umask:\t0022" gives 022, and 0666 & ~022 is 0644, which is
                // also the answer when the status cannot be read.
                const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return 0666 & ~mask;
            }
        }
    }
    return 0644;
}

unsigned modeOf(QFileDevice::Permissions p)
{
    unsigned mode = 0;
    // Owner and User flags both map to the owner bits. For example, ReadOwner|WriteOwner|ReadGroup
    // gives 0640.
    if (p & (QFileDevice::ReadOwner | QFileDevice::ReadUser))
        mode |= 0400;
    if (p & (QFileDevice::WriteOwner | QFileDevice::WriteUser))
        mode |= 0200;
    if (p & (QFileDevice::ExeOwner | QFileDevice::ExeUser))
        mode |= 0100;
    if (p & QFileDevice::ReadGroup)
        mode |= 040;
    if (p & QFileDevice::WriteGroup)
        mode |= 020;
    if (p & QFileDevice::ExeGroup)
        mode |= 010;
    if (p & QFileDevice::ReadOther)
        mode |= 04;
    if (p & QFileDevice::WriteOther)
        mode |= 02;
    if (p & QFileDevice::ExeOther)
        mode |= 01;
    return mode;
}

// Of the names given, the temporary files that no running process writes; those of target only when it is given.
QStringList staleAmong(const QStringList& names, const QString& target = QString())
{
    QStringList stale;
    for (const QString& name : names) {
        const auto match = temporaryPattern().match(name);
        // With no target every temporary counts; with one, only those whose captured name is
        // exactly the target's file name.
        if (!match.hasMatch() || (!target.isEmpty() && match.captured(1) != target))
            continue;
        const qint64 pid = match.captured(2).toLongLong();
        // This process's own temporaries are never stale, as another SafeFile of it may still
        // write one. A process that cannot be asked counts as running, so its temporaries stay.
        if (pid != ::getpid() && !processRuns(pid))
            stale.append(name);
    }
    return stale;
}

} // namespace

bool renameDurably(const QString& from, const QString& to)
{
    // A refusal by the step hook leaves errno at EIO. The folder is synced after the rename so
    // that the new name reaches the disk.
    if (!SafeFile::stepAllowed(to, SafeFile::Step::Rename) ||
        ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

bool removeDurably(const QStringList& paths)
{
    // A path that is gone already counts as removed; any other failure ends the call, and the
    // folders are synced only once every unlink has succeeded.
    for (const QString& path : paths)
        if ((!SafeFile::stepAllowed(path, SafeFile::Step::Remove) || ::unlink(QFile::encodeName(path).constData()) != 0) &&
            errno != ENOENT)
            return false;
    for (const QString& path : paths)
        syncFolder(QFileInfo(path).absolutePath());
    return true;
}

QStringList namesStartingWith(const QString& folder, const QString& prefix)
{
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    const QByteArray start = QFile::encodeName(prefix);
    while (const dirent* entry = ::readdir(dir)) {
        // The prefix is compared on the encoded bytes; "." and ".." are dropped when the prefix
        // lets them through.
        if (std::strncmp(entry->d_name, start.constData(), size_t(start.size())) != 0)
            continue;
        const QByteArrayView raw(entry->d_name);
        if (raw != "." && raw != "..")
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

void syncFolder(const QString& folder)
{
    // A folder that cannot be opened, or whose fsync fails, is passed over without a report.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool syncFileSystem(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // syncfs writes out the whole file system that holds path, not only that file.
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

SafeFile::SafeFile(const QString& path) : m_path(path) {}

SafeFile::~SafeFile()
{
    // A committed file has no temporary name and no descriptor left, so only an unfinished write
    // is undone here.
    cancel();
}

bool SafeFile::fail(const QString& reason)
{
    m_failed = true;
    m_error = reason;
    // m_failed stops every later open, write, setPermissions, finish and commit, so a failed
    // SafeFile only reports its error.
    dropTemporary();
    return false;
}

bool SafeFile::failErrno(const char* what)
{
    // errno is saved first, as building the message may change it.
    const int error = errno;
    return fail(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error))));
}

bool SafeFile::step(Step s)
{
    return stepAllowed(m_target, s);
}

bool SafeFile::open()
{
    if (m_fd >= 0 || m_failed)
        return false;
    // A link is followed, as the file it names is the one that changes.
    const QFileInfo info(m_path);
    // For a link, the link stays and the file it names is the one replaced.
    m_target = info.isSymLink() ? info.symLinkTarget() : m_path;
    if (m_target.isEmpty())
        return fail(QStringLiteral("No file name"));
    const QFileInfo target(m_target);
    struct stat st {};
    const QByteArray targetName = QFile::encodeName(m_target);
    // An existing file's mode, including its special bits, and its group are kept for the new
    // content; a new file takes the mode open(2) would give it under the umask.
    if (::stat(targetName.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return fail(QStringLiteral("%1 is a folder").arg(m_target));
        m_mode = st.st_mode & 07777;
        m_group = st.st_gid;
    } else {
        m_mode = newFileMode();
    }

    // Stale temporaries of this target are cleared before another one is made, so that they do not
    // pile up beside it.
    removeStale();
    const QString folder = target.absolutePath() + QLatin1Char('/');
    const QString name = kPrefix + target.fileName() + kMarker + QString::number(::getpid()) + QLatin1Char('-');
    // O_EXCL never opens a name that exists, whether a file or a link. EEXIST tries new letters,
    // up to 100 names such as "/data/~$config.json.sf4211-Qx7b2A".
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = folder + name + randomLetters();
        if (!step(Step::Create))
            return failErrno("cannot create the new file");
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              kOwnerOnly);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return failErrno("cannot create the new file");
        m_fd = fd;
        m_temporary = candidate;
        // open(2) takes the umask off; the new content is the owner's alone whatever it is.
        if (::fchmod(m_fd, kOwnerOnly) != 0)
            return failErrno("cannot set the permissions of the new file");
        return true;
    }
    return fail(QStringLiteral("cannot create the new file: no free name"));
}

void SafeFile::removeStale()
{
    const QFileInfo target(m_target);
    const QString folder = target.absolutePath();
    // A name whose removal the step hook refuses is passed over, and a failing unlink is not
    // reported.
    for (const QString& name : staleAmong(namesStartingWith(folder, kPrefix), target.fileName())) {
        if (!step(Step::Remove))
            continue;
        ::unlink(QFile::encodeName(folder + QLatin1Char('/') + name).constData());
    }
}

int SafeFile::removeStaleTemporaries(const QString& folder)
{
    return removeStaleTemporaries(folder, namesStartingWith(folder, kPrefix));
}

int SafeFile::removeStaleTemporaries(const QString& folder, const QStringList& names)
{
    int removed = 0;
    for (const QString& name : staleAmong(names)) {
        const QString path = QDir(folder).filePath(name);
        // Only temporaries that were actually unlinked are counted.
        if (stepAllowed(path, Step::Remove) && ::unlink(QFile::encodeName(path).constData()) == 0)
            ++removed;
    }
    return removed;
}

bool SafeFile::stepAllowed(const QString& path, Step s)
{
    // Refusal sets errno to EIO, so callers that report through failErrno name an I/O error.
    if (!g_stepHook || g_stepHook(path, s))
        return true;
    errno = EIO;
    return false;
}

bool SafeFile::write(const char* data, qint64 size)
{
    if (m_failed || m_fd < 0 || m_finished)
        return false;
    // The fault hook sees the target, the bytes accepted so far and the size of this write.
    // m_written counts buffered bytes too; m_writtenOut counts only those written out.
    if (g_hook && !g_hook(m_target, m_written, size))
        return fail(QStringLiteral("Write failed"));
    m_written += size;
    // Small writes gather in the buffer; a large block goes out as it is.
    if (m_buffer.size() + size < kBufferSize) {
        m_buffer.append(data, size);
        return true;
    }
    return flushBuffer() && writeOut(data, size);
}

bool SafeFile::flushBuffer()
{
    if (!writeOut(m_buffer.constData(), m_buffer.size()))
        return false;
    m_buffer.clear();
    return true;
}

bool SafeFile::writeOut(const char* data, qint64 left)
{
    while (left > 0) {
        if (!step(Step::Write))
            return failErrno("cannot write the new file");
        // A partial write advances the pointer and the loop writes the rest; EINTR is retried, and
        // a write of nothing counts as ENOSPC.
        const ssize_t done = ::write(m_fd, data, size_t(left));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = ENOSPC;
            return failErrno("cannot write the new file");
        }
        data += done;
        left -= done;
        m_writtenOut += done;
    }
    if (m_writeBehind && m_synced && m_writtenOut - m_handedOver >= kWriteBehind) {
        // Only a start: whatever becomes of it, the sync of finish writes and checks everything.
        ::sync_file_range(m_fd, m_handedOver, m_writtenOut - m_handedOver, SYNC_FILE_RANGE_WRITE);
        // m_handedOver marks the end of the range last handed to the kernel.
        m_handedOver = m_writtenOut;
    }
    return true;
}

bool SafeFile::setPermissions(QFileDevice::Permissions permissions)
{
    if (m_failed || m_fd < 0)
        return false;
    // Only recorded here; finish applies it. It replaces the mode taken from the existing file,
    // special bits included.
    m_mode = modeOf(permissions);
    return true;
}

bool SafeFile::finish()
{
    if (m_failed || m_fd < 0)
        return false;
    // finish runs once; a second call, such as commit's after an explicit finish, does nothing.
    if (m_finished)
        return true;
    if (!flushBuffer())
        return false;
    // A file system that has nothing to sync (EINVAL) has written the data already.
    if (m_synced && (!step(Step::Sync) || (::fsync(m_fd) != 0 && errno != EINVAL)))
        return failErrno("cannot write the new file to the disk");
    // The whole content is written: it takes the final group and mode now, before the rename, so that the file in
    // place has them at every moment (a crash after the rename must not leave it the owner's alone). The group
    // is the replaced file's, for a folder shared by a group; a writer outside that group keeps its own.
    struct stat st {};
    if (m_group != gid_t(-1) && ::fstat(m_fd, &st) == 0 && st.st_gid != m_group)
        (void)::fchown(m_fd, uid_t(-1), m_group);
    // The temporary has been kOwnerOnly since open, so that mode needs no change.
    if (m_mode != kOwnerOnly && ::fchmod(m_fd, m_mode) != 0)
        return failErrno("cannot set the permissions of the new file");
    m_finished = true;
    return true;
}

bool SafeFile::commit()
{
    if (!finish())
        return false;
    if (!step(Step::Rename) ||
        ::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_target).constData()) != 0)
        return failErrno("cannot put the new file in place");
    // The name is cleared before anything else so that cancel, or the destructor, cannot unlink
    // the file now in place.
    m_temporary.clear();
    ::close(m_fd);
    m_fd = -1;
    // Without syncing, the folder is not synced either.
    if (!m_synced)
        return true;
    // The rename itself reaches the disk with the folder.
    syncFolder(QFileInfo(m_target).absolutePath());
    return true;
}

void SafeFile::dropTemporary()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(QFile::encodeName(m_temporary).constData());
        m_temporary.clear();
    }
    m_buffer.clear();
}

void SafeFile::cancel()
{
    dropTemporary();
}

QString SafeFile::errorString() const
{
    return m_error;
}

void SafeFile::setFaultHook(FaultHook hook)
{
    g_hook = std::move(hook);
}

void SafeFile::setStepHook(StepHook hook)
{
    g_stepHook = std::move(hook);
}

bool SafeFile::isTemporaryName(const QString& fileName)
{
    return temporaryPattern().match(fileName).hasMatch();
}

bool SafeFile::writeWhole(const QString& path, const QByteArray& data, QString* error)
{
    SafeFile f(path);
    // On any failure the destructor removes the temporary.
    const bool ok = f.open() && f.write(data) && f.commit();
    if (!ok && error)
        *error = f.errorString();
    return ok;
}

InPlaceFile::InPlaceFile(const QString& path) : m_path(path) {}

InPlaceFile::~InPlaceFile()
{
    close();
}

// The source's descriptor becomes -1, so only one object closes it.
InPlaceFile::InPlaceFile(InPlaceFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size),
      m_identity(other.m_identity), m_error(std::move(other.m_error))
{
}

InPlaceFile& InPlaceFile::operator=(InPlaceFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_identity = other.m_identity;
        m_error = std::move(other.m_error);
    }
    return *this;
}

bool InPlaceFile::failErrno(const char* what)
{
    const int error = errno;
    m_error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
    errno = error;
    return false;
}

bool InPlaceFile::open()
{
    // Any earlier descriptor is closed first. O_NOFOLLOW refuses a link at the path itself.
    close();
    // Without the access time where the owner may: a read of the end would otherwise change the file's record
    // on the disk as well.
    m_fd = openRegularFile(m_path, O_RDWR | O_NOFOLLOW | O_NOATIME);
    if (m_fd < 0)
        return failErrno("cannot open the file");
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        failErrno("cannot open the file");
        close();
        return false;
    }
    m_size = st.st_size;
    // The identity records which file was opened and how it stood: device, inode, size and change
    // time in nanoseconds.
    m_identity = {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                  qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
    return true;
}

void InPlaceFile::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool InPlaceFile::readAt(qint64 offset, qint64 size, QByteArray& out)
{
    // Exactly size bytes are read. An end of file before that is reported as ENODATA, and out is
    // left holding size bytes even then.
    out.resize(size);
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(m_fd, out.data() + done, size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = ENODATA;
            return failErrno("cannot read the file");
        }
        done += got;
    }
    return true;
}

bool InPlaceFile::writeAt(qint64 offset, const QByteArray& data)
{
    if (!SafeFile::stepAllowed(m_path, SafeFile::Step::Write))
        return failErrno("cannot write the file");
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::pwrite(m_fd, data.constData() + done, size_t(data.size() - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return failErrno("cannot write the file");
        }
        done += n;
    }
    // Writing past the end grows m_size; writing inside the file never shrinks it.
    m_size = std::max(m_size, offset + done);
    return true;
}

bool InPlaceFile::truncate(qint64 size)
{
    if (!SafeFile::stepAllowed(m_path, SafeFile::Step::Truncate) || ::ftruncate(m_fd, off_t(size)) != 0)
        return failErrno("cannot shorten the file");
    m_size = size;
    return true;
}

bool InPlaceFile::sync()
{
    // fdatasync writes the data and what is needed to read it back; EINVAL means there is nothing
    // to sync.
    if (!SafeFile::stepAllowed(m_path, SafeFile::Step::Sync) || (::fdatasync(m_fd) != 0 && errno != EINVAL))
        return failErrno("cannot write the file to the disk");
    return true;
}

bool InPlaceFile::withinOnePage(qint64 offset, qint64 size)
{
    // Read once; 4096 when sysconf gives nothing. With pages of 4096, offset 4000 and size 96 end
    // at byte 4095 (true), while size 97 reaches 4096 (false).
    static const qint64 page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
    return size <= 0 || offset / page == (offset + size - 1) / page;
}

} // namespace win
