#include "ShellExecute.h"

#include <QProcess>

namespace win {

bool ShellExecute(const QString& verb, const QString& file, const QString& parameters, const QString& directory,
                  int showCommand)
{
    if (verb.compare(QStringLiteral("open"), Qt::CaseInsensitive) != 0 || !parameters.isEmpty() || file.isEmpty())
        return false;
    QString opener = qEnvironmentVariable("WIN_SHELL_OPENER");
    if (opener.isEmpty())
        opener = QStringLiteral("xdg-open");
    return QProcess::startDetached(opener, {file}, directory);
}

} // namespace win
