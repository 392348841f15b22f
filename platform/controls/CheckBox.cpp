/*
 * Builds the check box and gives it the passed name as its object name.
 */
#include "CheckBox.h"

namespace controls {

CheckBox::CheckBox(QWidget* parent, const QString& name) : QCheckBox(parent)
{
    setObjectName(name);
}

} // namespace controls
