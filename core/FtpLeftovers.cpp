/*
 * Keeps a record file of temporary upload names in the data folder, shared between processes, so
 * that temporary files that failed or killed uploads left on a server can be removed or put in
 * place later. Every edit goes through change, which takes a file lock, reads the whole record,
 * applies the edit and writes it back only when something differs. settle picks the entries of one
 * server and user whose owner no longer runs, deals with each on the server without the lock, then
 * removes the settled ones under the lock.
 */
#include "FtpLeftovers.h"

#include "FTPClass.h"
#include "win/Error.h"
#include "win/FileLock.h"
#include "win/Process.h"
#include "win/SafeFile.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// One line an entry: server, user and path, each hex of its UTF-8 bytes, so that no name can break a line; then,
// for an upload of a working copy, the process id and whether the content arrived whole.
QByteArray pack(const QString& value)
{
    // For example, "a", a tab and "b" pack to "610962", so the packed field holds no tab or
    // newline.
    return value.toUtf8().toHex();
}

QString unpack(const QByteArray& text)
{
    return QString::fromUtf8(QByteArray::fromHex(text));
}

// The document a temporary upload stands beside: "~$" and eight letters and "-" come off its name.
QString documentOf(const QString& path)
{
    // For example, "/docs/~$abcdefgh-Budget.xls" gives "/docs/Budget.xls". A name without the "~$"
    // prefix, without "-" at position 10, or with nothing after it gives "", which settle treats
    // as having no document to put in place.
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    if (!name.startsWith(QLatin1String("~$")) || name.size() <= 11 || name[10] != u'-')
        return {};
    return path.left(slash + 1) + name.mid(11);
}

} // namespace

// dataFolder is joined as it is, so it is taken to end with a separator.
FtpLeftovers::FtpLeftovers(const QString& dataFolder) : m_path(dataFolder + QStringLiteral("ftpleftovers.dat")) {}

QList<FtpLeftovers::Entry> FtpLeftovers::read() const
{
    QList<Entry> out;
    QFile file(m_path);
    // A missing record reads as empty; write removes the file once the last entry goes.
    if (!file.exists())
        return out;
    if (!file.open(QIODevice::ReadOnly))
        throw win::pathFileAccessError(m_path, file.errorString());
    // Lines with neither three nor five fields, such as the empty one after the final newline, are
    // skipped.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3)
            out.push_back({unpack(fields[0]), unpack(fields[1]), unpack(fields[2])});
        else if (fields.size() == 5)
            out.push_back(
                {unpack(fields[0]), unpack(fields[1]), unpack(fields[2]), fields[3].toLongLong(), fields[4] == "1"});
    }
    return out;
}

void FtpLeftovers::write(const QList<Entry>& entries, bool synced)
{
    if (entries.isEmpty()) {
        if (QFile::exists(m_path) && !QFile::remove(m_path))
            throw win::pathFileAccessError(m_path, QStringLiteral("cannot remove it"));
        return;
    }
    QByteArray bytes;
    for (const Entry& e : entries) {
        bytes += pack(e.server) + '\t' + pack(e.user) + '\t' + pack(e.path);
        // An entry with owner 0 and whole true is written in the three-field form.
        if (e.owner != 0 || !e.whole)
            bytes += '\t' + QByteArray::number(e.owner) + '\t' + (e.whole ? "1" : "0");
        bytes += '\n';
    }
    win::SafeFile out(m_path);
    out.setSynced(synced);
    // Any failing step throws with the file's error text, and the file is limited to its owner's
    // read and write.
    if (!out.open() || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !out.write(bytes) ||
        !out.commit())
        throw win::pathFileAccessError(m_path, out.errorString());
}

void FtpLeftovers::change(const std::function<void(QList<Entry>&)>& edit, bool synced)
{
    // The lock spans the read, the edit and the write, so two processes editing at once do not
    // overwrite each other's changes.
    const win::FileLock lock(m_path + QStringLiteral(".lock"));
    QList<Entry> entries = read();
    const QList<Entry> before = entries;
    edit(entries);
    // An edit that changes nothing writes nothing, for example arrived for a path that is not
    // recorded.
    if (entries.size() != before.size() ||
        !std::equal(entries.begin(), entries.end(), before.begin(), [](const Entry& a, const Entry& b) {
            return a.is(b.server, b.user, b.path) && a.owner == b.owner && a.whole == b.whole;
        }))
        write(entries, synced);
}

void FtpLeftovers::add(const QString& server, const QString& user, const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    change([&](QList<Entry>& entries) {
        for (const QString& path : paths)
            entries.push_back({server, user, path});
    });
}

void FtpLeftovers::remove(const QString& server, const QString& user, const QString& path)
{
    change([&](QList<Entry>& entries) { entries.removeIf([&](const Entry& e) { return e.is(server, user, path); }); },
           false);
}

void FtpLeftovers::started(const QString& server, const QString& user, const QString& path)
{
    change(
        [&](QList<Entry>& entries) {
            // The entry carries this process's id and whole set to false until arrived marks the
            // content complete; settle leaves it alone while this process runs.
            entries.push_back({server, user, path, QCoreApplication::applicationPid(), false});
        },
        false);
}

void FtpLeftovers::arrived(const QString& server, const QString& user, const QString& path)
{
    change(
        [&](QList<Entry>& entries) {
            for (Entry& e : entries)
                if (e.is(server, user, path))
                    e.whole = true;
        },
        false);
}

void FtpLeftovers::abandoned(const QString& server, const QString& user, const QString& path)
{
    // Clearing the owner makes the entry due for the next settle, even while this process still
    // runs.
    change([&](QList<Entry>& entries) {
        for (Entry& e : entries)
            if (e.is(server, user, path))
                e.owner = 0;
    });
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
    settle(Server{[&client](const QString& path) { return client.FileExists(path); },
                  [&client](const QString& from, const QString& to) { return client.RenameFile(from, to); },
                  [&client](const QString& path) { return client.DeleteFile(path); }},
           server, user);
}

void FtpLeftovers::settle(const Server& ops, const QString& host, const QString& user)
{
    // The server is asked without the record's lock held: others may record uploads meanwhile.
    QList<Entry> due;
    for (const Entry& e : read()) {
        // Only entries whose owner is 0 or no longer running are due, so a running upload's
        // temporary file is not touched.
        if (e.server == host && e.user == user && (e.owner == 0 || !win::processRuns(e.owner)))
            due.push_back(e);
    }
    QList<Entry> settled;
    for (const Entry& e : due) {
        const QString document = documentOf(e.path);
        bool done = false;
        // An entry counts as settled when its file is already gone, when a complete upload was
        // renamed into a missing document's place, or when the file was deleted. Otherwise it
        // stays for a later settle.
        if (!ops.exists(e.path))
            done = true; // gone already
        else if (e.whole && !document.isEmpty() && !ops.exists(document))
            done = ops.rename(e.path, document);
        else
            done = ops.remove(e.path);
        if (done)
            settled.push_back(e);
    }
    if (settled.isEmpty())
        return;
    change([&](QList<Entry>& entries) {
        // Server, user, path and owner must all match, so an entry recorded meanwhile under
        // another owner survives.
        entries.removeIf([&](const Entry& e) {
            return std::any_of(settled.begin(), settled.end(),
                               [&](const Entry& s) { return s.is(e.server, e.user, e.path) && s.owner == e.owner; });
        });
    });
}
