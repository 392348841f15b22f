#include "PlaceCopy.h"

#include "win/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kBlock = 64 * 1024;
constexpr int kMaxNames = 10000;

[[noreturn]] void fail(const QString& path, const QString& why)
{
    throw win::Error(win::kErrPathFileAccess, QStringLiteral("%1: %2").arg(path, why));
}

QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Renames without ever replacing; errno EEXIST when the name is taken.
bool renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: a hard link cannot replace either.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

// A regular file (not a link) holding exactly the bytes of `plain`.
bool sameContent(const QString& path, QFile& plain)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != plain.size())
        return false;
    QFile other(path);
    if (!other.open(QIODevice::ReadOnly) || !plain.seek(0))
        return false;
    for (;;) {
        const QByteArray a = plain.read(kBlock);
        const QByteArray b = other.read(kBlock);
        if (a != b)
            return false;
        if (a.isEmpty())
            return plain.error() == QFileDevice::NoError && other.error() == QFileDevice::NoError;
    }
}

} // namespace

QString PlaceCopy(const QString& plain, const QString& stem, const QString& suffix)
{
    const QString wanted = stem + suffix;
    QFile in(plain);
    if (!in.open(QIODevice::ReadOnly))
        fail(plain, in.errorString());

    QTemporaryFile part(QFileInfo(wanted).absolutePath() + QStringLiteral("/.viewer-copy-XXXXXX"));
    if (!part.open() || !part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail(wanted, part.errorString());
    for (QByteArray block = in.read(kBlock); !block.isEmpty(); block = in.read(kBlock))
        if (part.write(block) != block.size())
            fail(wanted, part.errorString());
    if (in.error() != QFileDevice::NoError)
        fail(plain, in.errorString());
    if (!part.flush() || ::fsync(part.handle()) != 0)
        fail(wanted, part.errorString());
    part.close();

    const QByteArray from = QFile::encodeName(part.fileName());
    for (int n = 1; n <= kMaxNames; ++n) {
        const QString candidate = n == 1 ? wanted : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
        if (renameNoReplace(from, QFile::encodeName(candidate))) {
            part.setAutoRemove(false);
            return candidate;
        }
        if (errno != EEXIST)
            fail(candidate, systemReason(errno));
        if (sameContent(candidate, in))
            return candidate;
    }
    fail(wanted, QStringLiteral("no free name for the copy"));
}
