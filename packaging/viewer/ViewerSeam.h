#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What a viewer shows the user besides its windows, and the seam through which tests drive a real viewer
// process: $VIEWER_TYPED_PASSWORDS holds the entries the password dialog receives as typed keys, one a line
// (the dialog is closed when they run out); with $VIEWER_MESSAGE_LOG set, every message box is answered OK at
// once and its text appended to that file, one a line.
namespace ViewerSeam {

void ShowViewerMessage(const QString& text);
std::optional<QStringList> typedPasswords();

} // namespace ViewerSeam
