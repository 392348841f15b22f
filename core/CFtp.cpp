#include "CFtp.h"

#include "FtpLeftovers.h"
#include "FtpReplace.h"
#include "Logging.h"
#include "win/Error.h"
#include "win/MessageLoop.h"
#include "win/ShownName.h"
#include "win/Swallowed.h"

#include <QFile>
#include <cstring>

using namespace inet;

namespace {

constexpr qint64 kBlock = 100;
using win::kErrBadFileName;
constexpr qint64 kReadChunk = 1024 * 1024;

// A refusal leaves the server's reply in the log.
bool noteRefusal(bool ok, const char* what, const QString& path)
{
    if (!ok)
        qCInfo(lcFtpClient).noquote() << what << win::shownName(path) << "refused:" << InternetGetLastResponseInfo().text;
    return ok;
}

// An upload's temporary name in the record from before its transfer until it is settled on the server: a
// process killed meanwhile leaves it to the next connection. A record that cannot be written leaves the upload
// unrecorded, not undone.
class UploadRecord
{
public:
    UploadRecord(const QString& dataFolder, const FtpAccount& account, const QString& temp,
                 const QStringList& leftovers)
        : m_dataFolder(dataFolder), m_account(account), m_temp(temp), m_leftovers(leftovers)
    {
        if (m_dataFolder.isEmpty())
            return;
        try {
            FtpLeftovers(m_dataFolder).started(m_account.server, m_account.user, m_temp);
            m_recorded = true;
        } catch (...) {
            win::logSwallowed(lcFtpClient(), "CFtp::UploadSharedFile", "the upload goes on unrecorded");
        }
    }
    ~UploadRecord()
    {
        if (!m_recorded)
            return;
        try {
            FtpLeftovers record(m_dataFolder);
            if (m_leftovers.contains(m_temp))
                record.abandoned(m_account.server, m_account.user, m_temp);
            else
                record.remove(m_account.server, m_account.user, m_temp);
        } catch (...) {
            win::logSwallowed(lcFtpClient(), "CFtp::UploadSharedFile", "the next connection settles the record");
        }
    }
    UploadRecord(const UploadRecord&) = delete;
    UploadRecord& operator=(const UploadRecord&) = delete;

    void arrived()
    {
        if (!m_recorded)
            return;
        try {
            FtpLeftovers(m_dataFolder).arrived(m_account.server, m_account.user, m_temp);
        } catch (...) {
            win::logSwallowed(lcFtpClient(), "CFtp::UploadSharedFile", "a cut upload is only ever removed");
        }
    }

private:
    QString m_dataFolder;
    const FtpAccount& m_account;
    QString m_temp;
    const QStringList& m_leftovers;
    bool m_recorded = false;
};

} // namespace

QString CFtp::ToFtpPath(const QString& path) const
{
    QString tail = path;
    return m_root + tail.replace(u'\\', u'/');
}

bool CFtp::testFtp(const QString& ftpServer, const QString& username, const QString& password)
{
    InternetHandlePtr session(
        InternetOpen(QStringLiteral("LeafrunBinaryFtp"), INTERNET_OPEN_TYPE_PRECONFIG, {}, {}, 0));
    if (!session)
        return false;
    const InternetHandlePtr connection(InternetConnect(session.get(), ftpServer, INTERNET_INVALID_PORT_NUMBER,
                                                       username, password, INTERNET_SERVICE_FTP, 0, 0));
    return connection != nullptr;
}

