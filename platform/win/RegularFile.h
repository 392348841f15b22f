#pragma once

#include "win/WinExport.h"

#include <QFile>
#include <QString>

namespace win {

// Opens an existing file only when it is a regular one. Whatever else may stand under its name (a FIFO, a
// device, a socket) is refused at once instead of being waited on: the open itself never blocks (it is made
// non-blocking and made blocking again once the file is known to be regular), so a FIFO put in place after a
// look at the folder is refused as well as one that was there before.
//
// flags as for ::open, without O_CREAT (O_CLOEXEC is always added; O_NOATIME is dropped where the owner may not
// use it). The descriptor, or -1 with errno set: EINVAL for a file that is not a regular one.
WIN_EXPORT int openRegularFile(const QString& path, int flags);
// The same for a QFile, which keeps its file name; false with the reason in error (errno set).
WIN_EXPORT bool openRegularFile(QFile& file, QIODevice::OpenMode mode, QString* error);

} // namespace win
