#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

class QWidget;
class TConfigBO;

namespace launcher {

// The lock-password change over every document of a library, as the launcher's windows start it. The forms
// only decide when; this object asks, walks and re-keys.
class PasswordChange
{
public:
    virtual ~PasswordChange() = default;

    // The Password button of the main window, after the lock password of the current library was checked: asks
    // for the old and the new lock password and re-keys the current library's documents.
    virtual void ShowModify(QWidget* owner) = 0;

    // The library dialog's walk: re-keys every document of library `libNumber` (1-based) of the configuration in
    // memory, whose record already holds the dialog's new values, from `oldPassword` to `newPassword`, with a
    // progress window over `owner`. The walk runs over that library whichever one is current. True when it
    // ended without error; the caller saves the configuration only then. Failures are shown by the walk itself.
    virtual bool Start(qint16 libNumber, const QString& oldPassword, const QString& newPassword, QWidget* owner) = 0;
};

// The program's lock-password change over the configuration service it shares with the windows.
std::unique_ptr<PasswordChange> makePasswordChange(TConfigBO& config);

} // namespace launcher
