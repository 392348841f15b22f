#include "CFtp.h"

#include "FtpReplace.h"
#include "win/Error.h"
#include "win/MessageLoop.h"

#include <QFile>
#include <cstring>
#include <ctime>

using namespace inet;

namespace {

constexpr qint64 kBlock = 100;
constexpr qint64 kReadChunk = 1024 * 1024;

qint64 coarseNowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The pass of the message loop after each upload block. Running the loop costs microseconds and a block moves in
// a fraction of that, so a pass lets the loop run when the coarse clock (a few milliseconds a tick) has moved on
// since it last ran, and at the first block of every upload: pending messages wait no longer than a tick, and a
// pass otherwise costs a clock reading.
class MessagePass
{
public:
    void operator()()
    {
        const qint64 now = coarseNowNs();
        if (now != m_lastRun) {
            win::DoEvents();
            m_lastRun = coarseNowNs();
        }
    }

private:
    qint64 m_lastRun = -1;
};

} // namespace

CFtp::~CFtp()
{
    if (m_transfer)
        InternetCloseHandle(m_transfer);
    disconnect();
}

QString CFtp::ToFtpPath(const QString& path) const
{
    QString tail = path;
    return m_root + tail.replace(u'\\', u'/');
}

bool CFtp::testFtp(const QString& ftpServer, const QString& username, const QString& password)
{
    HINTERNET session = InternetOpen(QStringLiteral("LeafrunBinaryFtp"), INTERNET_OPEN_TYPE_PRECONFIG, {}, {}, 0);
    if (!session)
        return false;
    HINTERNET connection = InternetConnect(session, ftpServer, INTERNET_INVALID_PORT_NUMBER, username, password,
                                           INTERNET_SERVICE_FTP, 0, 0);
    const bool works = connection != nullptr;
    if (connection)
        InternetCloseHandle(connection);
    InternetCloseHandle(session);
    return works;
}

bool CFtp::connect(const QString& ftpServer, const QString& ftpUser, const QString& ftppass, const QString& root)
{
    if (m_connection) {
        InternetCloseHandle(m_connection);
        m_connection = nullptr;
    }
    if (!m_session)
        m_session = InternetOpen(QStringLiteral("DossaraBinaryFtp"), INTERNET_OPEN_TYPE_PRECONFIG, {}, {}, 0);
    if (m_session)
        m_connection = InternetConnect(m_session, ftpServer, INTERNET_INVALID_PORT_NUMBER, ftpUser, ftppass,
                                       INTERNET_SERVICE_FTP, 0, 0);
    m_root = root;
    // A relative root starts at the login folder. Taken as an absolute path now, it still does once a folder
    // test has moved the connection (DeleteDirectory removes the folder it has just entered).
    if (m_connection && !root.isEmpty() && !root.startsWith(u'/')) {
        QString login;
        quint32 length = 1024;
        if (FtpGetCurrentDirectory(m_connection, &login, &length))
            m_root = (login.endsWith(u'/') ? login : login + u'/') + root;
    }
    return m_connection != nullptr;
}

void CFtp::disconnect()
{
    if (m_connection)
        InternetCloseHandle(m_connection);
    if (m_session)
        InternetCloseHandle(m_session);
    m_connection = nullptr;
    m_session = nullptr;
}

void CFtp::DeleteFile(const QString& remoteFileName)
{
    if (m_connection)
        FtpDeleteFile(m_connection, ToFtpPath(remoteFileName));
}

void CFtp::downloadFile(const QString& localFileName, const QString& remoteFileName)
{
    // The file arrives whole or not at all; hidden and normal attributes mean nothing on this platform.
    if (m_connection)
        FtpGetFile(m_connection, ToFtpPath(remoteFileName), localFileName, false, FILE_ATTRIBUTE_HIDDEN,
                   FTP_TRANSFER_TYPE_UNKNOWN, 0);
}

void CFtp::CreateDirectory(const QString& remotePath)
{
    if (!m_connection)
        return;
    FtpCreateDirectory(m_connection, m_root);
    FtpCreateDirectory(m_connection, ToFtpPath(remotePath));
}

void CFtp::RenameFile(const QString& remotePath, const QString& OldName, const QString& NewName)
{
    if (!m_connection)
        return;
    const QString target = ToFtpPath(remotePath + NewName);
    // Many servers rename over an existing file without a word: the document of that name would be lost.
    if (HINTERNET found = FtpFindFirstFile(m_connection, target, nullptr, 0, 0)) {
        InternetCloseHandle(found);
        return;
    }
    FtpRenameFile(m_connection, ToFtpPath(remotePath + OldName), target);
}

void CFtp::DeleteDirectory(const QString& remotePath)
{
    if (ExistDirectory(remotePath))
        FtpRemoveDirectory(m_connection, ToFtpPath(remotePath));
}

bool CFtp::ExistDirectory(const QString& remotePath)
{
    return m_connection && FtpSetCurrentDirectory(m_connection, ToFtpPath(remotePath));
}

void CFtp::abandonUpload(const QString& temp)
{
    InternetCloseHandle(m_transfer);
    m_transfer = nullptr;
    FtpDeleteFile(m_connection, temp);
}

bool CFtp::UploadSharedFile(const QString& localFileName, const QString& remoteFileName)
{
    if (!m_connection || m_transfer)
        return false;
    const QString target = ToFtpPath(remoteFileName);
    const QString temp = RemoteTempNameBeside(target);
    m_transfer = FtpOpenFile(m_connection, temp, GENERIC_WRITE, FTP_TRANSFER_TYPE_BINARY, 0);
    if (!m_transfer)
        return false;

    QFile local(localFileName);
    if (!local.open(QIODevice::ReadOnly)) {
        abandonUpload(temp);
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
                abandonUpload(temp);
                throw win::Error(win::kErrPathFileAccess, QStringLiteral("Cannot read ") + localFileName);
            }
        }
        const char* block = chunk.constData() + chunkAt;
        chunkAt += size;
        return block;
    };
    bool writing = true;
    MessagePass passMessageLoop;
    for (qint64 i = 0; i < n / kBlock && writing; ++i) {
        quint32 written = 0;
        writing = InternetWriteFile(m_transfer, nextBlock(kBlock), kBlock, &written);
        passMessageLoop();
    }
    if (writing) {
        quint32 written = 0;
        writing = InternetWriteFile(m_transfer, nextBlock(n % kBlock), quint32(n % kBlock), &written);
    }
    local.close();
    const bool arrived = InternetCloseHandle(m_transfer) && writing;
    m_transfer = nullptr;
    if (!arrived) {
        FtpDeleteFile(m_connection, temp);
        return false;
    }
    return ReplaceRemoteFile(m_connection, temp, target);
}
