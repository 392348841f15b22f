#include "LockChangeJournal.h"

#include "Settings.h"
#include "TConfigBO.h"
#include "clsRC4.h"
#include "modString.h"
#include "win/Error.h"
#include "win/SafeFile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kJournalName = QStringLiteral("lockchange.dat");
// lockchange-<n>.tails beside it: the trailers of one group of documents.
const QString kTrailersPrefix = QStringLiteral("lockchange-");
const QString kTrailersSuffix = QStringLiteral(".tails");
constexpr quint32 kTrailersMagic = 0x444c5431; // "DLT1"

// Values are hex of their UTF-8 bytes inside the tags, so that no password text can break the record apart or
// lose characters to the code page.
QString pack(const QString& value)
{
    return QString::fromLatin1(value.toUtf8().toHex());
}

QString unpack(const QString& text)
{
    return QString::fromUtf8(QByteArray::fromHex(text.toLatin1()));
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

void writeDurably(const QString& target, const QByteArray& bytes)
{
    win::SafeFile out(target);
    if (!out.open() || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !out.write(bytes) ||
        !out.commit())
        throw win::pathFileAccessError(target, out.errorString());
}

void removeDurably(const QStringList& paths)
{
    if (!win::removeDurably(paths))
        throw win::pathFileAccessError(paths.join(QStringLiteral(", ")), qt_error_string(errno));
}

} // namespace

bool PendingLockChange::names(const TConfigLibVO& lib) const
{
    return lib.name() == name && lib.isFtp() == isFtp && lib.rootFolder() == rootFolder &&
           (!isFtp || lib.ftpServer() == ftpServer);
}

LockChangeJournal::LockChangeJournal(TConfigBO& config) : m_config(config) {}

QString LockChangeJournal::path() const
{
    return m_config.GetDataFolder(m_config.getConfigVO()->productName()) + kJournalName;
}

std::optional<PendingLockChange> LockChangeJournal::read()
{
    QFile file(path());
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw win::pathFileAccessError(path(), file.errorString());
    QByteArray bytes = file.readAll();
    clsRC4 rc4;
    rc4.DecryptByte(bytes, settings().configKeyText);
    const QString text = QString::fromLatin1(bytes);
    if (modString::ReadTag(text, QStringLiteral("lockchange")).isEmpty())
        throw win::Error(win::kErrPathFileAccess,
                         QStringLiteral("The record of the pending lock-password change (%1) cannot be read.")
                             .arg(path()));
    PendingLockChange change;
    change.libNumber = static_cast<qint16>(modString::ReadTag(text, QStringLiteral("n")).toInt());
    change.name = unpack(modString::ReadTag(text, QStringLiteral("name")));
    change.isFtp = modString::ReadTag(text, QStringLiteral("ftp")) == QLatin1String("1");
    change.rootFolder = unpack(modString::ReadTag(text, QStringLiteral("root")));
    change.ftpServer = unpack(modString::ReadTag(text, QStringLiteral("server")));
    change.oldPassword = unpack(modString::ReadTag(text, QStringLiteral("o")));
    change.newPassword = unpack(modString::ReadTag(text, QStringLiteral("d")));
    change.staysEncrypted = modString::ReadTag(text, QStringLiteral("enc")) == QLatin1String("1");
    return change;
}

void LockChangeJournal::write(const PendingLockChange& change)
{
    using modString::MakeTag;
    const QString body = MakeTag(QStringLiteral("n"), QString::number(change.libNumber)) +
                         MakeTag(QStringLiteral("name"), pack(change.name)) +
                         MakeTag(QStringLiteral("ftp"), change.isFtp ? QStringLiteral("1") : QStringLiteral("0")) +
                         MakeTag(QStringLiteral("root"), pack(change.rootFolder)) +
                         MakeTag(QStringLiteral("server"), pack(change.ftpServer)) +
                         MakeTag(QStringLiteral("o"), pack(change.oldPassword)) +
                         MakeTag(QStringLiteral("d"), pack(change.newPassword)) +
                         MakeTag(QStringLiteral("enc"), change.staysEncrypted ? QStringLiteral("1") : QString());
    QByteArray bytes = MakeTag(QStringLiteral("lockchange"), body).toLatin1();
    clsRC4 rc4;
    rc4.EncryptByte(bytes, settings().configKeyText);
    writeDurably(path(), bytes);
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
    for (const QString& name :
         folder.entryList({kTrailersPrefix + QLatin1Char('*') + kTrailersSuffix}, QDir::Files | QDir::Hidden))
        out << folder.filePath(name);
    return out;
}

void LockChangeJournal::addTrailers(const std::vector<JournaledTrailer>& trailers)
{
    if (trailers.empty())
        return;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kTrailersMagic << quint32(trailers.size());
    for (const JournaledTrailer& t : trailers)
        out << t.path << t.change.bodyLength << t.change.oldTail << t.change.newTail;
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
