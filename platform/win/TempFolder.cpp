/*
 * Gives each user a folder of their own under the system temporary folder, accepted only as a real
 * directory they own with mode 0700, and opens new files there exclusively.
 */
#include "TempFolder.h"

#include <QDir>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

QString privateTempFolder()
{
    const QString path = QDir::tempPath() + QStringLiteral("/winapp-") + QString::number(::getuid());
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st{};
    // lstat, so that a symbolic link planted at the path is refused rather than followed.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return path + QLatin1Char('/');
}

bool createFileExclusive(QFile& file, const QString& path)
{
    file.setFileName(path);
    return file.open(QIODevice::ReadWrite | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace win
