#pragma once

#include "LockChangeRun.h"

#include "controls/Form.h"

class TConfigBO;
namespace controls {
class Edit;
class Label;
class PushButton;
} // namespace controls

// The dialog for a new lock password of the current library. OK checks the entries and runs the change
// (RunLockPasswordChange); Cancel hides it. Hidden, not destroyed, between uses.
class frmPasswordModify : public controls::Form
{
    Q_OBJECT
public:
    explicit frmPasswordModify(TConfigBO& config, QWidget* owner = nullptr);

    // Empties the three fields and shows the dialog modal. Returns how the change ended; NotStarted when the
    // dialog was cancelled.
    LockChangeResult ShowModify();

    controls::Label* lblOldPassword;
    controls::Label* lblNewPassword;
    controls::Label* lblAgainPassword;
    controls::Edit* edtOldPassword;
    controls::Edit* edtNewPassword;
    controls::Edit* edtAgainPassword;
    controls::PushButton* btnOK;
    controls::PushButton* btnCancel;

protected:
    void onCloseRequest() override { btnCancel_Click(); }

private:
    void LoadCaptions();
    void btnOK_Click();
    void btnCancel_Click();
    void message(int id);

    TConfigBO& m_config;
    LockChangeResult m_result = LockChangeResult::NotStarted;
};
