#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// A remote document's size and last-write time as the server's listing gives them.
struct FtpFileStamp
{
    qint64 size = 0;
    QDateTime modified; // invalid when the listing gives none
};

// One FTP transfer of a working copy: connect, then download or upload documents by tree key. A new object
// serves each transfer and is released at its end without a disconnect.
class IFtpTransfer
{
public:
    virtual ~IFtpTransfer() = default;
    virtual bool connect(const QString& ftpServer, const QString& ftpUser, const QString& ftppass,
                         const QString& root) = 0;
    // The local file exists afterwards only when the transfer worked.
    virtual void downloadFile(const QString& localFileName, const QString& remoteFileName) = 0;
    // True when the server took the whole file.
    virtual bool UploadSharedFile(const QString& localFileName, const QString& remoteFileName) = 0;
    // The listing's entry of a document; nothing when it is not listed or the listing failed.
    virtual std::optional<FtpFileStamp> fileStamp(const QString&) { return std::nullopt; }
};

using FtpTransferFactory = std::function<std::unique_ptr<IFtpTransfer>()>;
