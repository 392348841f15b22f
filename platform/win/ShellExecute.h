#pragma once

#include "win/WinExport.h"

#include <QString>

namespace win {

constexpr int SW_SHOWNORMAL = 1;

// Opens a document or a link with the desktop's opener (xdg-open), or with the program that $WIN_SHELL_OPENER
// names (tests put a fake opener there). Only the verb "open" without parameters is offered. The file goes to the
// opener as one argument, never through a shell. True when the opener was started; it is not waited for.
WIN_EXPORT bool ShellExecute(const QString& verb, const QString& file, const QString& parameters = {},
                             const QString& directory = {}, int showCommand = SW_SHOWNORMAL);

} // namespace win
