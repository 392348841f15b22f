/*
 * DeleteFolderTree checks the path and opens the folder, then hands the descriptor to emptyFolder.
 * emptyFolder walks the entries with calls relative to that descriptor, recurses into each
 * subfolder through its own descriptor, and removes the subfolder once it is empty. rmdir then
 * removes the emptied top folder.
 */
#include "UninstallTools_U.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Empties the folder open at fd (which this takes over). True when every entry went.
bool emptyFolder(int fd)
{
    // The folder's own "read-only" is its missing write bit: without it no entry can go.
    ::fchmod(fd, S_IRWXU);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (ok) {
        // errno is cleared so that a null from readdir can tell the end of the folder (errno still
        // 0) from a read error.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        const char* name = entry->d_name;
        if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0)
            continue;
        struct stat st = {};
        // AT_SYMLINK_NOFOLLOW makes a link report itself rather than its target, so it takes the
        // plain unlinkat branch.
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = errno == ENOENT; // gone meanwhile
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // A subfolder is removed only after its own walk succeeded; any false ends the loop.
            ok = child >= 0 && emptyFolder(child) && ::unlinkat(::dirfd(dir), name, AT_REMOVEDIR) == 0;
        } else {
            ok = ::unlinkat(::dirfd(dir), name, 0) == 0;
        }
    }
    ::closedir(dir);
    return ok;
}

} // namespace

bool DeleteFolderTree(const QString& path)
{
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) == QLatin1String("/"))
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(native.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return ::unlink(native.constData()) == 0;
    if (!S_ISDIR(st.st_mode))
        return false;
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || !emptyFolder(fd))
        return false;
    return ::rmdir(native.constData()) == 0;
}
