#pragma once

#include "win/WinExport.h"

#include <QByteArray>
#include <QString>

namespace win {

// The system ANSI code page. Files of the library hold text in it; characters it cannot hold become "?".
// Every UTF-16 code unit becomes exactly one byte, so a text's byte length equals its length in characters.
WIN_EXPORT void setAnsiCodePage(const QByteArray& name); // "windows-1252" by default; any name iconv knows
WIN_EXPORT QByteArray ansiCodePage();
WIN_EXPORT QByteArray toAnsi(const QString& text);
WIN_EXPORT QString fromAnsi(const QByteArray& bytes);

} // namespace win
