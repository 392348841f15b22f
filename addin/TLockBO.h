#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

class HostFacts;
class TConfigBO;
class TConfigLibVO;
class frmPassword;

namespace controls {
template <class F> class FormInstance;
}

// The lock of this add-in instance's libraries. The lock state names the library (its place: local root, or
// server, account and root) whose lock password was given in this connection, and the password it was given
// with; nothing else is shown or opened of an encrypted library. Another program's save may change the list, the
// records and their passwords: a library whose record no longer takes the password it was passed with is locked
// again. Unlocking and locking carry over to the add-in in the other running Office applications through their
// COMAddIns (never starting one), for that library only. The password leaves this instance only after it
// matched, and is never logged.
class TLockBO
{
public:
    // prompt: the lock-password form, loaded when the lock asks for the password.
    TLockBO(TConfigBO& config, const HostFacts& host, controls::FormInstance<frmPassword>& prompt)
        : m_config(config), m_host(host), m_prompt(prompt)
    {
    }
    TLockBO(const TLockBO&) = delete;
    TLockBO& operator=(const TLockBO&) = delete;

    // True while lib (a library of the list; by default the current one) stays locked: it is encrypted with a
    // lock password that was not given in this connection. Asks for it once when needed; a wrong one shows
    // message 2521, a right one unlocks lib here and in the other applications. Errors of the configuration
    // reach the caller.
    bool IsLockedByForm();
    bool IsLockedByForm(const std::shared_ptr<TConfigLibVO>& lib);
    // Relocks, then unlocks library libIndex (from 1) and makes it current in memory when it is unencrypted or
    // the password opens it. True when still locked.
    bool IsLockPassword(qint16 libIndex, const QString& password);
    void DoUnlock(qint16 libIndex, const QString& lockPassword) { IsLockPassword(libIndex, lockPassword); }
    void DoLock() { m_passed.reset(); }
    // DoLock / DoUnlock on the add-in of the other running Office applications; every failure is ignored.
    void LockOthers();
    void UnlockOthers(qint16 libIndex, const QString& lockPassword);
    // No lock was passed in this connection since it was made or last locked.
    bool isLocked() const { return !m_passed; }
    // lib may be shown and its documents opened: it has no lock, or its lock was passed in this connection with
    // a password that still opens it.
    bool isPassedFor(const TConfigLibVO& lib) const;
    // lib is encrypted with a lock password: it opens only with it.
    static bool hasLock(const TConfigLibVO& lib);
    // The one comparison of a typed or handed-over password with a library's lock (exact, letter case counts):
    // its recorded lock password, or either password of a lock change pending over it.
    bool opens(const TConfigLibVO& lib, const QString& password) const;

private:
    // The other applications' classes, in calling order, for this host's kind.
    QStringList otherApplications() const;
    void callOthers(const QString& member, const QVariantList& args);
    // The number of lib in the list as it is now (the same record, else the same place); 0 when it is not there.
    qint16 numberOf(const std::shared_ptr<TConfigLibVO>& lib);

    struct Passed
    {
        std::shared_ptr<TConfigLibVO> place; // a copy of the record as it was passed
        QString password;
    };

    TConfigBO& m_config;
    const HostFacts& m_host;
    controls::FormInstance<frmPassword>& m_prompt;
    std::optional<Passed> m_passed;
};
