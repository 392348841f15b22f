#pragma once

#include "FtpReplace.h"
#include "inet/FtpApi.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// An FTP connection rooted at a library's root folder: every remote path it is given is a tree path
// ("\Reports\Budget.xls") that it turns into a server path with the root in front.
class CFtp
{
public:
    CFtp() = default;
    ~CFtp() = default; // the handles close themselves
    CFtp(const CFtp&) = delete;
    CFtp& operator=(const CFtp&) = delete;

    // True when the account can log in; uses a session of its own and closes everything again.
    bool testFtp(const QString& ftpServer, const QString& username, const QString& password);
    // True when connected; the root is stored in any case. A root without a leading "/" is taken from the login
    // folder.
    bool connect(const QString& ftpServer, const QString& ftpUser, const QString& ftppass, const QString& root);
    void disconnect();

    // True when the server did it; a refusal is logged and reported as false.
    bool DeleteFile(const QString& remoteFileName);
    void downloadFile(const QString& localFileName, const QString& remoteFileName);
    bool CreateDirectory(const QString& remotePath);
    // Files and folders alike; a new name that is taken already (by a file or a folder, empty or not) is left
    // alone, and nothing is renamed.
    bool RenameFile(const QString& remotePath, const QString& OldName, const QString& NewName);
    // Only an empty folder can be removed (the server's rule).
    bool DeleteDirectory(const QString& remotePath);
    // True when the folder can be entered; the connection then stands in it.
    bool ExistDirectory(const QString& remotePath);
    // Uploads in blocks of 100 bytes with a pass of the message loop after each. The document on the server is
    // replaced only once the new content has arrived whole; true when it was. An unreadable local file is an
    // error (win::Error) after the server's document was left as it was, and so is a name the server cannot
    // take unchanged (outside its code page when it does not take UTF-8). What a failed upload left beside the
    // document is removed, through a fresh connection when the one that carried it has died.
    bool UploadSharedFile(const QString& localFileName, const QString& remoteFileName);
    // The size and last-write time that the listing of its folder gives a file; false when it is not listed.
    bool FileStamp(const QString& remoteFileName, qint64& size, QDateTime& modified);

    // Uploads record their temporary names in the data folder's FtpLeftovers before they start, and every
    // connection settles there what uploads to its server left that no running process writes any more. Without
    // this (the default) nothing is recorded.
    void recordUploadsIn(const QString& dataFolder) { m_uploadRecord = dataFolder; }

    // The server paths of temporary files that failed uploads left and that could not be removed.
    const QStringList& LeftoverFiles() const { return m_leftovers; }
    // The server's last reply, or why the last FTP call failed without one.
    inet::ResponseInfo LastResponse() const { return inet::InternetGetLastResponseInfo(); }

private:
    QString ToFtpPath(const QString& path) const;
    void removeFailedUpload(const QString& temp);
    // The listing's entry of a file by its server path.
    bool findFile(const QString& serverPath, qint64& size, QDateTime& modified);
    void settleUploads();

    inet::InternetHandlePtr m_session;
    inet::InternetHandlePtr m_connection;
    inet::InternetHandlePtr m_transfer;
    QString m_root;
    FtpAccount m_account;
    QStringList m_leftovers;
    QString m_uploadRecord;
};
