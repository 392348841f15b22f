/*
 * Cuts a tag's value out of a text by plain substring search.
 */
#include "GetTagValue.h"

QString GetTagValue(const QString& text, const QString& tag)
{
    const QString opening = QLatin1Char('<') + tag + QLatin1Char('>');
    const qsizetype p1 = text.indexOf(opening);
    const qsizetype p2 = text.indexOf(QStringLiteral("</") + tag + QLatin1Char('>'));
    // For "a<ext>doc</ext>": p1 = 1, start = 6, p2 = 9, giving mid(6, 3) = "doc".
    if (p1 < 0 || p2 < p1)
        return {};
    const qsizetype start = p1 + opening.size();
    return start <= p2 ? text.mid(start, p2 - start) : QString();
}
