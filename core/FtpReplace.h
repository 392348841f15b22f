#pragma once

#include "inet/FtpApi.h"

#include <QString>
#include <QStringList>

// What the FTP client classes share: replacing a remote document through a temporary name, removing what a failed
// upload left, and the trace of what they end quietly.
//
// Uploads never write over a document in place: the new content goes to a temporary name beside it and is then
// renamed over it, so that the server holds the old or the new document at every moment.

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

// Renames the uploaded `temp` over `target`; true when that worked. Where the server refuses to rename onto an
// existing name, the original is deleted just before a second rename. When the target was not replaced, `temp`
// is removed (RemoveFailedUpload), unless the original was deleted already and `temp` holds the only copy of the
// document; a name that stays on the server is added to `leftovers` by its path from the top, `tempFromTop`.
bool ReplaceRemoteFile(inet::HINTERNET connection, const FtpAccount& account, const QString& temp,
                       const QString& target, const QString& tempFromTop, QStringList& leftovers);

// Whether an upload that failed with the thread's last FTP error can have left a partial file behind: not when
// the server was never reached or the name never went out.
bool FailedUploadMayHaveLeftAFile();
// Removes what a failed upload left at `path` (a server path from the top): over `connection` while it still
// serves, else over a fresh connection of `account`. A name that may still be there is added to `leftovers`.
void RemoveFailedUpload(inet::HINTERNET connection, const FtpAccount& account, const QString& path,
                        QStringList& leftovers);
