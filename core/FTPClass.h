#pragma once

#include "FTPFileClass.h"
#include "FtpReplace.h"
#include "inet/FtpApi.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

// An FTP session that stands in one remote folder at a time and lists it into `Folders` and `Files`; files are
// named relative to that folder. Without a connection every operation answers False or "".
class FTPClass
{
public:
    FTPClass() = default;
    ~FTPClass() = default; // the handles close themselves
    FTPClass(const FTPClass&) = delete;
    FTPClass& operator=(const FTPClass&) = delete;

    // Collections taken before a folder change keep the old folder's entries.
    FTPFileCollection Folders() const { return m_folders; }
    FTPFileCollection Files() const { return m_files; }
    QString CurrentFolder();
    // "" is the top folder; "\" separators become "/". On failure the collections stay as they were.
    // Throws win::Error when the new listing holds two names that differ only in letter case, and
    // (kErrFtpListing, naming the server) when the server never finished it.
    bool SetCurrentFolder(const QString& name);
    // Connects and lists the login folder; throws as SetCurrentFolder does.
    bool OpenFTP(const QString& Site, const QString& username, const QString& password, bool Passive);
    void CloseFTP();
    // Downloads a file of the current folder and gives the local file the listed last-write time.
    bool GetFile(const QString& name, const QString& LocalPath, bool Overwrite);
    // The last count bytes (fewer in a smaller file) of a remote file the listing gave as size bytes long,
    // without its rest: false when they cannot be had so.
    bool GetFileEnd(const QString& name, qint64 size, qint64 count, QByteArray& bytes);
    // Uploads beside the remote file and renames over it, so a failed upload leaves the old file in place. What
    // the failed upload left beside it is removed, through a fresh connection when this one has died. `beside`
    // learns the server path of the file beside before the upload begins (so that a caller killed meanwhile
    // can have it removed later).
    bool PutFile(const QString& LocalPath, const QString& name, bool Overwrite,
                 const std::function<void(const QString& beside)>& beside = {});
    bool DeleteFile(const QString& name);
    bool RenameFile(const QString& name, const QString& newName);
    bool FileExists(const QString& name);
    void Refresh();

    // The server paths of temporary files that failed uploads left and that could not be removed; taking them
    // forgets them.
    QStringList TakeLeftoverFiles() { return std::exchange(m_leftovers, {}); }
    // The server's last reply, or why the last FTP call failed without one.
    inet::ResponseInfo LastResponse() const { return inet::InternetGetLastResponseInfo(); }

private:
    QString fromTop(const QString& name);
    void removeFailedUpload(const QString& temp);

    inet::InternetHandlePtr m_session;
    inet::InternetHandlePtr m_connection;
    inet::InternetHandlePtr m_listing;
    FtpAccount m_account;
    QStringList m_leftovers;
    bool m_hasMore = false;
    inet::FindData m_lastFound;
    FTPFileCollection m_folders;
    FTPFileCollection m_files;
};
