#pragma once

#include "controls/ControlsExport.h"

#include <QCheckBox>

namespace controls {

// A check box; its value is 1 when ticked, 0 when not.
class CONTROLS_EXPORT CheckBox : public QCheckBox
{
    Q_OBJECT
public:
    CheckBox(QWidget* parent, const QString& name);
    void setCaption(const QString& caption) { setText(caption); }
    int value() const { return isChecked() ? 1 : 0; }
    void setValue(int value) { setChecked(value == 1); }
};

} // namespace controls
