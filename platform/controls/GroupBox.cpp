/*
 * Qt's group box, given an object name at construction; its caption is the title.
 */
#include "GroupBox.h"

namespace controls {

GroupBox::GroupBox(QWidget* parent, const QString& name) : QGroupBox(parent)
{
    setObjectName(name);
}

} // namespace controls
