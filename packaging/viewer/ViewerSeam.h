#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// What a viewer shows the user besides its windows, and the seam through which tests drive a real viewer
// process: $VIEWER_TYPED_PASSWORDS holds the entries the password dialog receives as typed keys, one a line
// (the dialog is closed when they run out); with $VIEWER_MESSAGE_LOG set, message texts are appended to that
// file, one a line, instead of being shown, as if the user had answered OK at once.
namespace ViewerSeam {

void ShowViewerMessage(QWidget* parent, const QString& text);
std::optional<QStringList> typedPasswords();

} // namespace ViewerSeam
