#pragma once

#include "controls/Form.h"

class TConfigBO;
namespace controls {
class CheckBox;
class Label;
class PushButton;
class TabControl;
} // namespace controls

// The small window beside the lock-password prompt that names the default lock password and offers to stop
// reminding. The prompt places it and shows it modal.
class frmRemindPassword : public controls::Form
{
    Q_OBJECT
public:
    explicit frmRemindPassword(TConfigBO& config);

    controls::TabControl* TabControl1;
    controls::Label* lblRemind;
    controls::CheckBox* cbNotRemind;
    controls::PushButton* btnCancel;

private:
    void LoadCaptions();
    void btnCancel_Click();

    TConfigBO& m_config;
};
