/*
 * Small text helpers: building and reading single tag elements by plain substring search, drawing
 * random capital letters, and formatting today's date.
 */
#include "modString.h"

#include <QDate>
#include <QRandomGenerator>

namespace modString {

QString MakeTag(const QString& tag, const QString& value)
{
    return QLatin1Char('<') + tag + QLatin1Char('>') + value + QStringLiteral("</") + tag + QLatin1Char('>');
}

QString ReadTag(const QString& text, const QString& tag)
{
    return ReadTag(text, QString(QLatin1Char('<') + tag + QLatin1Char('>')),
                   QString(QStringLiteral("</") + tag + QLatin1Char('>')));
}

QString ReadTag(const QString& text, QStringView open, QStringView close)
{
    const qsizetype at = text.indexOf(open, 0, Qt::CaseSensitive);
    if (at < 0)
        return {};
    const qsizetype start = at + open.size();
    const qsizetype end = text.indexOf(close, start, Qt::CaseSensitive);
    // end <= start covers a missing close (-1) and a close right after the open, so an empty
    // element also yields "". Example: "<a></a>" with open "<a>" gives start 3 and end 3.
    if (end <= start)
        return {};
    return text.mid(start, end - start);
}

QString RandomLetters(qint16 count)
{
    QString out;
    if (count <= 0)
        return out;
    out.reserve(count);
    // These letters become document passwords and file names: draw them from the system's secure source.
    for (qint16 i = 0; i < count; ++i)
        out.append(QChar(u'A' + QRandomGenerator::system()->bounded(26)));
    return out;
}

QString TodayText()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace modString
