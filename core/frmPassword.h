#pragma once

#include "frmRemindPassword.h"

#include "controls/Form.h"
#include "controls/FormInstance.h"

class TConfigBO;
namespace controls {
class Edit;
class Label;
class PushButton;
class TabControl;
} // namespace controls

// The modal prompt for the lock password of the current library. It only collects the text; the caller
// compares it. While the current library still has the default lock password and the reminder is on, the
// reminder opens beside the prompt. Enter confirms, Escape cancels.
class frmPassword : public controls::Form
{
    Q_OBJECT
public:
    explicit frmPassword(TConfigBO& config);

    // True and the typed text when the user confirms a non-empty text; False, password unchanged, on Cancel or
    // close. Errors reading the configuration reach the caller before the prompt shows.
    bool inputPassword(QString& password);

    frmRemindPassword& reminder() { return m_reminder.get(); }

    controls::TabControl* TabControl1;
    controls::Label* lblPassword;
    controls::Edit* edtPassword;
    controls::PushButton* btnOK;
    controls::PushButton* btnCancel;

protected:
    void onActivate() override;
    void onCloseRequest() override { btnCancel_Click(); }

private:
    void LoadCaptions();
    void btnOK_Click();
    void btnCancel_Click();

    TConfigBO& m_config;
    bool m_ok = false;
    bool m_remind = false;
    controls::FormInstance<frmRemindPassword> m_reminder;
};
