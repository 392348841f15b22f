#pragma once

#include <QByteArray>
#include <QString>

namespace win {

// The system ANSI code page. Files of the library hold text in it; characters it cannot hold become "?".
// Every UTF-16 code unit becomes exactly one byte, so a text's byte length equals its length in characters.
void setAnsiCodePage(const QByteArray& name); // "windows-1252" by default; any name iconv knows
QByteArray ansiCodePage();
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

} // namespace win
