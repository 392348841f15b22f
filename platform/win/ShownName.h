#pragma once

#include "win/WinExport.h"

#include <QString>

namespace win {

// A name (of a file, a folder, a document's key or path) as a log line or a message shows it: control and format
// characters (line breaks, escapes, direction overrides) and line or paragraph separators become "\x0a" or
// "\u202e", so that a name can neither split a log line nor change how the rest of a message reads. Only for
// showing: the name itself is used as it is everywhere else.
WIN_EXPORT QString shownName(const QString& name);

} // namespace win
