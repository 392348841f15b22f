/*
 * Loads the numbered string table from the program's resources on first use and answers string
 * lookups from it; pictures are read from their resource path on each call.
 */
#include "Resources.h"

#include <QFile>
#include <QHash>
#include <QMutex>

namespace win {
namespace {

const QHash<int, QString>& table()
{
    static QHash<int, QString> strings;
    static QMutex mutex;
    static bool loaded = false;
    QMutexLocker lock(&mutex);
    // loaded is set before the read, so a table that cannot be opened is not tried again. The lock
    // makes a first caller's load finish before any other thread reads the table.
    if (!loaded) {
        loaded = true;
        QFile f(QStringLiteral(":/res/strings.tsv"));
        if (f.open(QIODevice::ReadOnly)) {
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (const QString& line : lines) {
                if (line.startsWith(QLatin1Char('#')))
                    continue;
                const qsizetype tab = line.indexOf(QLatin1Char('\t'));
                bool ok = false;
                const int id = line.left(tab).toInt(&ok);
                // With no tab, left(-1) is the whole line; the line is still skipped, as is one
                // whose text before the tab is no whole number.
                if (tab < 0 || !ok)
                    continue;
                QString text = line.mid(tab + 1);
                text.replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
                // A number given twice keeps the text of its last line.
                strings.insert(id, text);
            }
        }
    }
    return strings;
}

} // namespace

QString LoadResString(int id)
{
    return table().value(id);
}

bool HasResString(int id)
{
    return table().contains(id);
}

QImage LoadResPicture(int id)
{
    return QImage(QStringLiteral(":/res/bitmaps/%1.png").arg(id));
}

} // namespace win
