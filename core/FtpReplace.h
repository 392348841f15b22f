#pragma once

#include "inet/FtpApi.h"

#include <QString>

// Uploads never write over a document in place: the new content goes to a temporary name beside it and is then
// renamed over it, so that the server holds the old or the new document at every moment.

// A free name beside `path` (same folder) that the library never shows, counts or walks ("~$" names).
QString RemoteTempNameBeside(const QString& path);
// Renames `temp` over `target`. Where the server refuses to rename onto an existing name, the original is
// deleted just before a second rename. False when the target could not be replaced; `temp` is then gone too,
// unless the original had already been deleted, in which case it still holds the new content.
bool ReplaceRemoteFile(inet::HINTERNET connection, const QString& temp, const QString& target);
