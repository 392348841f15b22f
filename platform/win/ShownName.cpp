/*
 * Escapes the control, format and line or paragraph separator characters of a name for display. A
 * name with none of them is returned as it is.
 */
#include "ShownName.h"

#include <algorithm>

namespace win {

QString shownName(const QString& name)
{
    const auto hidden = [](QChar c) {
        const QChar::Category category = c.category();
        return category == QChar::Other_Control || category == QChar::Other_Format ||
               category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
    };
    if (std::none_of(name.cbegin(), name.cend(), hidden))
        return name;
    QString shown;
    shown.reserve(name.size() + 8);
    for (const QChar c : name) {
        if (hidden(c))
            shown += c.unicode() < 0x100 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                         : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace win
