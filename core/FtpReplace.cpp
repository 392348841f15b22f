#include "FtpReplace.h"

#include "modString.h"

QString RemoteTempNameBeside(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return path.left(slash + 1) + QStringLiteral("~$") + modString::RandomLetters(8) + u'-' + path.mid(slash + 1);
}

bool ReplaceRemoteFile(inet::HINTERNET connection, const QString& temp, const QString& target)
{
    if (inet::FtpRenameFile(connection, temp, target))
        return true;
    if (!inet::FtpDeleteFile(connection, target)) {
        inet::FtpDeleteFile(connection, temp);
        return false;
    }
    return inet::FtpRenameFile(connection, temp, target);
}
