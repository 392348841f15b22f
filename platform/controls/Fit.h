#pragma once

#include "controls/ControlsExport.h"

class QWidget;

// The forms' places and sizes in twips were laid out for another platform's dialog font; in this platform's font a
// text can need more room than its control has.
namespace controls {

// How many pixels the control's text lacks in width to show whole in the control's own font: its label text, or
// its button, check box or radio button caption (0 when it fits or the control shows no such text).
CONTROLS_EXPORT int textOverflow(const QWidget* control);

// Widens every control of the form whose text does not fit, and the form with it: all places and widths inside
// are stretched across by the one factor that the tightest text needs, so that the controls keep their order and
// alignment. Heights stay. Forms call it each time before they are shown; it never narrows anything.
CONTROLS_EXPORT void fitTexts(QWidget* form);

} // namespace controls
