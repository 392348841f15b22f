#pragma once

#include "inet/FtpApi.h"

#include <QLoggingCategory>
#include <QString>

// What the FTP client classes share: replacing a remote document through a temporary name, removing what a failed
// upload left, and the trace of what they end quietly.
//
// Uploads never write over a document in place: the new content goes to a temporary name beside it and is then
// renamed over it, so that the server holds the old or the new document at every moment.

Q_DECLARE_LOGGING_CATEGORY(lcFtpClient)

// The account a connection was made with, so that a fresh connection can be had when the first one has died.
struct FtpAccount
{
    QString server;
    quint16 port = inet::INTERNET_INVALID_PORT_NUMBER;
    QString user;
    QString password;
    quint32 flags = 0;
};

// A free name beside `path` (same folder) that the library never shows, counts or walks ("~$" names).
QString RemoteTempNameBeside(const QString& path);

enum class ReplaceResult : quint8
{
    Replaced,
    // `temp` may still be on the server and holds nothing anyone needs.
    Failed,
    // The original was deleted and the rename that should have followed failed: `temp` now holds the only copy
    // of the document on the server.
    OnlyTemporaryLeft,
};
// Renames `temp` over `target`. Where the server refuses to rename onto an existing name, the original is
// deleted just before a second rename.
ReplaceResult ReplaceRemoteFile(inet::HINTERNET connection, const QString& temp, const QString& target);

// Whether an upload that failed with the thread's last FTP error can have left a partial file behind: not when
// the server was never reached or the name never went out.
bool FailedUploadMayHaveLeftAFile();
// Removes what a failed upload left at `path` (a server path from the top): over `connection` while it still
// serves, else over a fresh connection of `account`. True when nothing is left there; false when the name may
// still be on the server.
bool RemoveFailedUpload(inet::HINTERNET connection, const FtpAccount& account, const QString& path);

// Logs an error that `where` ends quietly on purpose, with `why`; called inside the catch block, it adds what
// was caught.
void LogSwallowedError(const char* where, const char* why);