bool CFtp::connect(const QString& ftpServer, const QString& ftpUser, const QString& ftppass, const QString& root)
{
    m_connection.reset();
    if (!m_session)
        m_session.reset(InternetOpen(QStringLiteral("DossaraBinaryFtp"), INTERNET_OPEN_TYPE_PRECONFIG, {}, {}, 0));
    if (m_session)
        m_connection.reset(InternetConnect(m_session.get(), ftpServer, INTERNET_INVALID_PORT_NUMBER, ftpUser,
                                           ftppass, INTERNET_SERVICE_FTP, 0, 0));
    m_account = {ftpServer, INTERNET_INVALID_PORT_NUMBER, ftpUser, ftppass, 0};
    m_root = root;
    // A relative root starts at the login folder. Taken as an absolute path now, it still does once a folder
    // test has moved the connection (DeleteDirectory removes the folder it has just entered).
    if (m_connection && !root.isEmpty() && !root.startsWith(u'/')) {
        QString login;
        quint32 length = 1024;
        if (FtpGetCurrentDirectory(m_connection.get(), &login, &length))
            m_root = (login.endsWith(u'/') ? login : login + u'/') + root;
    }
    if (m_connection && !m_uploadRecord.isEmpty())
        settleUploads();
    return m_connection != nullptr;
}

void CFtp::settleUploads()
{
    try {
        FtpLeftovers(m_uploadRecord)
            .settle(
                FtpLeftovers::Server{[this](const QString& path) {
                                         qint64 size = 0;
                                         QDateTime modified;
                                         return findFile(path, size, modified);
                                     },
                                     [this](const QString& from, const QString& to) {
                                         return FtpRenameFile(m_connection.get(), from, to);
                                     },
                                     [this](const QString& path) { return FtpDeleteFile(m_connection.get(), path); }},
                m_account.server, m_account.user);
    } catch (...) {
        win::logSwallowed(lcFtpClient(), "CFtp::connect", "what uploads left waits for a later connection");
    }
}

void CFtp::disconnect()
{
    m_connection.reset();
    m_session.reset();
}

bool CFtp::DeleteFile(const QString& remoteFileName)
{
    return m_connection && noteRefusal(FtpDeleteFile(m_connection.get(), ToFtpPath(remoteFileName)), "Delete",
                                       ToFtpPath(remoteFileName));
}

void CFtp::downloadFile(const QString& localFileName, const QString& remoteFileName)
{
    // The file arrives whole or not at all; hidden and normal attributes mean nothing on this platform.
    if (m_connection)
        noteRefusal(FtpGetFile(m_connection.get(), ToFtpPath(remoteFileName), localFileName, false,
                               FILE_ATTRIBUTE_HIDDEN, FTP_TRANSFER_TYPE_UNKNOWN, 0),
                    "Download", ToFtpPath(remoteFileName));
}

bool CFtp::FileStamp(const QString& remoteFileName, qint64& size, QDateTime& modified)
{
    return m_connection && findFile(ToFtpPath(remoteFileName), size, modified);
}

bool CFtp::findFile(const QString& path, qint64& size, QDateTime& modified)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    FindData data;
    const InternetHandlePtr find(FtpFindFirstFile(m_connection.get(), path, &data, 0, 0));
    if (!find)
        return false;
    // The name is matched as a pattern there: only the entry of exactly this name counts.
    do {
        if (data.fileName == name && !(data.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            size = qint64(data.size);
            modified = data.lastWriteTime;
            return true;
        }
    } while (InternetFindNextFile(find.get(), &data));
    return false;
}

bool CFtp::CreateDirectory(const QString& remotePath)
{
    if (!m_connection)
        return false;
    FtpCreateDirectory(m_connection.get(), m_root); // there already, as a rule
    return noteRefusal(FtpCreateDirectory(m_connection.get(), ToFtpPath(remotePath)), "Create",
                       ToFtpPath(remotePath));
}

bool CFtp::RenameFile(const QString& remotePath, const QString& OldName, const QString& NewName)
{
    if (!m_connection)
        return false;
    const QString target = ToFtpPath(remotePath + NewName);
    // Many servers rename over an existing file, or over an empty folder, without a word: what has that name
    // would be lost. A folder answers to being entered; a file or a folder with content to a listing.
    const bool taken = FtpSetCurrentDirectory(m_connection.get(), target) ||
                       InternetHandlePtr{FtpFindFirstFile(m_connection.get(), target, nullptr, 0, 0)} != nullptr;
    if (taken) {
        qCInfo(lcFtpClient).noquote() << "Rename onto" << win::shownName(target) << "refused: the name is taken";
        return false;
    }
    return noteRefusal(FtpRenameFile(m_connection.get(), ToFtpPath(remotePath + OldName), target), "Rename onto",
                       target);
}

