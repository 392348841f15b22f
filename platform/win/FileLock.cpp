#include "FileLock.h"

#include "Error.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

FileLock::FileLock(const QString& path)
{
    const auto fail = [&](const char* what) {
        const QString reason = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        throw pathFileAccessError(path, reason);
    };
    do
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        fail("the lock file cannot be opened");
    // A lock file left by an older version or made under another umask is the owner's alone from now on.
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        fail("the lock file cannot be read");
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        fail("the lock file is not a plain file");
    }
    if ((st.st_mode & 0777) != 0600 && ::fchmod(m_fd, 0600) != 0)
        fail("the lock file cannot be made the owner's alone");
    int rc;
    do
        rc = ::flock(m_fd, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        fail("the lock cannot be taken");
}

FileLock::~FileLock()
{
    // Closing the only descriptor of the open file lets the lock go.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace win
