#include "FTPClass.h"

#include "FtpReplace.h"
#include "win/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

using namespace inet;

namespace {

// The collections are keyed by name the way the original collection type compares keys: without letter case.
constexpr qint32 kErrDuplicateKey = 457;

FTPFileClass entryOf(const FindData& data)
{
    FTPFileClass entry;
    entry.filename = data.fileName;
    if (const qsizetype nul = entry.filename.indexOf(QChar(0)); nul >= 0)
        entry.filename.truncate(nul);
    entry.FileSize = qint64(data.size);
    entry.ModifyDate = data.lastWriteTime;
    entry.ReadOnly = (data.attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return entry;
}

void addKeyed(FTPFileCollection& collection, QSet<QString>& keys, FTPFileClass entry)
{
    const QString key = entry.filename.toCaseFolded();
    if (keys.contains(key))
        throw win::Error(kErrDuplicateKey, QStringLiteral("This key is already associated with an element of "
                                                          "this collection"));
    keys.insert(key);
    collection.append(std::move(entry));
}

} // namespace

FTPClass::~FTPClass()
{
    CloseFTP();
}

QString FTPClass::CurrentFolder()
{
    if (!m_connection)
        return {};
    QString folder;
    quint32 length = 260;
    if (!FtpGetCurrentDirectory(m_connection, &folder, &length))
        return {};
    return folder.left(length);
}

bool FTPClass::SetCurrentFolder(const QString& name)
{
    if (!m_connection)
        return false;
    QString folder = name.isEmpty() ? QStringLiteral("/") : name;
    folder.replace(u'\\', u'/');
    if (!FtpSetCurrentDirectory(m_connection, folder))
        return false;
    Refresh();
    return true;
}

bool FTPClass::OpenFTP(const QString& Site, const QString& username, const QString& password, bool Passive)
{
    CloseFTP();
    m_session = InternetOpen(QStringLiteral("FTP Client"), INTERNET_OPEN_TYPE_DIRECT, {}, {}, 0);
    if (!m_session)
        return false;
    m_connection = InternetConnect(m_session, Site, INTERNET_DEFAULT_FTP_PORT, username, password,
                                   INTERNET_SERVICE_FTP, Passive ? INTERNET_FLAG_PASSIVE : 0, 0);
    if (!m_connection) {
        InternetCloseHandle(m_session);
        m_session = nullptr;
        return false;
    }
    Refresh();
    return true;
}

void FTPClass::CloseFTP()
{
    if (m_listing)
        InternetCloseHandle(m_listing);
    if (m_connection)
        InternetCloseHandle(m_connection);
    if (m_session)
        InternetCloseHandle(m_session);
    m_listing = m_connection = m_session = nullptr;
    m_hasMore = false;
}

void FTPClass::Refresh()
{
    m_folders = {};
    m_files = {};
    if (m_listing) {
        InternetCloseHandle(m_listing);
        m_listing = nullptr;
    }
    if (!m_connection)
        return;
    FindData data;
    m_listing = FtpFindFirstFile(m_connection, QStringLiteral("*"), &data, 0, 0);
    m_hasMore = m_listing != nullptr;
    QSet<QString> folderKeys;
    QSet<QString> fileKeys;
    try {
        while (m_hasMore) {
            if (data.attributes & FILE_ATTRIBUTE_DIRECTORY)
                addKeyed(m_folders, folderKeys, entryOf(data));
            else
                addKeyed(m_files, fileKeys, entryOf(data));
            m_hasMore = InternetFindNextFile(m_listing, &data);
        }
    } catch (...) {
        InternetCloseHandle(m_listing);
        m_listing = nullptr;
        m_hasMore = false;
        throw;
    }
    if (m_listing)
        InternetCloseHandle(m_listing);
    m_listing = nullptr;
}

bool FTPClass::FileExists(const QString& name)
{
    if (!m_connection)
        return false;
    FindData data;
    HINTERNET found = FtpFindFirstFile(m_connection, name, &data, 0, 0);
    if (!found)
        return false;
    InternetCloseHandle(found);
    m_lastFound = data;
    return true;
}

bool FTPClass::GetFile(const QString& name, const QString& LocalPath, bool Overwrite)
{
    if (!m_connection)
        return false;
    if (QFileInfo::exists(LocalPath)) {
        if (!Overwrite || !QFile::remove(LocalPath))
            return false;
    }
    if (!FileExists(name))
        return false;
    if (!FtpGetFile(m_connection, name, LocalPath, false, FILE_ATTRIBUTE_ARCHIVE, FTP_TRANSFER_TYPE_UNKNOWN, 0))
        return false;
    // The listing's clock face is read as local time. This system keeps no settable creation time; the
    // last-access time stays as it is.
    if (m_lastFound.lastWriteTime.isValid()) {
        QFile local(LocalPath);
        if (local.open(QIODevice::ReadWrite))
            local.setFileTime(m_lastFound.lastWriteTime, QFileDevice::FileModificationTime);
    }
    return true;
}

bool FTPClass::PutFile(const QString& LocalPath, const QString& name, bool Overwrite)
{
    if (!m_connection)
        return false;
    if (FileExists(name) && !Overwrite)
        return false;
    const QString temp = RemoteTempNameBeside(name);
    if (!FtpPutFile(m_connection, LocalPath, temp, FTP_TRANSFER_TYPE_BINARY, 0)) {
        FtpDeleteFile(m_connection, temp); // whatever part of it arrived
        return false;
    }
    return ReplaceRemoteFile(m_connection, temp, name);
}

bool FTPClass::DeleteFile(const QString& name)
{
    return m_connection && FtpDeleteFile(m_connection, name);
}