bool CFtp::DeleteDirectory(const QString& remotePath)
{
    return ExistDirectory(remotePath) &&
           noteRefusal(FtpRemoveDirectory(m_connection.get(), ToFtpPath(remotePath)), "Remove",
                       ToFtpPath(remotePath));
}

bool CFtp::ExistDirectory(const QString& remotePath)
{
    return m_connection && FtpSetCurrentDirectory(m_connection.get(), ToFtpPath(remotePath));
}

void CFtp::removeFailedUpload(const QString& temp)
{
    m_transfer.reset();
    RemoveFailedUpload(m_connection.get(), m_account, temp, m_leftovers);
}

bool CFtp::UploadSharedFile(const QString& localFileName, const QString& remoteFileName)
{
    if (!m_connection || m_transfer)
        return false;
    const QString target = ToFtpPath(remoteFileName);
    const QString temp = RemoteTempNameBeside(target);
    UploadRecord record(m_uploadRecord, m_account, temp, m_leftovers);
    m_transfer.reset(FtpOpenFile(m_connection.get(), temp, GENERIC_WRITE, FTP_TRANSFER_TYPE_BINARY, 0));
    if (!m_transfer) {
        // A document the server could only store under another name is not stored at all, and the user hears why.
        if (const ResponseInfo why = LastResponse(); why.error == ERROR_NO_UNICODE_TRANSLATION)
            throw win::Error(kErrBadFileName, why.text);
        return false;
    }

    QFile local(localFileName);
    if (!local.open(QIODevice::ReadOnly)) {
        removeFailedUpload(temp);
        throw win::Error(win::kErrFileNotFound, QStringLiteral("File not found: ") + localFileName);
    }
    const qint64 n = local.size();
    // The file is read in large pieces and handed over in blocks of 100 bytes.
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    qint64 chunkAt = 0;
    qint64 chunkEnd = 0;
    qint64 readSoFar = 0;
    auto nextBlock = [&](qint64 size) -> const char* {
        if (chunkEnd - chunkAt < size) {
            const qint64 keep = chunkEnd - chunkAt;
            std::memmove(chunk.data(), chunk.constData() + chunkAt, size_t(keep));
            const qint64 got = local.read(chunk.data() + keep, std::min(kReadChunk - keep, n - readSoFar));
            readSoFar += std::max<qint64>(got, 0);
            chunkAt = 0;
            chunkEnd = keep + std::max<qint64>(got, 0);
            if (chunkEnd < size) {
                removeFailedUpload(temp);
                throw win::Error(win::kErrPathFileAccess, QStringLiteral("Cannot read ") + localFileName);
            }
        }
        const char* block = chunk.constData() + chunkAt;
        chunkAt += size;
        return block;
    };
    bool writing = true;
    // Uploads pass the loop after every 100-byte block. The clock is read at every 64th: the blocks between are
    // copied in microseconds, and a block that sends its gathered piece holds the loop back whatever is read.
    win::MessagePass passMessageLoop(0, 64);
    for (qint64 i = 0; i < n / kBlock && writing; ++i) {
        quint32 written = 0;
        writing = InternetWriteFile(m_transfer.get(), nextBlock(kBlock), kBlock, &written);
        passMessageLoop();
    }
    if (writing) {
        quint32 written = 0;
        writing = InternetWriteFile(m_transfer.get(), nextBlock(n % kBlock), quint32(n % kBlock), &written);
    }
    local.close();
    const bool arrived = InternetCloseHandle(m_transfer.release()) && writing;
    if (!arrived) {
        removeFailedUpload(temp);
        return false;
    }
    record.arrived();
    return ReplaceRemoteFile(m_connection.get(), m_account, temp, target, temp, m_leftovers);
}
