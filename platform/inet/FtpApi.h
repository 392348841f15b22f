#pragma once

// The Internet FTP functions the FTP client classes call: a session, an FTP connection on it, file transfers,
// folder requests and listings, each answering success as a Boolean or a null handle. Transport: libcurl, one
// control connection per connection handle, kept open between calls.
//
// Names and paths go out in UTF-8 when the server lists UTF8 among its features (the connection then says
// OPTS UTF8 ON), else in the system's code page, and listings are read the same way. A name that would not arrive
// unchanged (a character the code page lacks) is never sent: the call fails with ERROR_NO_UNICODE_TRANSLATION.
//
// A relative path is taken from the connection's current folder, which
// the connection keeps itself (and sends as an absolute path), so a control connection that the library had to
// open again stands where the old one stood.
//
// The functions live in a module of their own with libcurl (libplatform_inet.so): what the programs link
// (platform_inet_loader) loads it on the first call, so that a program that never reaches an FTP server loads
// neither. When the module cannot be loaded every call fails with ERROR_MOD_NOT_FOUND.

#include "FtpListing.h"

#include <QString>
#include <functional>
#include <memory>

namespace inet {

class InternetHandle
{
public:
    enum class Kind : quint8
    {
        Session,
        Connection,
        File,
        Find,
    };
    explicit InternetHandle(Kind kind);
    virtual ~InternetHandle();
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
using HINTERNET = InternetHandle*;

constexpr quint32 INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr quint32 INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr quint16 INTERNET_INVALID_PORT_NUMBER = 0; // the service's default port
constexpr quint16 INTERNET_DEFAULT_FTP_PORT = 21;
constexpr quint32 INTERNET_SERVICE_FTP = 1;
constexpr quint32 INTERNET_FLAG_PASSIVE = 0x08000000;
constexpr quint32 FTP_TRANSFER_TYPE_UNKNOWN = 0; // binary
constexpr quint32 FTP_TRANSFER_TYPE_ASCII = 1;
constexpr quint32 FTP_TRANSFER_TYPE_BINARY = 2;
constexpr quint32 GENERIC_READ = 0x80000000;
constexpr quint32 GENERIC_WRITE = 0x40000000;

// Error numbers of InternetGetLastResponseInfo, the platform's own.
constexpr quint32 ERROR_FILE_NOT_FOUND = 2;
constexpr quint32 ERROR_ACCESS_DENIED = 5;
constexpr quint32 ERROR_INVALID_HANDLE = 6;
constexpr quint32 ERROR_NOT_ENOUGH_MEMORY = 8; // also: a listing or reply beyond the limits below
constexpr quint32 ERROR_WRITE_FAULT = 29;
constexpr quint32 ERROR_FILE_EXISTS = 80;
constexpr quint32 ERROR_INVALID_PARAMETER = 87;
constexpr quint32 ERROR_INSUFFICIENT_BUFFER = 122;
constexpr quint32 ERROR_NO_MORE_FILES = 18;
constexpr quint32 ERROR_MOD_NOT_FOUND = 126; // the FTP module cannot be loaded
constexpr quint32 ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr quint32 ERROR_INTERNET_TIMEOUT = 12002;
constexpr quint32 ERROR_INTERNET_EXTENDED_ERROR = 12003; // the server refused: its reply says why
constexpr quint32 ERROR_INTERNET_INVALID_URL = 12005;
constexpr quint32 ERROR_INTERNET_LOGIN_FAILURE = 12015;
constexpr quint32 ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr quint32 ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr quint32 ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr quint32 ERROR_FTP_TRANSFER_IN_PROGRESS = 12110;

// The proxy settings of the open type are not used: there is no system proxy configuration on this platform, and
// FTP goes straight to the server either way.
HINTERNET InternetOpen(const QString& agent, quint32 accessType, const QString& proxyName, const QString& proxyBypass,
                       quint32 flags);
// Connects and logs in. The server text is a host name or address, optionally followed by ":port" (an IPv6
// address in brackets); without a port in the text, `port` is used, INTERNET_INVALID_PORT_NUMBER meaning 21.
// An empty user logs in anonymously. Null when the server cannot be reached or refuses the account.
HINTERNET InternetConnect(HINTERNET session, const QString& server, quint16 port, const QString& user,
                          const QString& password, quint32 service, quint32 flags, quintptr context);
// Closes any handle. For a file open for writing this ends the transfer: true when the server took it whole.
bool InternetCloseHandle(HINTERNET handle);

// Holds a handle and closes it when it goes. To learn whether a remote file arrived whole, release it and close
// it yourself.
struct InternetHandleCloser
{
    void operator()(HINTERNET handle) const { InternetCloseHandle(handle); }
};
using InternetHandlePtr = std::unique_ptr<InternetHandle, InternetHandleCloser>;

bool FtpDeleteFile(HINTERNET connection, const QString& fileName);
bool FtpCreateDirectory(HINTERNET connection, const QString& directory);
bool FtpRemoveDirectory(HINTERNET connection, const QString& directory);
bool FtpRenameFile(HINTERNET connection, const QString& existing, const QString& newName);
bool FtpSetCurrentDirectory(HINTERNET connection, const QString& directory);
// `length` holds the room of the caller's buffer in characters (the terminating NUL included) and receives the
// characters of the path; false, with the room needed, when the path does not fit.
bool FtpGetCurrentDirectory(HINTERNET connection, QString* directory, quint32* length);

// Downloads to a local file: the file appears whole or not at all (written beside and renamed into place).
// A binary download that is not exactly the size the server announced (SIZE, or the text of its 150 reply) has
// failed. The local attributes have no meaning on this platform.
bool FtpGetFile(HINTERNET connection, const QString& remoteFile, const QString& localFile, bool failIfExists,
                quint32 localAttributes, quint32 flags, quintptr context);
bool FtpPutFile(HINTERNET connection, const QString& localFile, const QString& remoteFile, quint32 flags,
                quintptr context);
// The bytes of a remote file from offset to its end (REST, then RETR), at most maxBytes, into bytes: how the end
// of a document is read without its body. False when the server refuses the offset or sends more.
bool FtpGetFileEnd(HINTERNET connection, const QString& remoteFile, qint64 offset, qint64 maxBytes, QByteArray* bytes);

// A remote file open for writing (GENERIC_WRITE only); the connection carries no other request until the handle
// is closed. Null when the server refuses the file.
HINTERNET FtpOpenFile(HINTERNET connection, const QString& fileName, quint32 access, quint32 flags, quintptr context);
bool InternetWriteFile(HINTERNET file, const void* buffer, quint32 size, quint32* written);

// Lists the folder of the search text and returns its first entry matching the name part ("*" and "?" as
// wildcards; "" or "*" every entry). Null when the folder cannot be listed or nothing matches.
HINTERNET FtpFindFirstFile(HINTERNET connection, const QString& searchFile, FindData* data, quint32 flags,
                           quintptr context);
bool InternetFindNextFile(HINTERNET find, FindData* data);

// What a broken or hostile server can cost a call at most; past a bound the call fails, and its reply text names
// the server and what it was asked. The stall guard (no byte for 60 s) comes on top.
struct Limits
{
    // One folder's listing. An entry takes some 100 bytes: room for over half a million, far more than any real
    // folder holds.
    qint64 listingBytes = 64ll * 1024 * 1024;
    // The reply lines of one request: a welcome text or the features take a few kilobytes.
    qint64 replyBytes = 1024ll * 1024;
    // A request or a listing as a whole. A real folder of thousands of entries is listed within seconds, also
    // over a slow line; a server that trickles a byte every few seconds is not waited on for ever.
    qint64 requestMs = 10ll * 60 * 1000;
    // A document's transfer takes its size at this rate on top of requestMs: a line of 32 kbit/s still moves a
    // document of 100 MB within the seven hours that gives. A time for every transfer alike would cut a large
    // document over a slow line; only a server that sends (or takes) slower than this is given up.
    qint64 transferBytesPerSecond = 4 * 1024;
};
Limits limits();
// For tests: bounds low enough to be reached at once.
void setLimits(const Limits& limits);

// What the calling thread's last call above left: its error number (0 when it worked) and the server's last
// reply to it, every line of it; where the server had no say, a text of our own that says why the call failed.
struct ResponseInfo
{
    quint32 error = 0;
    QString text;
};
ResponseInfo InternetGetLastResponseInfo();

// For tests: every call above reports itself here (name and main argument, e.g. "InternetWriteFile 100"),
// and the number of handles still open.
void setCallTrace(std::function<void(const QString&)> trace);
int openHandleCount();

} // namespace inet
