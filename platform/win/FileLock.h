#pragma once

#include "win/WinExport.h"

#include <QString>

namespace win {

// An exclusive lock on a lock file, held from construction until destruction. Every process that locks the same
// path waits for the holder to let go, so what they do under it happens one after the other; the lock ends with
// its holder, also when that process is killed. The lock file is created owner-only (0600) and is never a link;
// its content is nothing. Throws win::Error (a path/file access error naming the file) when it cannot be taken.
class WIN_EXPORT FileLock
{
public:
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace win
