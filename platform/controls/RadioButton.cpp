/*
 * Gives a radio button the object name it is found by.
 */
#include "RadioButton.h"

namespace controls {

RadioButton::RadioButton(QWidget* parent, const QString& name) : QRadioButton(parent)
{
    setObjectName(name);
}

} // namespace controls
