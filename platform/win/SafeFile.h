#pragma once

#include "win/WinExport.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <functional>
#include <sys/types.h>

namespace win {

// Writes the whole new content of a file beside it and renames it into place on commit, so that the file
// on disk is at every moment the complete old one or the complete new one. The file may be the one being read.
//
// Every write, the sync of the data and the rename are checked: any failure (a full disk included) leaves the
// old file as it was, removes the new content and makes commit return false with the reason in errorString.
// The new content is written to "~$<name>.sf<pid>-<six letters>" beside the target (never a document by its
// name), created owner-only; a later write of the same target removes such files that a process which no
// longer runs left behind.
class WIN_EXPORT SafeFile
{
public:
    explicit SafeFile(const QString& path);
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    bool open();
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    // Permissions the file has once it is in place (by default those of the file it replaces, or the usual ones
    // of a new file). While it is written the new content is readable by its owner only; finish gives it these
    // permissions, and the replaced file's group, before the rename.
    bool setPermissions(QFileDevice::Permissions permissions);
    // A file that only copies what is kept durably elsewhere (a working copy made from its library) need not
    // reach the disk before it is used: unsynced, commit still puts the complete new content in place in one
    // step, but neither the data nor the folder is synced. Synced by default.
    void setSynced(bool synced) { m_synced = synced; }
    // For a large file: its data is handed to the disk every few megabytes while more is written, so that the
    // sync of commit finds little left to write. Off by default.
    void setWriteBehind(bool writeBehind) { m_writeBehind = writeBehind; }
    // Writes out everything and syncs it to the disk; after it only the rename of commit is left. Lets a caller
    // that replaces several files fail before it has renamed any.
    bool finish();
    // finish, then renames the new content into place.
    bool commit();
    // Drops the new content; the target stays as it was.
    void cancel();
    QString errorString() const;

    // Tests make writes fail: the hook sees the path and how many bytes were written before this block, and
    // answers false to fail the block. Nothing of the failed write reaches the target.
    using FaultHook = std::function<bool(const QString& path, qint64 written, qint64 size)>;
    static void setFaultHook(FaultHook hook);

    // Tests see every step that changes a file: creating the new content, each write of it to the disk, its
    // sync, the rename into place and the removal of a stale temporary file. The hook gets the target's path and
    // answers false to make the step fail as an input/output error would.
    enum class Step { Create, Write, Sync, Rename, Remove, Truncate };
    using StepHook = std::function<bool(const QString& path, Step step)>;
    static void setStepHook(StepHook hook);

    // Whether a file name is one of the temporary names this class gives the new content of a target.
    static bool isTemporaryName(const QString& fileName);
    // Removes the temporary files in folder (not below it) that processes which no longer run left behind; a
    // live writer's file stays. Returns how many were removed.
    static int removeStaleTemporaries(const QString& folder);
    // The same among names of folder listed already (namesStartingWith "~$"), for a caller that looks at them too.
    static int removeStaleTemporaries(const QString& folder, const QStringList& names);

    // Replaces the file with data in one step; false (file untouched) on any failure.
    static bool writeWhole(const QString& path, const QByteArray& data, QString* error = nullptr);

    // Whether the step hook lets a step on path go ahead (errno EIO when not): the other durable steps of this
    // file layer are seen by the same hook.
    static bool stepAllowed(const QString& path, Step s);

private:
    bool fail(const QString& reason);
    bool failErrno(const char* what);
    bool step(Step s);
    bool flushBuffer();
    bool writeOut(const char* data, qint64 size);
    void removeStale();
    void dropTemporary();

    QString m_path;      // as given
    QString m_target;    // the file that is replaced (a link's target)
    QString m_temporary; // the new content until commit
    int m_fd = -1;
    unsigned m_mode = 0; // of the target after commit
    gid_t m_group = gid_t(-1); // of the file replaced; none for a new file
    QByteArray m_buffer;
    qint64 m_written = 0;
    bool m_failed = false;
    bool m_finished = false;
    bool m_synced = true;
    bool m_writeBehind = false;
    qint64 m_writtenOut = 0; // to the file
    qint64 m_handedOver = 0; // of that, whose writing to the disk was started
    QString m_error;
};

// An existing file changed where it stands, for changes too small to be worth a copy (a document's trailer).
// Nothing here is atomic by itself: the caller orders its writes so that every state between them is usable, and
// keeps what a power loss needs to repair them. Never opened through a link; every step is seen by SafeFile's
// step hook (Write, Truncate, Sync).
class WIN_EXPORT InPlaceFile
{
public:
    explicit InPlaceFile(const QString& path);
    ~InPlaceFile();
    InPlaceFile(InPlaceFile&& other) noexcept;
    InPlaceFile& operator=(InPlaceFile&& other) noexcept;
    InPlaceFile(const InPlaceFile&) = delete;
    InPlaceFile& operator=(const InPlaceFile&) = delete;

    // A regular file that exists, for reading and writing.
    bool open();
    void close();
    const QString& path() const { return m_path; }
    qint64 size() const { return m_size; }
    // Exactly size bytes from offset.
    bool readAt(qint64 offset, qint64 size, QByteArray& out);
    // One write call. The kernel copies a write into the file page by page and a killed process stops only
    // between pages, so a write that lies within one page (withinOnePage) is done whole or not at all.
    bool writeAt(qint64 offset, const QByteArray& data);
    bool truncate(qint64 size);
    // The file's data on the disk.
    bool sync();
    QString errorString() const { return m_error; }

    // Which file open found and in what state: two opens of a file that nothing changed in between (nor
    // replaced) give the same.
    struct Identity
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 changedNs = 0; // the change time
        bool operator==(const Identity&) const = default;
    };
    const Identity& identity() const { return m_identity; }

    static bool withinOnePage(qint64 offset, qint64 size);

private:
    bool failErrno(const char* what);

    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
    Identity m_identity;
    QString m_error;
};

// Renames a file over another and makes the rename durable; false (errno set) when it could not be made.
WIN_EXPORT bool renameDurably(const QString& from, const QString& to);
// Removes files (one that is not there counts as removed) and makes the removals durable; false (errno set) at
// the first that could not be removed.
WIN_EXPORT bool removeDurably(const QStringList& paths);
// The names in folder (not below it) that begin with prefix, in the order the file system gives; none when it
// cannot be read. Cheap for a folder of many other names: only the matching ones are decoded.
WIN_EXPORT QStringList namesStartingWith(const QString& folder, const QString& prefix);
// Makes the creations, renames and removals in folder durable.
WIN_EXPORT void syncFolder(const QString& folder);
// Writes everything the file system holding path has pending to its disk (one flush for many files written
// without their own). False when it could not.
WIN_EXPORT bool syncFileSystem(const QString& path);

} // namespace win
