#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class HostFacts;
class TConfigBO;
class frmPassword;

namespace controls {
template <class F> class FormInstance;
}

// The lock of this add-in instance's library pane. The pane may not open until the current library's lock
// password was given (locked from creation). Unlocking and locking carry over to the add-in in the other running
// Office applications through their COMAddIns (never starting one). The password leaves this instance only after
// it matched, and is never logged.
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

    // True while the pane stays locked: the current library is encrypted with a lock password and the user did
    // not give it. Asks for it once when needed; a wrong one shows message 2521, a right one unlocks the other
    // applications too. Errors of the configuration reach the caller.
    bool IsLockedByForm();
    // Relocks, then unlocks and makes library libIndex (from 1) current in memory when it is unencrypted or the
    // password matches. True when still locked.
    bool IsLockPassword(qint16 libIndex, const QString& password);
    void DoUnlock(qint16 libIndex, const QString& lockPassword) { IsLockPassword(libIndex, lockPassword); }
    void DoLock() { m_locked = true; }
    // DoLock / DoUnlock on the add-in of the other running Office applications; every failure is ignored.
    void LockOthers();
    void UnlockOthers(qint16 libIndex, const QString& lockPassword);
    bool isLocked() const { return m_locked; }

private:
    // The other applications' classes, in calling order, for this host's kind.
    QStringList otherApplications() const;
    void callOthers(const QString& member, const QVariantList& args);
    // The configuration as the files now hold it: another process may have changed the list since it was read.
    void refreshConfig();

    TConfigBO& m_config;
    const HostFacts& m_host;
    controls::FormInstance<frmPassword>& m_prompt;
    bool m_locked = true;
};
