#pragma once

#include "controls/ControlsExport.h"

#include <QRadioButton>

namespace controls {

// A radio button. Buttons with the same parent exclude each other.
class CONTROLS_EXPORT RadioButton : public QRadioButton
{
    Q_OBJECT
public:
    RadioButton(QWidget* parent, const QString& name);
    void setCaption(const QString& caption) { setText(caption); }
};

} // namespace controls
