#pragma once

#include "LockChangeRun.h"

#include <QString>
#include <QtGlobal>
#include <memory>

class QWidget;
class TConfigBO;

namespace launcher {

// The lock-password change as the launcher's windows reach it: the windows only decide when; this object asks,
// walks, re-keys and stores the record's new lock (tests put a recording one in its place).
class LockChange
{
public:
    virtual ~LockChange() = default;

    // The Password button, after the lock password of the current library was checked.
    virtual LockChangeResult ShowModify(QWidget* owner) = 0;
    // The library dialog's walk over library libNumber of the configuration in memory, whose record holds the
    // dialog's values: the record is stored with the old lock first and with the new one once every document
    // carries it. NotStarted: nothing was stored.
    virtual LockChangeResult Start(qint16 libNumber, const QString& oldPassword, const QString& newPassword,
                                   QWidget* owner) = 0;
    // Whether the typed text opens library libNumber (its lock password, or either one of a pending change).
    virtual bool accepts(qint16 libNumber, const QString& password) = 0;
    // Completes a change that an earlier run left pending.
    virtual void completePending(QWidget* owner) = 0;
};

std::unique_ptr<LockChange> makeLockChange(TConfigBO& config);

} // namespace launcher
