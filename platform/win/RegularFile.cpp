/*
 * Opens a path as a descriptor, or hands it to a QFile, only when what stands there is a regular
 * file. The descriptor overload does the open, the check and the switch back to blocking. The
 * QFile overload maps the open mode onto it, reports errors as text and passes the descriptor
 * over.
 */
#include "RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

int openRegularFile(const QString& path, int flags)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open of a FIFO that has no writer from waiting; it is taken off again
    // below, once the file is known to be regular.
    flags |= O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(native.constData(), flags);
    // O_NOATIME is refused with EPERM where the caller may not use it, so the open is tried once
    // more without it.
    if (fd < 0 && errno == EPERM && (flags & O_NOATIME))
        fd = ::open(native.constData(), flags & ~O_NOATIME);
    if (fd < 0)
        return -1;
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (const int now = ::fcntl(fd, F_GETFL); now < 0 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0)
        error = errno;
    // The first failure's errno is kept across close, which may itself change errno, and handed to
    // the caller.
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool openRegularFile(QFile& file, QIODevice::OpenMode mode, QString* error)
{
    // ReadWrite holds both bits, so it is tested first. For example, WriteOnly|Append gives
    // O_WRONLY, and a mode with only ReadOnly gives O_RDONLY.
    const int access = (mode & QIODevice::ReadWrite) == QIODevice::ReadWrite ? O_RDWR
                       : (mode & QIODevice::WriteOnly)                       ? O_WRONLY
                                                                             : O_RDONLY;
    // A QFile that is open already is refused with EBUSY rather than opened again.
    if (file.isOpen()) {
        if (error)
            *error = QStringLiteral("the file is open already");
        errno = EBUSY;
        return false;
    }
    const int fd = openRegularFile(file.fileName(), access);
    if (fd < 0) {
        if (error)
            *error = errno == EINVAL ? QStringLiteral("it is not a regular file")
                                     : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // From here on the file owns the descriptor.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace win
