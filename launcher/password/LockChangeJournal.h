#pragma once

#include <QString>
#include <optional>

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

    // The lock flag the record holds together with the lock password.
    bool encryptedWith(const QString& password) const { return staysEncrypted || !password.isEmpty(); }

    // Whether this change belongs to that library record.
    bool names(const TConfigLibVO& lib) const;
};

class PasswordJournal
{
public:
    explicit PasswordJournal(TConfigBO& config);

    QString path() const;
    // The pending change; none when there is no journal or it cannot be read (a damaged journal is reported
    // as an error by errorText()).
    std::optional<PendingLockChange> read();
    // Written beside its place, flushed and renamed in, the folder flushed too: once this returns, the change
    // survives a crash. Throws win::Error.
    void write(const PendingLockChange& change);
    // Removes the journal durably. Throws win::Error.
    void remove();
    // Why the last read found a journal it could not use; "" otherwise.
    QString errorText() const { return m_error; }

private:
    TConfigBO& m_config;
    QString m_error;
};
