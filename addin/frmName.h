#pragma once

#include "controls/Form.h"

namespace controls {
class Edit;
class Label;
class PushButton;
class TabControl;
} // namespace controls

// The modal prompt for one name (a new folder or document, or a new name). It does not judge the text: an empty
// name comes back too, and the caller decides. Enter confirms, Escape and the close button cancel.
class frmName : public controls::Form
{
    Q_OBJECT
public:
    frmName();

    // Shows `name` in the field; true and the entered text when the user confirms, false with `name` unchanged
    // when the prompt is cancelled or closed.
    bool inputName(QString& name);

    controls::TabControl* TabControl1;
    controls::Label* lblName;
    controls::Edit* edtName;
    controls::PushButton* btnOK;
    controls::PushButton* btnCancel;

protected:
    void onActivate() override;
    void onCloseRequest() override { btnCancel_Click(); }

private:
    void btnOK_Click();
    void btnCancel_Click();

    bool m_ok = false;
};
