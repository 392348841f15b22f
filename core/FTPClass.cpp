/*
 * Wraps one FTP connection that stands in a current remote folder. OpenFTP opens the session and
 * connection and lists the login folder. SetCurrentFolder changes folder and lists again, and
 * Refresh rebuilds m_folders and m_files from the server's listing, keyed without letter case.
 * FileExists stores the entry it finds in m_lastFound, which GetFile then uses to stamp the
 * downloaded file. PutFile uploads under a temporary name and hands it to ReplaceRemoteFile;
 * temporary files that could not be removed collect in m_leftovers.
 */
#include "FTPClass.h"

#include "FtpReplace.h"
#include "win/Error.h"

#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QSet>

using namespace inet;

namespace {

// The collections are keyed by name the way the original collection type compares keys: without letter case.
using win::kErrDuplicateKey;

FTPFileClass entryOf(const FindData& data)
{
    FTPFileClass entry;
    entry.filename = data.fileName;
    // A name is cut at its first NUL character, so anything after it is dropped.
    if (const qsizetype nul = entry.filename.indexOf(QChar(0)); nul >= 0)
        entry.filename.truncate(nul);
    entry.FileSize = qint64(data.size);
    entry.ModifyDate = data.lastWriteTime;
    entry.ReadOnly = (data.attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return entry;
}

void addKeyed(FTPFileCollection& collection, QSet<QString>& keys, FTPFileClass entry)
{
    // Folding case makes "Report.xls" and "REPORT.XLS" the same key; the second one throws before
    // it is appended.
    const QString key = entry.filename.toCaseFolded();
    if (keys.contains(key))
        throw win::Error(kErrDuplicateKey, QStringLiteral("This key is already associated with an element of "
                                                          "this collection"));
    keys.insert(key);
    collection.append(std::move(entry));
}

} // namespace

QString FTPClass::CurrentFolder()
{
    if (!m_connection)
        return {};
    QString folder;
    // length is passed in and comes back out, and the returned folder is cut to the length that
    // comes back.
    quint32 length = 260;
    if (!FtpGetCurrentDirectory(m_connection.get(), &folder, &length))
        return {};
    return folder.left(length);
}

bool FTPClass::SetCurrentFolder(const QString& name)
{
    if (!m_connection)
        return false;
    // For example, "\Reports\Budget" becomes "/Reports/Budget". When the server refuses the
    // change, Refresh is not run and the lists keep the old folder.
    QString folder = name.isEmpty() ? QStringLiteral("/") : name;
    folder.replace(u'\\', u'/');
    if (!FtpSetCurrentDirectory(m_connection.get(), folder))
        return false;
    Refresh();
    return true;
}

bool FTPClass::OpenFTP(const QString& Site, const QString& username, const QString& password, bool Passive)
{
    // Any earlier connection is closed first, so a failed open leaves the object unconnected.
    CloseFTP();
    m_session.reset(InternetOpen(QStringLiteral("FTP Client"), INTERNET_OPEN_TYPE_DIRECT, {}, {}, 0));
    if (!m_session)
        return false;
    // m_account is kept for ReplaceRemoteFile and RemoveFailedUpload, which receive it together
    // with the connection.
    m_account = {Site, INTERNET_DEFAULT_FTP_PORT, username, password, Passive ? INTERNET_FLAG_PASSIVE : 0u};
    m_connection.reset(InternetConnect(m_session.get(), Site, m_account.port, username, password,
                                       INTERNET_SERVICE_FTP, m_account.flags, 0));
    if (!m_connection) {
        // The session is dropped as well, so m_session and m_connection are either both set or
        // both empty.
        m_session.reset();
        return false;
    }
    Refresh();
    return true;
}

void FTPClass::CloseFTP()
{
    m_listing.reset();
    m_connection.reset();
    m_session.reset();
    m_hasMore = false;
}

void FTPClass::Refresh()
{
    // The old lists are cleared before listing. A listing that throws therefore leaves them empty,
    // or holding the entries added before a duplicate was hit.
    m_folders = {};
    m_files = {};
    m_listing.reset();
    if (!m_connection)
        return;
    FindData data;
    m_listing.reset(FtpFindFirstFile(m_connection.get(), QStringLiteral("*"), &data, 0, 0));
    // No first entry with any other error counts as an empty folder and leaves both lists empty.
    m_hasMore = m_listing != nullptr;
    // A listing the server never finished (without end, or trickled past the time it is given) is no empty
    // folder: a walk would pass over its documents as if there were none.
    if (!m_listing) {
        const ResponseInfo why = LastResponse();
        if (why.error == ERROR_NOT_ENOUGH_MEMORY || why.error == ERROR_INTERNET_TIMEOUT)
            throw win::Error(win::kErrFtpListing, why.text);
    }
    QSet<QString> folderKeys;
    QSet<QString> fileKeys;
    try {
        while (m_hasMore) {
            if (data.attributes & FILE_ATTRIBUTE_DIRECTORY)
                addKeyed(m_folders, folderKeys, entryOf(data));
            else
                addKeyed(m_files, fileKeys, entryOf(data));
            m_hasMore = InternetFindNextFile(m_listing.get(), &data);
        }
    } catch (...) {
        // The listing handle is released before the duplicate-key error propagates, and m_hasMore
        // is reset with it.
        m_listing.reset();
        m_hasMore = false;
        throw;
    }
    m_listing.reset();
}

bool FTPClass::FileExists(const QString& name)
{
    if (!m_connection)
        return false;
    FindData data;
    // found holds the search handle only for this call; only its first record is kept.
    const InternetHandlePtr found(FtpFindFirstFile(m_connection.get(), name, &data, 0, 0));
    if (!found)
        return false;
    m_lastFound = data;
    return true;
}

bool FTPClass::GetFile(const QString& name, const QString& LocalPath, bool Overwrite)
{
    if (!m_connection)
        return false;
    // With Overwrite, the local file is deleted before the remote file's existence is checked.
    // Without Overwrite, an existing local file ends the call with false.
    if (QFileInfo::exists(LocalPath)) {
        if (!Overwrite || !QFile::remove(LocalPath))
            return false;
    }
    // Besides checking, this fills m_lastFound, whose last-write time is applied below.
    if (!FileExists(name))
        return false;
    if (!FtpGetFile(m_connection.get(), name, LocalPath, false, FILE_ATTRIBUTE_ARCHIVE, FTP_TRANSFER_TYPE_UNKNOWN, 0))
        return false;
    // The listing's clock face is read as local time. This system keeps no settable creation time; the
    // last-access time stays as it is.
    if (m_lastFound.lastWriteTime.isValid()) {
        QFile local(LocalPath);
        if (local.open(QIODevice::ReadWrite))
            local.setFileTime(m_lastFound.lastWriteTime, QFileDevice::FileModificationTime);
    }
    return true;
}

bool FTPClass::GetFileEnd(const QString& name, qint64 size, qint64 count, QByteArray& bytes)
{
    if (!m_connection || size < 0 || count <= 0)
        return false;
    // For example, size 1000 and count 64 give from 936 and ask for 64 bytes; size 10 and count 64
    // give from 0 and ask for all 10. A reply of another length counts as failure.
    const qint64 from = std::max<qint64>(0, size - count);
    return FtpGetFileEnd(m_connection.get(), name, from, size - from, &bytes) && bytes.size() == size - from;
}

bool FTPClass::PutFile(const QString& LocalPath, const QString& name, bool Overwrite,
                       const std::function<void(const QString& beside)>& beside)
{
    if (!m_connection)
        return false;
    // An existing remote file without Overwrite is refused before anything is sent.
    if (FileExists(name) && !Overwrite)
        return false;
    const QString temp = RemoteTempNameBeside(name);
    // The callback gets the full server path of the temporary name before the transfer starts.
    if (beside)
        beside(fromTop(temp));
    if (!FtpPutFile(m_connection.get(), LocalPath, temp, FTP_TRANSFER_TYPE_BINARY, 0)) {
        // Clean-up runs only for a failure that may have created the temporary file.
        if (FailedUploadMayHaveLeftAFile())
            removeFailedUpload(temp);
        return false;
    }
    // ReplaceRemoteFile puts the temporary file in place of name, and any temporary file it cannot
    // remove goes into m_leftovers.
    return ReplaceRemoteFile(m_connection.get(), m_account, temp, name, fromTop(temp), m_leftovers);
}

QString FTPClass::fromTop(const QString& name)
{
    const QString folder = CurrentFolder();
    // Names starting with "/" pass through; others are joined to the current folder with one
    // slash. For example, folder "/docs" and "a.xls" give "/docs/a.xls", and folder "/" gives
    // "/a.xls".
    return name.startsWith(u'/') ? name : (folder.endsWith(u'/') ? folder : folder + u'/') + name;
}

void FTPClass::removeFailedUpload(const QString& temp)
{
    // A fresh connection starts in the login folder: the name goes from the top.
    RemoveFailedUpload(m_connection.get(), m_account, fromTop(temp), m_leftovers);
}

bool FTPClass::RenameFile(const QString& name, const QString& newName)
{
    // Without a connection these answer false without calling the server.
    return m_connection && FtpRenameFile(m_connection.get(), name, newName);
}

bool FTPClass::DeleteFile(const QString& name)
{
    return m_connection && FtpDeleteFile(m_connection.get(), name);
}
