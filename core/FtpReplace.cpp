/*
 * Replaces remote documents through a temporary name and clears what failed uploads leave.
 * ReplaceRemoteFile tries a plain rename, then delete and rename, and hands a temp it could not
 * place to RemoveFailedUpload. That tries the given connection, then a fresh one made from the
 * account, and adds to leftovers every name it cannot show is gone.
 */
#include "FtpReplace.h"

#include "Logging.h"

#include "modString.h"
#include "win/Error.h"
#include "win/ShownName.h"

#include <exception>

using namespace inet;

QString RemoteTempNameBeside(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // With no slash, lastIndexOf gives -1, so the prefix is empty: "a/b.doc" becomes "a/~$" plus
    // eight letters plus "-b.doc", and "b.doc" becomes "~$", eight letters, "-b.doc".
    return path.left(slash + 1) + QStringLiteral("~$") + modString::RandomLetters(8) + u'-' + path.mid(slash + 1);
}

bool ReplaceRemoteFile(HINTERNET connection, const FtpAccount& account, const QString& temp, const QString& target,
                       const QString& tempFromTop, QStringList& leftovers)
{
    if (FtpRenameFile(connection, temp, target))
        return true;
    // The target could not be deleted, so it still holds the old document and the temp is only
    // removed.
    if (!FtpDeleteFile(connection, target)) {
        RemoveFailedUpload(connection, account, tempFromTop, leftovers);
        return false;
    }
    if (FtpRenameFile(connection, temp, target))
        return true;
    // The original is deleted and temp holds its only content, so temp is kept and recorded, not
    // removed.
    qCWarning(lcFtpClient).noquote() << "The document" << win::shownName(target)
                                     << "was deleted and its new content is left as" << win::shownName(tempFromTop) << "-" << InternetGetLastResponseInfo().text;
    leftovers << tempFromTop;
    return false;
}

bool FailedUploadMayHaveLeftAFile()
{
    switch (InternetGetLastResponseInfo().error) {
    case ERROR_INTERNET_CANNOT_CONNECT:
    case ERROR_INTERNET_LOGIN_FAILURE:
    case ERROR_INTERNET_INCORRECT_HANDLE_TYPE:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NO_UNICODE_TRANSLATION:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_FTP_TRANSFER_IN_PROGRESS:
        return false;
    // Any other error counts as having left a file, so unknown failures are still cleaned up.
    default:
        return true;
    }
}

namespace {

// Gone, or never there: a listing of its folder that works and does not hold it.
bool removedOver(HINTERNET connection, const QString& path)
{
    if (FtpDeleteFile(connection, path))
        return true;
    InternetHandlePtr found(FtpFindFirstFile(connection, path, nullptr, 0, 0));
    // A failed find counts as gone only when the listing reported no entries; any other failure
    // leaves the file possibly present.
    return !found && InternetGetLastResponseInfo().error == ERROR_NO_MORE_FILES;
}

} // namespace

void RemoveFailedUpload(HINTERNET connection, const FtpAccount& account, const QString& path, QStringList& leftovers)
{
    if (connection && removedOver(connection, path))
        return;
    // The connection that carried the upload may be the one that died, or the server may still hold the file
    // for it.
    InternetHandlePtr session(InternetOpen(QStringLiteral("DossaraBinaryFtp"), INTERNET_OPEN_TYPE_PRECONFIG, {}, {}, 0));
    // Without a session the fresh handle stays null, and the path is logged and recorded.
    InternetHandlePtr fresh(session ? InternetConnect(session.get(), account.server, account.port, account.user,
                                                      account.password, INTERNET_SERVICE_FTP, account.flags, 0)
                                    : nullptr);
    if (fresh && removedOver(fresh.get(), path))
        return;
    const ResponseInfo why = InternetGetLastResponseInfo();
    qCWarning(lcFtpClient).noquote() << "A failed upload's partial file could not be removed from" << account.server
                                     << ":" << win::shownName(path) << "-" << why.text;
    leftovers << path;
}
