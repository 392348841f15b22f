#pragma once

#include "controls/ControlsExport.h"

#include <QPushButton>

namespace controls {

// A push button. Its caption marks the access key with "&"; a checkable one keeps a checked state
// (setCheckable/setChecked), a drop-down one carries a menu (setMenu).
class CONTROLS_EXPORT PushButton : public QPushButton
{
    Q_OBJECT
public:
    PushButton(QWidget* parent, const QString& name);
    void setCaption(const QString& caption) { setText(caption); }
};

} // namespace controls
