#pragma once

#include <QStringList>

class QWidget;

namespace testsupport {

// The texts a form cuts: every label, push button, check box, radio button and list header of the form (shown or
// not) whose text is wider than the room its control gives it, measured with QFontMetrics of the control's own
// font, and every such control that reaches outside its parent or another widget around it up to the form. One line each, "<name>: <text> ...".
QStringList cutTexts(const QWidget* form);

} // namespace testsupport
