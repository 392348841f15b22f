#include "ViewerSeam.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>

namespace ViewerSeam {

void ShowViewerMessage(QWidget* parent, const QString& text)
{
    const QString log = qEnvironmentVariable("VIEWER_MESSAGE_LOG");
    if (!log.isEmpty()) {
        QFile f(log);
        if (f.open(QIODevice::Append))
            f.write(text.toUtf8() + '\n');
        return;
    }
    QMessageBox::warning(parent, QCoreApplication::applicationName(), text);
}

std::optional<QStringList> typedPasswords()
{
    if (!qEnvironmentVariableIsSet("VIEWER_TYPED_PASSWORDS"))
        return std::nullopt;
    QString all = qEnvironmentVariable("VIEWER_TYPED_PASSWORDS");
    if (all.isEmpty())
        return QStringList{};
    return all.split(QLatin1Char('\n'));
}

} // namespace ViewerSeam
