#pragma once

#include <QStringList>

class QWidget;

namespace testsupport {

// The texts a form cuts: every label, push button, check box, radio button and list header of the form (shown or
// not) whose text is wider than the room its control gives it, measured with QFontMetrics of the control's own
// font, and every such control that reaches outside its parent or another widget around it up to the form. One line each, "<name>: <text> ...".
QStringList cutTexts(const QWidget* form);

// The texts a form cannot draw: every label and button text (shown or not) with a character that none of the
// installed fonts has, which would show as an empty box. One line each, "<name>: <text>".
QStringList undrawnTexts(const QWidget* form);

} // namespace testsupport
