/*
 * Small path helpers for the local disk and for name strings; the name helpers only cut text and
 * never touch the disk.
 */
#include "modFile.h"

#include <QFile>
#include <QFileInfo>

namespace modFile {

void RenameLocalFile(const QString& oldPath, const QString& newPath)
{
    QFile::rename(oldPath, newPath);
}

bool LocalFileExists(const QString& path)
{
    // An empty path or a folder gives false.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool LocalFolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString GetFileNameOfPath(const QString& path)
{
    // Either separator counts, so C:\a/b.txt gives b.txt.
    const qsizetype at = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return at < 0 ? path : path.mid(at + 1);
}

QString GetNameWithoutExtension(const QString& name)
{
    const qsizetype at = name.lastIndexOf(QLatin1Char('.'));
    return at < 0 ? name : name.left(at);
}

QString GetExtension(const QString& name)
{
    const qsizetype at = name.lastIndexOf(QLatin1Char('.'));
    // Only the last dot counts, so a.tar.gz gives gz, and a name with no dot gives empty.
    return at < 0 ? QString() : name.mid(at + 1);
}

} // namespace modFile
