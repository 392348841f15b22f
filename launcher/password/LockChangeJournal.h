#pragma once

#include "TCryptBO.h"

#include <QString>
#include <optional>
#include <vector>

class TConfigBO;
class TConfigLibVO;

// The lock-password change that has been started but not yet finished over every document of its library,
// kept in the data folder beside lib.dat (owner only, enciphered under the configuration key as lib.dat is), so
// that a change cut short by a crash or a kill is known at the next start and can be completed. While it
// exists, the library's documents may carry either password.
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
};

// A trailer about to be written in place, kept until the file system has it on its disk: after a power loss
// the document's end may be neither the old nor the new one, and this is what puts the new one there.
struct JournaledTrailer
{
    QString path;
    TCryptBO::TrailerChange change;
};

// Every operation throws win::Error when the journal cannot be read or written.
class LockChangeJournal
{
public:
    explicit LockChangeJournal(TConfigBO& config);

    QString path() const;
    // The pending change; none when there is no journal. A journal that cannot be read is an error.
    std::optional<PendingLockChange> read();
    // Written beside its place, flushed and renamed in, the folder flushed too: once this returns, the change
    // survives a crash.
    void write(const PendingLockChange& change);
    // Removes the journal durably, the trailers it holds first.
    void remove();

    // Durably adds trailers that are about to be written; each call adds a file of its own.
    void addTrailers(const std::vector<JournaledTrailer>& trailers);
    std::vector<JournaledTrailer> trailers();
    // Once the file system holds the trailers on its disk.
    void removeTrailers();

private:
    QStringList trailerFiles() const;

    TConfigBO& m_config;
};
