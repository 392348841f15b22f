#pragma once

#include <QString>
#include <optional>

class TConfigBO;
class TConfigLibVO;

// The lock-password change that has been started but not yet finished over every document of its library:
// "lockchange.dat" beside lib.dat (owner only, enciphered under the configuration key as lib.dat is). The
// launcher writes it before its walk and removes it when every document is done; the add-in reads it, so that
// what it writes into such a library carries the lock the walk gives every document. While it exists, the
// library's documents may carry either password.
struct PendingLockChange
{
    qint16 libNumber = 0; // 1-based number in the library list when the change began
    // What identifies the library if the list changed meanwhile.
    QString name;
    bool isFtp = false;
    QString rootFolder;
    QString ftpServer;
    QString oldPassword;
    QString newPassword;
    // The library stays marked encrypted under an empty lock password.
    bool staysEncrypted = false;

    // Whether this change belongs to that library record.
    bool names(const TConfigLibVO& lib) const;
    // The lock flag the record holds together with the lock password.
    bool encryptedWith(const QString& password) const { return staysEncrypted || !password.isEmpty(); }
    // Whether a document locked with password is one of this change's (an empty password locks nothing).
    bool carries(const QString& password) const
    {
        return !password.isEmpty() && (password == oldPassword || password == newPassword);
    }
};

// The lock a library's documents are written under: enciphered under password, or plain.
struct LibraryLock
{
    bool encrypted = false;
    QString password;
    bool operator==(const LibraryLock&) const = default;
};

namespace PLockChange {

QString recordPath(TConfigBO& config);
// The pending change; none when there is none. A record that cannot be read is a win::Error.
std::optional<PendingLockChange> read(TConfigBO& config);
// Written beside its place, flushed and renamed in, the folder flushed too: once this returns, the change
// survives a crash. Throws win::Error.
void write(TConfigBO& config, const PendingLockChange& change);
// The pending change over that library, if one is.
std::optional<PendingLockChange> pendingFor(TConfigBO& config, const TConfigLibVO& lib);

// The pending change over that library; none also when the record cannot be read (logged): a change that
// cannot be known opens nothing more than the library's own lock.
std::optional<PendingLockChange> pendingForOpening(TConfigBO& config, const TConfigLibVO& lib);
// Whether password unlocks lib: its recorded lock password, or either password of a change pending over it.
bool opens(TConfigBO& config, const TConfigLibVO& lib, const QString& password);

// The lock a document of library lib (a record as it was when a document was read from it) must carry when it
// is written now: the pending change's new password while one is recorded over the library (its old one while
// an unlocking change is: the walk unlocks what it finds under it), else the lock of the library's record as
// the configuration holds it now (found by where the library lies; lib itself when the list no longer has it).
// Throws win::Error when the configuration or the pending change cannot be read.
LibraryLock currentLock(TConfigBO& config, const TConfigLibVO& lib);

} // namespace PLockChange
