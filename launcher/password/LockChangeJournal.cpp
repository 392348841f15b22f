/*
 * Keeps a pending lock-password change and the trailers about to be written under it, durably. The
 * change itself is read and written by PLockChange at the record path taken once from the
 * configuration. Each addTrailers call writes one more lockchange-<n>.tails file beside that
 * record, and trailers reads every such file back into one list. remove deletes the trailer files
 * before the record, so a throw from the first step leaves the record in place.
 */
#include "LockChangeJournal.h"

#include "TConfigBO.h"
#include "win/Error.h"
#include "win/SafeFile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// lockchange-<n>.tails beside it: the trailers of one group of documents.
const QString kTrailersPrefix = QStringLiteral("lockchange-");
const QString kTrailersSuffix = QStringLiteral(".tails");
constexpr quint32 kTrailersMagic = 0x444c5431; // "DLT1"

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

void writeDurably(const QString& target, const QByteArray& bytes)
{
    win::SafeFile out(target);
    // Any failing step stops the chain, and the error names the target with the file's own error
    // text; owner-only read and write are set before any byte is written.
    if (!out.open() || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !out.write(bytes) ||
        !out.commit())
        throw win::pathFileAccessError(target, out.errorString());
}

void removeDurably(const QStringList& paths)
{
    // errno is read right after the failed removal, and the paths are joined with commas into one
    // message.
    if (!win::removeDurably(paths))
        throw win::pathFileAccessError(paths.join(QStringLiteral(", ")), qt_error_string(errno));
}

} // namespace

LockChangeJournal::LockChangeJournal(TConfigBO& config) : m_config(config), m_path(PLockChange::recordPath(config))
{
}

QString LockChangeJournal::path() const
{
    return m_path;
}

std::optional<PendingLockChange> LockChangeJournal::read()
{
    return PLockChange::read(m_config);
}

void LockChangeJournal::write(const PendingLockChange& change)
{
    PLockChange::write(m_config, change);
}

void LockChangeJournal::remove()
{
    removeTrailers();
    removeDurably({path()});
}

QStringList LockChangeJournal::trailerFiles() const
{
    const QDir folder(folderOf(path()));
    QStringList out;
    // Hidden files are listed too, so a hidden trailer file is still found and removed.
    for (const QString& name :
         folder.entryList({kTrailersPrefix + QLatin1Char('*') + kTrailersSuffix}, QDir::Files | QDir::Hidden))
        out << folder.filePath(name);
    return out;
}

void LockChangeJournal::addTrailers(const std::vector<JournaledTrailer>& trailers)
{
    // An empty group writes no file.
    if (trailers.empty())
        return;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kTrailersMagic << quint32(trailers.size());
    for (const JournaledTrailer& t : trailers)
        out << t.path << t.change.bodyLength << t.change.oldTail << t.change.newTail;
    // Takes the lowest free number: with lockchange-1 and lockchange-3 present, n becomes 2.
    int n = 0;
    const QStringList existing = trailerFiles();
    QString target;
    do
        target = folderOf(path()) + QLatin1Char('/') + kTrailersPrefix + QString::number(++n) + kTrailersSuffix;
    while (existing.contains(target));
    writeDurably(target, bytes);
}

std::vector<JournaledTrailer> LockChangeJournal::trailers()
{
    std::vector<JournaledTrailer> all;
    for (const QString& path : trailerFiles()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw win::pathFileAccessError(path, file.errorString());
        QDataStream in(&file);
        quint32 magic = 0, count = 0;
        in >> magic >> count;
        // Reading stops at the first stream error. The check after the loop then throws, as it
        // does for a wrong magic, so one unreadable file fails the whole call.
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            JournaledTrailer t;
            in >> t.path >> t.change.bodyLength >> t.change.oldTail >> t.change.newTail;
            all.push_back(std::move(t));
        }
        if (magic != kTrailersMagic || in.status() != QDataStream::Ok)
            throw win::Error(win::kErrPathFileAccess,
                             QStringLiteral("The record of the trailers being written (%1) cannot be read.").arg(path));
    }
    return all;
}

void LockChangeJournal::removeTrailers()
{
    removeDurably(trailerFiles());
}
