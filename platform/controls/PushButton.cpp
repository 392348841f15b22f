#include "PushButton.h"

namespace controls {

PushButton::PushButton(QWidget* parent, const QString& name) : QPushButton(parent)
{
    setObjectName(name);
    // Enter presses the form's default button, not whichever button has the focus.
    setAutoDefault(false);
}

} // namespace controls
