#pragma once

#include "inet/FtpApi.h"

#include <QString>

// An FTP connection rooted at a library's root folder: every remote path it is given is a tree path
// ("\Reports\Budget.xls") that it turns into a server path with the root in front.
class CFtp
{
public:
    CFtp() = default;
    ~CFtp(); // closes what is still open
    CFtp(const CFtp&) = delete;
    CFtp& operator=(const CFtp&) = delete;

    // True when the account can log in; uses a session of its own and closes everything again.
    bool testFtp(const QString& ftpServer, const QString& username, const QString& password);
    // True when connected; the root is stored in any case. A root without a leading "/" is taken from the login
    // folder.
    bool connect(const QString& ftpServer, const QString& ftpUser, const QString& ftppass, const QString& root);
    void disconnect();

    // These report nothing; the server's refusals are ignored.
    void DeleteFile(const QString& remoteFileName);
    void downloadFile(const QString& localFileName, const QString& remoteFileName);
    void CreateDirectory(const QString& remotePath);
    // Files and folders alike; a new name that is taken already is left alone, and nothing is renamed.
    void RenameFile(const QString& remotePath, const QString& OldName, const QString& NewName);
    // Only an empty folder can be removed (the server's rule).
    void DeleteDirectory(const QString& remotePath);
    // True when the folder can be entered; the connection then stands in it.
    bool ExistDirectory(const QString& remotePath);
    // Uploads in blocks of 100 bytes with a pass of the message loop after each. The document on the server is
    // replaced only once the new content has arrived whole; true when it was. An unreadable local file is an
    // error (win::Error) after the server's document was left as it was.
    bool UploadSharedFile(const QString& localFileName, const QString& remoteFileName);

private:
    QString ToFtpPath(const QString& path) const;
    void abandonUpload(const QString& temp);

    inet::HINTERNET m_session = nullptr;
    inet::HINTERNET m_connection = nullptr;
    inet::HINTERNET m_transfer = nullptr;
    QString m_root;
};
