#pragma once

#include "win/WinExport.h"

#include <QImage>
#include <QString>

// Program resources by number. Each program links the resource bundle it carries: a string table at
// ":/res/strings.tsv" (number, tab, text; "\r\n" stands for a line break) and bitmaps at ":/res/bitmaps/<number>.png".
namespace win {

WIN_EXPORT QString LoadResString(int id); // "" when the table has no such entry
WIN_EXPORT bool HasResString(int id);
WIN_EXPORT QImage LoadResPicture(int id); // a null image when there is none

} // namespace win
