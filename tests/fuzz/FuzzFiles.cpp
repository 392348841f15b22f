/*
 * Gives fuzz targets real files to hand to readers that open a path. folder() makes one temporary
 * folder per process on its first call, under /dev/shm when that exists and the system temp folder
 * otherwise, and aborts if it cannot. write() puts the bytes there under a ".part" name and
 * renames them into place, aborting on any failure. application() makes one QCoreApplication for
 * the whole process.
 */
#include "FuzzFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace fuzzfiles {

QString folder()
{
    static const QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/fuzz-XXXXXX")
                                                                             : QDir::tempPath() + "/fuzz-XXXXXX");
    if (!dir.isValid())
        std::abort();
    return dir.path() + QLatin1Char('/');
}

QString write(const QString& name, const QByteArray& bytes)
{
    const QString path = folder() + name;
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();
    // The old file is removed first because QFile::rename fails when its target already exists.
    QFile::remove(path);
    if (!QFile::rename(part, path))
        std::abort();
    return path;
}

QString write(const QString& name, const uint8_t* data, size_t size)
{
    return write(name, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
}

void application()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static const auto app = std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace fuzzfiles
