#pragma once

#include "controls/ControlsExport.h"

#include <QPushButton>

namespace controls {

// A push button. Its caption marks the access key with "&"; a checkable one keeps a checked state
// (setCheckable/setChecked), a drop-down one carries a menu (setMenu). A button of the drop-down style shows the
// drop-down arrow and, instead of a click, reports DropDown when it is pressed, so that its owner prepares and
// places the menu itself.
class CONTROLS_EXPORT PushButton : public QPushButton
{
    Q_OBJECT
public:
    PushButton(QWidget* parent, const QString& name);
    void setCaption(const QString& caption) { setText(caption); }
    void setDropDownStyle(bool dropDown);
    bool dropDownStyle() const { return m_dropDown; }

signals:
    void DropDown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_dropDown = false;
};

} // namespace controls
