#include "FtpLeftovers.h"

#include "FTPClass.h"
#include "win/Error.h"
#include "win/SafeFile.h"

#include <QFile>

namespace {

// One line an entry: server, user and path, each hex of its UTF-8 bytes, so that no name can break a line.
QByteArray pack(const QString& value)
{
    return value.toUtf8().toHex();
}

QString unpack(const QByteArray& text)
{
    return QString::fromUtf8(QByteArray::fromHex(text));
}

// The document a temporary upload stands beside: "~$" and eight letters and "-" come off its name.
QString documentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    if (!name.startsWith(QLatin1String("~$")) || name.size() <= 11 || name[10] != u'-')
        return {};
    return path.left(slash + 1) + name.mid(11);
}

} // namespace

FtpLeftovers::FtpLeftovers(const QString& dataFolder) : m_path(dataFolder + QStringLiteral("ftpleftovers.dat")) {}

QList<FtpLeftovers::Entry> FtpLeftovers::read() const
{
    QList<Entry> out;
    QFile file(m_path);
    if (!file.exists())
        return out;
    if (!file.open(QIODevice::ReadOnly))
        throw win::pathFileAccessError(m_path, file.errorString());
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3)
            out.push_back({unpack(fields[0]), unpack(fields[1]), unpack(fields[2])});
    }
    return out;
}

void FtpLeftovers::write(const QList<Entry>& entries)
{
    if (entries.isEmpty()) {
        if (QFile::exists(m_path) && !QFile::remove(m_path))
            throw win::pathFileAccessError(m_path, QStringLiteral("cannot remove it"));
        return;
    }
    QByteArray bytes;
    for (const Entry& e : entries)
        bytes += pack(e.server) + '\t' + pack(e.user) + '\t' + pack(e.path) + '\n';
    win::SafeFile out(m_path);
    if (!out.open() || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !out.write(bytes) ||
        !out.commit())
        throw win::pathFileAccessError(m_path, out.errorString());
}

void FtpLeftovers::add(const QString& server, const QString& user, const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QList<Entry> entries = read();
    for (const QString& path : paths)
        entries.push_back({server, user, path});
    write(entries);
}

void FtpLeftovers::remove(const QString& server, const QString& user, const QString& path)
{
    QList<Entry> entries = read();
    const auto removed = entries.removeIf(
        [&](const Entry& e) { return e.server == server && e.user == user && e.path == path; });
    if (removed > 0)
        write(entries);
}

QStringList FtpLeftovers::recorded(const QString& server, const QString& user) const
{
    QStringList out;
    for (const Entry& e : read())
        if (e.server == server && e.user == user)
            out << e.path;
    return out;
}

void FtpLeftovers::settle(FTPClass& client, const QString& server, const QString& user)
{
    const QList<Entry> entries = read();
    QList<Entry> kept;
    for (const Entry& e : entries) {
        if (e.server != server || e.user != user) {
            kept.push_back(e);
            continue;
        }
        const QString document = documentOf(e.path);
        bool settled = false;
        if (!client.FileExists(e.path))
            settled = true; // gone already
        else if (!document.isEmpty() && !client.FileExists(document))
            settled = client.RenameFile(e.path, document);
        else
            settled = client.DeleteFile(e.path);
        if (!settled)
            kept.push_back(e);
    }
    if (kept.size() != entries.size())
        write(kept);
}
