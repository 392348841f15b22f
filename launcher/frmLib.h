#pragma once

#include "controls/Form.h"

#include <QtGlobal>
#include <functional>
#include <memory>

class TConfigLibVO;
namespace controls {
class Edit;
class Label;
class PushButton;
class RadioButton;
class TabControl;
} // namespace controls
class TConfigBO;

namespace launcher {
class LockChange;
}

// The dialog for one library, local or FTP: adds a library to the list or edits one. Hidden, not destroyed,
// between uses, so the name fields keep what they last held.
class frmLib : public controls::Form
{
    Q_OBJECT
public:
    frmLib(TConfigBO& config, launcher::LockChange& lockChange);

    // Shows the empty dialog modal beside the caller; True when a library was added (it is then the current one).
    bool DoAdd(QWidget* caller);
    // Shows the dialog filled from library libNumber (1-based), modal; True when the edit was saved.
    bool DoModify(qint16 libNumber, QWidget* caller);

    void LoadCaptions();
    void ResetLibFields();
    void UpdateLocalLock();
    void UpdateFtpLock();
    void btnOK_Click();
    void btnCancel_Click();
    void btnLocalRootFolder_Click();
    void btnTestFtp_Click();
    bool result() const { return m_result; }

    controls::TabControl* TabControl2;
    controls::PushButton* btnOK;
    controls::PushButton* btnCancel;

    controls::Label* lblLocalLibName;
    controls::Edit* edtLocalLibName;
    controls::Label* lblLocalRootFolder;
    controls::Edit* edtLocalRootFolder;
    controls::PushButton* btnLocalRootFolder;
    controls::Label* lblLocalReadonly;
    controls::RadioButton* rbLocalReadonlyYes;
    controls::RadioButton* rbLocalReadonlyNo;
    controls::Label* lblLocalLock;
    controls::RadioButton* rbLocalLockYes;
    controls::RadioButton* rbLocalLockNo;
    controls::Label* lblLocalLockPassword;
    controls::Edit* edtLocalLockPassword;
    controls::Label* lblLocalConfirmPassword;
    controls::Edit* edtLocalConfirmPassword;

    controls::Label* lblFtpLibName;
    controls::Edit* edtFtpLibName;
    controls::Label* lblFtpServer;
    controls::Edit* edtFtpServer;
    controls::PushButton* btnTestFtp;
    controls::Label* lblFtpUser;
    controls::Edit* edtFtpUser;
    controls::Label* lblFtpPassword;
    controls::Edit* edtFtpPassword;
    controls::Label* lblFtpRootFolder;
    controls::Edit* edtFtpRootFolder;
    controls::Label* lblFtpReadonly;
    controls::RadioButton* rbFtpReadonlyYes;
    controls::RadioButton* rbFtpReadonlyNo;
    controls::Label* lblFtpLock;
    controls::RadioButton* rbFtpLockYes;
    controls::RadioButton* rbFtpLockNo;
    controls::Label* lblFtpLockPassword;
    controls::Edit* edtFtpLockPassword;
    controls::Label* lblFtpConfirmPassword;
    controls::Edit* edtFtpConfirmPassword;

protected:
    void onCloseRequest() override { btnCancel_Click(); }

private:
    void placeBeside(QWidget* caller);
    bool isFtpTab() const;
    void FormToLib(TConfigLibVO& lib) const;
    // Shows a message with the product caption as its title.
    void say(const QString& text);
    // The tab's own checks of a local root folder; shows the refusal.
    bool rootFolderAccepted();
    // Every text of the tab that the record would store can be stored; shows the refusal naming the field.
    bool valuesStorable(bool ftp, bool locked);
    // Runs the lock-password walk for library libNumber of the configuration in memory, after asking when it is
    // to encrypt documents. True when it stored the record (the walk started).
    // Saves the configuration in memory; False, with message 2501, when it cannot be written.
    bool save();
    // Undoes the in-memory edit when it was not stored.
    static bool keepOrUndo(bool done, const std::function<void()>& undo);
    bool runWalk(qint16 libNumber, const QString& oldPassword, const QString& newPassword);

    TConfigBO& m_config;
    launcher::LockChange& m_lockChange;
    bool m_result = false;
};
