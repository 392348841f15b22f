#pragma once

#include <QString>

namespace modString {

// One element of a tag text: "<tag>value</tag>", the value unchanged (no escaping).
QString MakeTag(const QString& tag, const QString& value);
// The value of the first element of that name, up to the next closing text after it; "" when missing,
// unclosed or empty.
QString ReadTag(const QString& text, const QString& tag);
// The same with the element's opening and closing texts given ("<tag>", "</tag>"), for readers of many records.
QString ReadTag(const QString& text, QStringView open, QStringView close);
// count capital letters A to Z; "" when count <= 0.
QString RandomLetters(qint16 count);
// Today's local date as "YYYY-MM-DD".
QString TodayText();

} // namespace modString
