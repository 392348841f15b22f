/*
 * Shows viewer messages as message boxes and reads the typed passwords that tests supply through
 * the environment.
 */
#include "ViewerSeam.h"

#include "controls/MessageBox.h"

#include <QCoreApplication>
#include <QFile>

namespace ViewerSeam {

void ShowViewerMessage(const QString& text)
{
    const QString title = QCoreApplication::applicationName();
    const QString log = qEnvironmentVariable("VIEWER_MESSAGE_LOG");
    if (log.isEmpty()) {
        controls::MsgBox(text, controls::MsgButtons::OK, title, controls::MsgIcon::Exclamation);
        return;
    }
    controls::MessageBoxAnswers answers;
    // The answers object is alive while the box is shown, and the texts it holds afterwards are
    // what get appended to the log.
    controls::MsgBox(text, controls::MsgButtons::OK, title, controls::MsgIcon::Exclamation);
    QFile f(log);
    if (f.open(QIODevice::Append))
        for (const QString& shown : answers.texts())
            f.write(shown.toUtf8() + '\n');
}

std::optional<QStringList> typedPasswords()
{
    // Unset gives nullopt and set-but-empty gives an empty list; "a\nb" gives {"a", "b"}.
    if (!qEnvironmentVariableIsSet("VIEWER_TYPED_PASSWORDS"))
        return std::nullopt;
    const QString all = qEnvironmentVariable("VIEWER_TYPED_PASSWORDS");
    if (all.isEmpty())
        return QStringList{};
    return all.split(QLatin1Char('\n'));
}

} // namespace ViewerSeam
