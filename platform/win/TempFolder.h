#pragma once

#include "win/WinExport.h"

#include <QFile>
#include <QString>

namespace win {

// The user's private temporary folder (mode 0700, owned by the user) inside the system temporary folder,
// with a trailing "/". Created on first use; "" when it cannot be made safe (owned by another user, a link).
WIN_EXPORT QString privateTempFolder();

// Creates a new file that did not exist before (never follows or reuses an existing name), mode 0600.
// False when the name is taken or the file cannot be made.
WIN_EXPORT bool createFileExclusive(QFile& file, const QString& path);

} // namespace win
