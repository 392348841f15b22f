#include "FtpApi.h"

#include "Logging.h"

#include "win/CodePage.h"
#include "win/ShownName.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cctype>
#include <cstring>
#include <curl/curl.h>
#include <cstdio>
#include <memory>
#include <mutex>
#include <poll.h>
#include <vector>

namespace inet {

namespace {

// Time-outs in the platform's manner: long enough for a slow server, short enough that an unreachable or silent
// one gives up instead of holding the program for ever.
constexpr long kConnectTimeoutMs = 30000;
constexpr long kResponseTimeoutS = 60;
constexpr long kAcceptTimeoutMs = 60000;
constexpr long kStallTimeS = 60; // a transfer that moves no byte for this long fails
// The writes of an open remote file are gathered and handed to the transport in pieces of this size (or a little
// more: the write that fills it is taken whole), each waited for until the transport has taken it: an upload of
// 100-byte blocks then costs a copy per block and a pass of the transport per megabyte. The transport's own
// buffer takes such a piece in one read.
constexpr size_t kUploadChunk = 1024 * 1024;
constexpr size_t kUploadBuffer = kUploadChunk + 64 * 1024;
constexpr size_t kDownloadChunk = 512 * 1024;

Limits g_limits;
int g_openHandles = 0;
std::function<void(const QString&)> g_trace;
thread_local ResponseInfo t_response;

// The outcome of the call under way, for InternetGetLastResponseInfo.
void succeed(const QString& reply = {})
{
    t_response = {0, reply};
}

bool fail(quint32 error, const QString& text)
{
    t_response = {error, text};
    return false;
}

void trace(const char* call, const QString& argument = {})
{
    if (g_trace)
        g_trace(argument.isEmpty() ? QString::fromLatin1(call) : QString::fromLatin1(call) + u' ' + argument);
}

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A path or command argument that would split into more than one request line is refused.
bool safeText(const QByteArray& text)
{
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

QByteArray percentEncoded(const QByteArray& path)
{
    return path.toPercentEncoding("/");
}

struct Reply
{
    int code = 0;
    QByteArray text;
    QByteArray lines; // the whole reply, every line of a multi-line one, separated by CR LF
};

// "257 "/a ""b"" c" is the current directory": quotes inside the path are doubled.
std::optional<QByteArray> quotedPath(const QByteArray& line)
{
    const qsizetype open = line.indexOf('"');
    if (open < 0)
        return std::nullopt;
    QByteArray path;
    for (qsizetype i = open + 1; i < line.size(); ++i) {
        if (line[i] == '"') {
            if (i + 1 < line.size() && line[i + 1] == '"') {
                path += '"';
                ++i;
                continue;
            }
            return path;
        }
        path += line[i];
    }
    return std::nullopt;
}

// "*" any run of characters, "?" any one; letter case counts, as on the server's disk.
bool wildcardMatch(QStringView pattern, QStringView name)
{
    if (pattern.isEmpty())
        return name.isEmpty();
    if (pattern.front() == u'*') {
        for (qsizetype skip = 0; skip <= name.size(); ++skip)
            if (wildcardMatch(pattern.mid(1), name.mid(skip)))
                return true;
        return false;
    }
    if (name.isEmpty() || (pattern.front() != u'?' && pattern.front() != name.front()))
        return false;
    return wildcardMatch(pattern.mid(1), name.mid(1));
}

class FileHandle;

// The handle as the class its kind says, or null: every call checks what it is given.
template <class T>
T* as(HINTERNET handle)
{
    return handle && handle->kind() == T::kKind ? static_cast<T*>(handle) : nullptr;
}

class Session : public InternetHandle
{
public:
    static constexpr Kind kKind = Kind::Session;
    Session(QString agent, quint32 accessType) : InternetHandle(kKind), m_agent(std::move(agent)), m_accessType(accessType)
    {
    }

private:
    QString m_agent;
    quint32 m_accessType;
};

class Connection : public InternetHandle
{
public:
    static constexpr Kind kKind = Kind::Connection;
    Connection(QByteArray url, QByteArray user, QByteArray password, bool passive)
        : InternetHandle(kKind), m_multi(curl_multi_init()), m_easy(curl_easy_init()), m_url(std::move(url)),
          m_user(std::move(user)), m_password(std::move(password)), m_passive(passive)
    {
    }
    ~Connection() override;

    bool valid() const { return m_multi && m_easy; }
    bool login();
    bool command(const QByteArray& request);
    // CWD, then the server's own text of the folder (PWD) as the current folder.
    bool changeFolder(const QByteArray& path);
    bool list(const QByteArray& folder, QList<FindData>* entries);
    bool download(const QByteArray& path, QFile& out, bool ascii);
    // Binary, from offset to the end, at most limit bytes.
    bool downloadEnd(const QByteArray& path, QFile& out, qint64 offset, qint64 limit);
    bool upload(const QByteArray& path, QFile& in, bool ascii);
    bool startUpload(FileHandle* file, const QByteArray& path, bool ascii);

    // The server path of a name, or nothing when the name cannot be sent unchanged (the call then fails with
    // ERROR_NO_UNICODE_TRANSLATION and says which character).
    std::optional<QByteArray> absolute(const QString& path) const;
    std::optional<QByteArray> encode(const QString& text) const;
    QString decode(const QByteArray& bytes) const;
    const QByteArray& cwd() const { return m_cwd; }

private:
    friend class FileHandle;

    bool usable(const QByteArray& text);
    Reply lastReply() const;
    // Fails the call with the server's reply when there is one, else with the transport's reason.
    bool failed(CURLcode result);
    bool answered();
    bool busy() const { return m_file != nullptr; }
    QString server() const { return QString::fromLatin1(m_url.mid(6, m_url.size() - 7)); }
    // Ends the running transfer from our side: the call fails with this error, whatever the transport says.
    void giveUp(quint32 error, const QString& text);
    qint64 allowanceMs() const;

    // The transfer that runs on the easy handle.
    void prepare();
    void start();
    void drive(const std::function<bool()>& stop);
    void finish();
    CURLcode run();
    void noteReconnect();
    bool serverHasClosed() const;
    static size_t onHeader(char* data, size_t size, size_t count, void* user);
    static size_t onListing(char* data, size_t size, size_t count, void* user);
    static size_t onDownload(char* data, size_t size, size_t count, void* user);
    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user);

    CURLM* m_multi;
    CURL* m_easy;
    QByteArray m_url; // "ftp://host:port/"
    QByteArray m_user;
    QByteArray m_password;
    bool m_passive;
    QByteArray m_cwd = "/";
    bool m_mlsd = false; // the server lists with MLSD
    bool m_utf8 = false; // the server announced UTF-8 names
    bool m_sayUtf8 = false; // the next request tells a new control connection first
    curl_socket_t m_socket = CURL_SOCKET_BAD; // the control connection after the last request
    FileHandle* m_file = nullptr;
    QList<QByteArray> m_lines; // the server's reply lines during the running transfer
    bool m_running = false;
    bool m_done = false;
    CURLcode m_result = CURLE_OK;
    curl_slist* m_quote = nullptr;
    curl_slist* m_prequote = nullptr;
    QByteArray m_body;
    char m_error[CURL_ERROR_SIZE] = {};

    // The bounds of the request under way (see Limits).
    QString m_what;            // what the server was asked, for the texts of a failure
    std::optional<ResponseInfo> m_gaveUp;
    qint64 m_replyBytes = 0;
    QElapsedTimer m_clock;     // since the request started
    bool m_transfer = false;   // a document's transfer: its size buys time
    qint64 m_expected = 0;     // the bytes it is known to move
    // A download: the size the server announced (-1 none), the bytes arrived, where they go.
    qint64 m_announced = -1;
    qint64 m_received = 0;
    QFile* m_out = nullptr;
};

class FileHandle : public InternetHandle
{
public:
    static constexpr Kind kKind = Kind::File;
    explicit FileHandle(Connection* connection) : InternetHandle(kKind), m_connection(connection) {}
    ~FileHandle() override;
    bool write(const char* data, size_t size);
    bool close();
    bool reportFailure();
    // The transport has asked for the first bytes: the server took the file.
    bool asked() const { return m_asked; }
    // The connection goes away (or never carried the file): the transfer has failed.
    void detach();
    static size_t onRead(char* data, size_t size, size_t count, void* user);

private:
    bool flush();

    Connection* m_connection;
    // What was written and not yet handed over: m_buffer[m_read, m_size). A write that does not fit in what
    // is left of it (only one larger than a piece) grows it.
    std::unique_ptr<char[]> m_buffer;
    size_t m_capacity = 0;
    size_t m_size = 0;
    size_t m_read = 0;
    bool m_asked = false;
    bool m_paused = false;
    bool m_eof = false;
    bool m_failed = false;
    bool m_closed = false;
};

class FindHandle : public InternetHandle
{
public:
    static constexpr Kind kKind = Kind::Find;
    explicit FindHandle(QList<FindData> entries) : InternetHandle(kKind), m_entries(std::move(entries)) {}
    bool empty() const { return m_entries.isEmpty(); }
    bool next(FindData* data)
    {
        if (m_next >= m_entries.size())
            return false;
        if (data)
            *data = m_entries[m_next];
        ++m_next;
        return true;
    }

private:
    QList<FindData> m_entries;
    qsizetype m_next = 0;
};

size_t discardBody(char*, size_t size, size_t count, void*)
{
    return size * count;
}

size_t Connection::onListing(char* data, size_t size, size_t count, void* user)
{
    auto* c = static_cast<Connection*>(user);
    const qint64 n = qint64(size * count);
    if (c->m_body.size() + n > g_limits.listingBytes) {
        c->giveUp(ERROR_NOT_ENOUGH_MEMORY,
                  QStringLiteral("The server %1 sent more than %2 bytes for %3, more than any folder holds; the "
                                 "listing was given up.")
                      .arg(c->server(), QString::number(g_limits.listingBytes), c->m_what));
        return 0;
    }
    c->m_body.append(data, qsizetype(n));
    return size * count;
}

size_t Connection::onDownload(char* data, size_t size, size_t count, void* user)
{
    auto* c = static_cast<Connection*>(user);
    const qint64 n = qint64(size * count);
    // What comes after the announced end is not the document: the download stops at its first byte.
    if (c->m_announced >= 0 && c->m_received + n > c->m_announced) {
        c->giveUp(ERROR_INTERNET_CONNECTION_ABORTED,
                  QStringLiteral("The server %1 sent more than the %2 bytes it announced for %3; the download was "
                                 "given up.")
                      .arg(c->server(), QString::number(c->m_announced), c->m_what));
        return 0;
    }
    c->m_received += n;
    return c->m_out->write(data, n) == n ? size * count : 0;
}

size_t readFromFile(char* data, size_t size, size_t count, void* user)
{
    const qint64 got = static_cast<QFile*>(user)->read(data, qint64(size * count));
    return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

size_t Connection::onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* c = static_cast<Connection*>(user);
    c->m_replyBytes += qint64(size * count);
    if (c->m_replyBytes > g_limits.replyBytes) {
        c->giveUp(ERROR_NOT_ENOUGH_MEMORY,
                  QStringLiteral("The server %1 sent more than %2 bytes of reply lines to %3; the request was given "
                                 "up.")
                      .arg(c->server(), QString::number(g_limits.replyBytes), c->m_what));
        return 0;
    }
    QByteArray line(data, qsizetype(size * count));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (c->m_out && c->m_announced == -1) {
        // The size of a download: the answer to SIZE, else the "(n bytes)" of the reply that opens the transfer.
        static const QRegularExpression opened(QStringLiteral("^150[ -].*\\((\\d+) bytes\\)"));
        if (line.startsWith("213 ")) {
            bool ok = false;
            const qint64 announced = line.mid(4).trimmed().toLongLong(&ok);
            if (ok && announced >= 0)
                c->m_announced = announced;
        } else if (const QRegularExpressionMatch m = opened.match(QString::fromLatin1(line)); m.hasMatch()) {
            c->m_announced = m.captured(1).toLongLong();
        }
        c->m_expected = std::max<qint64>(c->m_announced, 0);
    }
    c->m_lines.append(line);
    return size * count;
}

int Connection::onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN)
        return 0;
    const auto* c = static_cast<const Connection*>(user);
    for (QByteArray line : QByteArray(data, qsizetype(size)).split('\n')) {
        while (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (type == CURLINFO_HEADER_OUT && line.left(5).toUpper() == "PASS ")
            line = "PASS ****";
        qCDebug(lcInet).noquote() << c->m_url.mid(6, c->m_url.size() - 7)
                                  << (type == CURLINFO_HEADER_OUT ? "->" : "<-") << c->decode(line);
    }
    return 0;
}

size_t FileHandle::onRead(char* data, size_t size, size_t count, void* user)
{
    auto* file = static_cast<FileHandle*>(user);
    file->m_asked = true;
    const size_t available = file->m_size - file->m_read;
    if (available > 0) {
        const size_t n = std::min(available, size * count);
        std::memcpy(data, file->m_buffer.get() + file->m_read, n);
        file->m_read += n;
        if (file->m_read == file->m_size)
            file->m_size = file->m_read = 0;
        return n;
    }
    if (file->m_eof)
        return 0;
    file->m_paused = true;
    return CURL_READFUNC_PAUSE;
}

void FileHandle::detach()
{
    m_connection = nullptr;
    m_failed = true;
    m_closed = true;
}

Connection::~Connection()
{
    if (m_file)
        m_file->detach();
    if (m_running)
        finish();
    if (m_easy)
        curl_easy_cleanup(m_easy);
    if (m_multi)
        curl_multi_cleanup(m_multi); // closes the control connection
    curl_slist_free_all(m_quote);
    curl_slist_free_all(m_prequote);
}

void Connection::prepare()
{
    curl_easy_reset(m_easy);
    curl_slist_free_all(m_quote);
    m_quote = nullptr;
    curl_slist_free_all(m_prequote);
    m_prequote = nullptr;
    m_lines.clear();
    m_gaveUp.reset();
    m_replyBytes = 0;
    m_transfer = false;
    m_expected = 0;
    m_announced = -1;
    m_received = 0;
    m_out = nullptr;
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(m_easy, CURLOPT_USERNAME, m_user.constData());
    curl_easy_setopt(m_easy, CURLOPT_PASSWORD, m_password.constData());
    curl_easy_setopt(m_easy, CURLOPT_PROXY, "");
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    // The connection never changes the server's folder for a transfer: every path it sends is absolute.
    curl_easy_setopt(m_easy, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(m_easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(m_easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutS);
    curl_easy_setopt(m_easy, CURLOPT_ACCEPTTIMEOUT_MS, kAcceptTimeoutMs);
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, kStallTimeS);
    curl_easy_setopt(m_easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(m_easy, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    if (!m_passive)
        curl_easy_setopt(m_easy, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, discardBody);
    curl_easy_setopt(m_easy, CURLOPT_URL, m_url.constData());
    m_error[0] = 0;
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_error);
    if (lcInet().isDebugEnabled()) {
        curl_easy_setopt(m_easy, CURLOPT_DEBUGFUNCTION, onDebug);
        curl_easy_setopt(m_easy, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(m_easy, CURLOPT_VERBOSE, 1L);
    }
    if (m_utf8 && !m_sayUtf8 && serverHasClosed())
        m_sayUtf8 = true;
    if (m_sayUtf8) {
        m_sayUtf8 = false;
        m_quote = curl_slist_append(m_quote, "*OPTS UTF8 ON");
        curl_easy_setopt(m_easy, CURLOPT_QUOTE, m_quote);
    }
}

void Connection::giveUp(quint32 error, const QString& text)
{
    if (!m_gaveUp)
        m_gaveUp = ResponseInfo{error, text};
}

qint64 Connection::allowanceMs() const
{
    qint64 allowance = g_limits.requestMs;
    if (m_transfer) {
        curl_off_t down = 0;
        curl_off_t up = 0;
        curl_easy_getinfo(m_easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
        curl_easy_getinfo(m_easy, CURLINFO_SIZE_UPLOAD_T, &up);
        const qint64 size = std::max<qint64>(m_expected, qint64(down) + qint64(up));
        allowance += size * 1000 / std::max<qint64>(g_limits.transferBytesPerSecond, 1);
    }
    return allowance;
}

void Connection::start()
{
    m_clock.start();
    m_done = false;
    m_result = CURLE_OK;
    m_running = curl_multi_add_handle(m_multi, m_easy) == CURLM_OK;
    if (!m_running) {
        m_done = true;
        m_result = CURLE_FAILED_INIT;
    }
}

void Connection::drive(const std::function<bool()>& stop)
{
    while (!m_done && !stop()) {
        int running = 0;
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            m_done = true;
            m_result = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(m_multi, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                m_done = true;
                m_result = msg->data.result;
            }
        }
        if (m_done || stop())
            break;
        if (const qint64 allowance = allowanceMs(); m_clock.elapsed() > allowance) {
            giveUp(ERROR_INTERNET_TIMEOUT,
                   QStringLiteral("The server %1 did not finish %2 within %3 seconds; it was given up.")
                       .arg(server(), m_what, QString::number(double(allowance) / 1000.0)));
            m_done = true;
            m_result = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        curl_multi_poll(m_multi, nullptr, 0, 100, nullptr);
    }
}

void Connection::finish()
{
    if (m_running) {
        // The transport finds the connection only while the transfer is still attached to it.
        if (curl_easy_getinfo(m_easy, CURLINFO_ACTIVESOCKET, &m_socket) != CURLE_OK)
            m_socket = CURL_SOCKET_BAD;
        curl_multi_remove_handle(m_multi, m_easy);
    }
    m_running = false;
}

CURLcode Connection::run()
{
    start();
    drive([] { return false; });
    finish();
    noteReconnect();
    return m_result;
}

void Connection::noteReconnect()
{
    // The transport logs in again by itself when the server has closed the control connection; a new one does
    // not know yet that names come in UTF-8. It is closed already when the transfer ended it (a 421, a cut), and
    // about to close when the server has spoken since (an idle time-out): prepare() looks before each request.
    if (m_utf8 && m_socket == CURL_SOCKET_BAD)
        m_sayUtf8 = true;
}

bool Connection::serverHasClosed() const
{
    if (m_socket == CURL_SOCKET_BAD)
        return true;
    pollfd watch{m_socket, POLLIN, 0};
    return ::poll(&watch, 1, 0) > 0;
}

Reply Connection::lastReply() const
{
    auto coded = [](const QByteArray& line, char mark) {
        return line.size() >= 3 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1])) &&
               std::isdigit(uchar(line[2])) && (mark == ' ' ? line.size() == 3 || line[3] == ' '
                                                            : line.size() > 3 && line[3] == mark);
    };
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
        const QByteArray& line = m_lines[i];
        if (!coded(line, ' '))
            continue;
        // A multi-line reply opens with "NNN-" and ends with "NNN ".
        qsizetype first = i;
        for (qsizetype j = i - 1; j >= 0; --j) {
            if (coded(m_lines[j], ' '))
                break;
            if (coded(m_lines[j], '-') && m_lines[j].startsWith(line.left(3))) {
                first = j;
                break;
            }
        }
        return {line.left(3).toInt(), line, m_lines.mid(first, i - first + 1).join("\r\n")};
    }
    return {};
}

bool Connection::failed(CURLcode result)
{
    if (m_gaveUp)
        return fail(m_gaveUp->error, m_gaveUp->text);
    const Reply reply = lastReply();
    const QString said = reply.code >= 400 ? decode(reply.lines) : QString();
    const QString transport = QString::fromUtf8(m_error[0] ? m_error : curl_easy_strerror(result));
    switch (result) {
    case CURLE_LOGIN_DENIED:
        return fail(ERROR_INTERNET_LOGIN_FAILURE, said.isEmpty() ? transport : said);
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
        return fail(ERROR_INTERNET_CANNOT_CONNECT, transport);
    case CURLE_OPERATION_TIMEDOUT:
        return fail(ERROR_INTERNET_TIMEOUT, QStringLiteral("The server %1 did not finish %2: %3").arg(server(), m_what, transport));
    default:
        return said.isEmpty() ? fail(ERROR_INTERNET_CONNECTION_ABORTED, transport)
                              : fail(ERROR_INTERNET_EXTENDED_ERROR, said);
    }
}

bool Connection::answered()
{
    succeed(decode(lastReply().lines));
    return true;
}

std::optional<QByteArray> Connection::encode(const QString& text) const
{
    const QByteArray bytes = m_utf8 ? text.toUtf8() : win::toAnsi(text);
    if (decode(bytes) == text)
        return bytes;
    // Names the server would store under other characters ("?" in place of each one the code page lacks) are
    // refused: the document would be lost under a name nobody gave it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, len);
        const QByteArray one = m_utf8 ? ch.toUtf8() : win::toAnsi(ch);
        if (decode(one) != ch) {
            fail(ERROR_NO_UNICODE_TRANSLATION,
                 QStringLiteral("The name \"%1\" cannot be sent to this server unchanged: \"%2\" has no place in "
                                "%3.")
                     .arg(win::shownName(text), win::shownName(ch),
                          m_utf8 ? QStringLiteral("UTF-8")
                                 : QStringLiteral("the code page %1 (the server does not announce UTF-8 names)")
                                       .arg(QString::fromLatin1(win::ansiCodePage()))));
            return std::nullopt;
        }
        i += len - 1;
    }
    fail(ERROR_NO_UNICODE_TRANSLATION, QStringLiteral("The name \"%1\" cannot be sent to this server unchanged.")
                                           .arg(win::shownName(text)));
    return std::nullopt;
}

QString Connection::decode(const QByteArray& bytes) const
{
    return m_utf8 ? QString::fromUtf8(bytes) : win::fromAnsi(bytes);
}

bool Connection::login()
{
    prepare();
    m_what = QStringLiteral("the login");
    curl_easy_setopt(m_easy, CURLOPT_NOBODY, 1L);
    if (const CURLcode result = run(); result != CURLE_OK)
        return failed(result);
    // The transport asks the folder right after logging in; that is where relative paths start.
    const Reply reply = lastReply();
    if (reply.code == 257)
        if (const auto path = quotedPath(reply.text); path && path->startsWith('/'))
            m_cwd = *path;
    const QString welcome = decode(reply.lines);
    if (command("FEAT")) {
        for (const QByteArray& line : std::as_const(m_lines)) {
            if (!line.startsWith(' '))
                continue;
            const QByteArray feature = line.trimmed().toUpper();
            m_mlsd = m_mlsd || feature.startsWith("MLST");
            m_utf8 = m_utf8 || feature == "UTF8";
        }
    }
    // Servers that announce UTF8 take UTF-8 names whatever they answer to this (some reject the command itself).
    if (m_utf8)
        command("OPTS UTF8 ON");
    succeed(welcome);
    return true;
}

bool Connection::command(const QByteArray& request)
{
    if (!usable(request))
        return false;
    prepare();
    m_what = win::shownName(decode(request));
    curl_easy_setopt(m_easy, CURLOPT_NOBODY, 1L);
    // "*": the transport goes on after a refusal instead of dropping the connection; the reply decides here.
    m_quote = curl_slist_append(m_quote, QByteArray("*" + request).constData());
    curl_easy_setopt(m_easy, CURLOPT_QUOTE, m_quote);
    if (const CURLcode result = run(); result != CURLE_OK)
        return failed(result);
    const int code = lastReply().code;
    return code >= 200 && code < 400 ? answered() : failed(CURLE_QUOTE_ERROR);
}

bool Connection::changeFolder(const QByteArray& path)
{
    if (!command("CWD " + path))
        return false;
    const ResponseInfo changed = t_response;
    // The server's own text of the folder, as later listings and the caller see it.
    m_cwd = path;
    if (command("PWD")) {
        const Reply reply = lastReply();
        if (const auto folder = quotedPath(reply.text); reply.code == 257 && folder && folder->startsWith('/'))
            m_cwd = *folder;
    }
    t_response = changed;
    return true;
}

std::optional<QByteArray> Connection::absolute(const QString& path) const
{
    const std::optional<QByteArray> bytes = encode(path);
    if (!bytes)
        return std::nullopt;
    if (bytes->startsWith('/'))
        return bytes;
    if (bytes->isEmpty())
        return m_cwd;
    return m_cwd.endsWith('/') ? m_cwd + *bytes : m_cwd + '/' + *bytes;
}

QByteArray urlOf(const QByteArray& base, QByteArray path, bool folder)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    // A leading "%2F" makes the path absolute rather than relative to the login folder.
    QByteArray url = base + "%2F" + percentEncoded(path.mid(1));
    if (folder && path.size() > 1)
        url += '/';
    return url;
}

bool Connection::usable(const QByteArray& text)
{
    if (busy())
        return fail(ERROR_FTP_TRANSFER_IN_PROGRESS, QStringLiteral("A transfer is still running on this connection"));
    if (!safeText(text))
        return fail(ERROR_INVALID_PARAMETER, QStringLiteral("A name holds a line break or a NUL character"));
    return true;
}

bool Connection::list(const QByteArray& folder, QList<FindData>* entries)
{
    if (!usable(folder))
        return false;
    for (;;) {
        prepare();
        m_what = QStringLiteral("the listing of %1").arg(win::shownName(decode(folder)));
        m_body.clear();
        curl_easy_setopt(m_easy, CURLOPT_URL, urlOf(m_url, folder, true).constData());
        if (m_mlsd)
            curl_easy_setopt(m_easy, CURLOPT_CUSTOMREQUEST, "MLSD");
        curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, onListing);
        curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
        const CURLcode result = run();
        if (result == CURLE_OK) {
            *entries = parseListing(m_body, m_mlsd, QDateTime::currentDateTime(), m_utf8);
            m_body.clear(); // a large listing is not kept until the next one
            return answered();
        }
        m_body.clear();
        const int code = lastReply().code;
        if (m_mlsd && (code == 500 || code == 502)) {
            m_mlsd = false; // offered but not understood after all
            continue;
        }
        return failed(result);
    }
}

bool Connection::download(const QByteArray& path, QFile& out, bool ascii)
{
    if (!usable(path))
        return false;
    prepare();
    m_what = QStringLiteral("the download of %1").arg(win::shownName(decode(path)));
    m_transfer = true;
    m_out = &out;
    curl_easy_setopt(m_easy, CURLOPT_URL, urlOf(m_url, path, false).constData());
    curl_easy_setopt(m_easy, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
    curl_easy_setopt(m_easy, CURLOPT_BUFFERSIZE, long(kDownloadChunk));
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, onDownload);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    // The transport would stop quietly at the size it asked for and drop the rest: the size is asked here and
    // the body read to its end, so that a body of any other length fails. A text transfer changes line ends on
    // the way, so its size says nothing.
    if (!ascii) {
        m_prequote = curl_slist_append(m_prequote, QByteArray("*SIZE " + path).constData());
        curl_easy_setopt(m_easy, CURLOPT_PREQUOTE, m_prequote);
        curl_easy_setopt(m_easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    } else {
        m_announced = -2; // none, whatever the replies say
    }
    const CURLcode result = run();
    m_out = nullptr;
    if (result != CURLE_OK)
        return failed(result);
    if (m_announced >= 0 && m_received != m_announced)
        return fail(ERROR_INTERNET_CONNECTION_ABORTED,
                    QStringLiteral("The server %1 sent %2 of the %3 bytes it announced for %4; the download is "
                                   "incomplete.")
                        .arg(server(), QString::number(m_received), QString::number(m_announced), m_what));
    return answered();
}

bool Connection::downloadEnd(const QByteArray& path, QFile& out, qint64 offset, qint64 limit)
{
    if (!usable(path))
        return false;
    prepare();
    m_what = QStringLiteral("the end of %1").arg(decode(path));
    m_transfer = true;
    m_out = &out;
    m_announced = limit; // what comes beyond it is not the end that was asked for
    curl_easy_setopt(m_easy, CURLOPT_URL, urlOf(m_url, path, false).constData());
    curl_easy_setopt(m_easy, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(m_easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t(offset));
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, onDownload);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    const CURLcode result = run();
    m_out = nullptr;
    return result == CURLE_OK ? answered() : failed(result);
}

bool Connection::upload(const QByteArray& path, QFile& in, bool ascii)
{
    if (!usable(path))
        return false;
    prepare();
    m_what = QStringLiteral("the upload of %1").arg(win::shownName(decode(path)));
    m_transfer = true;
    m_expected = in.size();
    curl_easy_setopt(m_easy, CURLOPT_URL, urlOf(m_url, path, false).constData());
    curl_easy_setopt(m_easy, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
    curl_easy_setopt(m_easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(in.size()));
    curl_easy_setopt(m_easy, CURLOPT_READFUNCTION, readFromFile);
    curl_easy_setopt(m_easy, CURLOPT_READDATA, &in);
    curl_easy_setopt(m_easy, CURLOPT_UPLOAD_BUFFERSIZE, long(kUploadChunk));
    const CURLcode result = run();
    return result == CURLE_OK ? answered() : failed(result);
}

bool Connection::startUpload(FileHandle* file, const QByteArray& path, bool ascii)
{
    if (!usable(path))
        return false;
    prepare();
    m_what = QStringLiteral("the upload of %1").arg(win::shownName(decode(path)));
    m_transfer = true; // its size is what has been written so far
    curl_easy_setopt(m_easy, CURLOPT_URL, urlOf(m_url, path, false).constData());
    curl_easy_setopt(m_easy, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
    curl_easy_setopt(m_easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_easy, CURLOPT_READFUNCTION, FileHandle::onRead);
    curl_easy_setopt(m_easy, CURLOPT_READDATA, file);
    curl_easy_setopt(m_easy, CURLOPT_UPLOAD_BUFFERSIZE, long(kUploadBuffer));
    start();
    // The server has accepted the file once the transport asks for its first bytes.
    drive([file] { return file->asked(); });
    if (m_done) {
        finish();
        noteReconnect();
        return failed(m_result == CURLE_OK ? CURLE_UPLOAD_FAILED : m_result);
    }
    m_file = file;
    return answered();
}

FileHandle::~FileHandle()
{
    if (!m_closed)
        close();
}

bool FileHandle::flush()
{
    Connection* c = m_connection;
    if (m_paused) {
        m_paused = false;
        curl_easy_pause(c->m_easy, CURLPAUSE_CONT);
    }
    c->drive([this] { return m_paused; });
    if (c->m_done && (c->m_result != CURLE_OK || !m_eof))
        m_failed = true;
    return !m_failed;
}

bool FileHandle::write(const char* data, size_t size)
{
    if (m_failed || !m_connection)
        return false;
    if (size == 0)
        return true;
    if (m_capacity - m_size < size) {
        // Only the first write, or one far larger than the 100-byte blocks of an upload, comes here.
        const size_t pending = m_size - m_read;
        const size_t capacity = std::max(kUploadChunk + pending + size, m_capacity);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (pending > 0)
            std::memcpy(grown.get(), m_buffer.get() + m_read, pending);
        m_buffer = std::move(grown);
        m_capacity = capacity;
        m_size = pending;
        m_read = 0;
    }
    std::memcpy(m_buffer.get() + m_size, data, size);
    m_size += size;
    if (m_size - m_read >= kUploadChunk)
        return flush();
    return true;
}

bool FileHandle::close()
{
    m_closed = true;
    Connection* c = m_connection;
    if (!c)
        return fail(ERROR_INTERNET_CONNECTION_ABORTED, QStringLiteral("The file's connection was closed first"));
    if (!m_failed) {
        m_eof = true;
        flush();
    }
    if (!c->m_done) {
        // A failed write leaves the transfer unfinished: end it without the rest.
        m_failed = true;
    }
    c->finish();
    c->noteReconnect();
    c->m_file = nullptr;
    m_connection = nullptr;
    if (!m_failed && c->m_result == CURLE_OK)
        return c->answered();
    return c->failed(c->m_result == CURLE_OK ? CURLE_ABORTED_BY_CALLBACK : c->m_result);
}

bool FileHandle::reportFailure()
{
    if (m_connection && m_connection->m_done)
        return m_connection->failed(m_connection->m_result == CURLE_OK ? CURLE_SEND_ERROR : m_connection->m_result);
    return fail(ERROR_INTERNET_CONNECTION_ABORTED, QStringLiteral("The transfer of this file has failed"));
}

Connection* connectionOf(HINTERNET handle)
{
    return as<Connection>(handle);
}

struct ServerText
{
    QByteArray host;
    quint16 port = 0;
};

std::optional<ServerText> parseServer(const QString& text, quint16 port)
{
    static const QRegularExpression re(
        QStringLiteral("^(?:([A-Za-z0-9._-]+)|(\\[[0-9A-Fa-f:.]+\\]))(?::(\\d{1,5}))?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    ServerText server;
    server.host = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toLatin1();
    server.port = port == INTERNET_INVALID_PORT_NUMBER ? INTERNET_DEFAULT_FTP_PORT : port;
    if (!m.captured(3).isEmpty()) {
        const int given = m.captured(3).toInt();
        if (given < 1 || given > 65535)
            return std::nullopt;
        server.port = quint16(given);
    }
    return server;
}

} // namespace

InternetHandle::InternetHandle(Kind kind) : m_kind(kind)
{
    ++g_openHandles;
}

InternetHandle::~InternetHandle()
{
    --g_openHandles;
}

HINTERNET InternetOpen(const QString& agent, quint32 accessType, const QString&, const QString&, quint32)
{
    trace("InternetOpen", agent);
    globalInit();
    return new Session(agent, accessType);
}

HINTERNET InternetConnect(HINTERNET session, const QString& server, quint16 port, const QString& user,
                          const QString& password, quint32 service, quint32 flags, quintptr)
{
    trace("InternetConnect", server);
    if (!as<Session>(session))
        return fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, QStringLiteral("Not a session handle")), nullptr;
    if (service != INTERNET_SERVICE_FTP)
        return fail(ERROR_INVALID_PARAMETER, QStringLiteral("Only FTP is offered")), nullptr;
    const std::optional<ServerText> where = parseServer(server, port);
    if (!where)
        return fail(ERROR_INTERNET_INVALID_URL, QStringLiteral("Not a server name: \"%1\"").arg(server)), nullptr;
    const QByteArray account = user.isEmpty() ? QByteArray("anonymous") : win::toAnsi(user);
    const QByteArray secret = win::toAnsi(password);
    if (!safeText(account) || !safeText(secret))
        return fail(ERROR_INVALID_PARAMETER, QStringLiteral("The account holds a line break or a NUL character")),
               nullptr;
    auto connection =
        std::make_unique<Connection>("ftp://" + where->host + ':' + QByteArray::number(where->port) + '/', account,
                                     secret, (flags & INTERNET_FLAG_PASSIVE) != 0);
    if (!connection->valid())
        return fail(ERROR_NOT_ENOUGH_MEMORY, QStringLiteral("The transport could not be set up")), nullptr;
    if (!connection->login())
        return nullptr;
    return connection.release();
}

bool InternetCloseHandle(HINTERNET handle)
{
    trace("InternetCloseHandle");
    if (!handle)
        return fail(ERROR_INVALID_HANDLE, QStringLiteral("No handle"));
    // Closing a session, connection or listing leaves the last reply as it was: it still says why the call
    // before went wrong.
    bool ok = true;
    if (auto* file = as<FileHandle>(handle))
        ok = file->close();
    delete handle;
    return ok;
}

namespace {

// The connection of a handle with the server path of a name, or the reason why there is none.
struct Target
{
    Connection* connection = nullptr;
    QByteArray path;
    explicit operator bool() const { return connection != nullptr; }
};

Target targetOf(HINTERNET handle, const QString& name)
{
    Connection* c = connectionOf(handle);
    if (!c) {
        fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, QStringLiteral("Not an FTP connection handle"));
        return {};
    }
    const std::optional<QByteArray> path = c->absolute(name);
    if (!path)
        return {};
    return {c, *path};
}

} // namespace

bool FtpDeleteFile(HINTERNET connection, const QString& fileName)
{
    trace("FtpDeleteFile", fileName);
    const Target t = targetOf(connection, fileName);
    return t && t.connection->command("DELE " + t.path);
}

bool FtpCreateDirectory(HINTERNET connection, const QString& directory)
{
    trace("FtpCreateDirectory", directory);
    const Target t = targetOf(connection, directory);
    return t && t.connection->command("MKD " + t.path);
}

bool FtpRemoveDirectory(HINTERNET connection, const QString& directory)
{
    trace("FtpRemoveDirectory", directory);
    const Target t = targetOf(connection, directory);
    return t && t.connection->command("RMD " + t.path);
}

bool FtpRenameFile(HINTERNET connection, const QString& existing, const QString& newName)
{
    trace("FtpRenameFile", existing + u' ' + newName);
    const Target from = targetOf(connection, existing);
    if (!from)
        return false;
    const Target to = targetOf(connection, newName);
    return to && from.connection->command("RNFR " + from.path) && to.connection->command("RNTO " + to.path);
}

bool FtpSetCurrentDirectory(HINTERNET connection, const QString& directory)
{
    trace("FtpSetCurrentDirectory", directory);
    const Target t = targetOf(connection, directory);
    return t && t.connection->changeFolder(t.path);
}

bool FtpGetCurrentDirectory(HINTERNET connection, QString* directory, quint32* length)
{
    trace("FtpGetCurrentDirectory");
    Connection* c = connectionOf(connection);
    if (!c)
        return fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, QStringLiteral("Not an FTP connection handle"));
    if (!directory || !length)
        return fail(ERROR_INVALID_PARAMETER, QStringLiteral("No buffer"));
    const QString path = c->decode(c->cwd());
    if (quint32(path.size()) + 1 > *length) {
        *length = quint32(path.size()) + 1;
        return fail(ERROR_INSUFFICIENT_BUFFER, QStringLiteral("The folder's path is longer than the buffer"));
    }
    *directory = path;
    *length = quint32(path.size());
    succeed();
    return true;
}

bool FtpGetFile(HINTERNET connection, const QString& remoteFile, const QString& localFile, bool failIfExists,
                quint32, quint32 flags, quintptr)
{
    trace("FtpGetFile", remoteFile);
    const Target t = targetOf(connection, remoteFile);
    if (!t)
        return false;
    if (localFile.isEmpty())
        return fail(ERROR_INVALID_PARAMETER, QStringLiteral("No local file"));
    if (failIfExists && QFileInfo::exists(localFile))
        return fail(ERROR_FILE_EXISTS, QStringLiteral("%1 exists already").arg(localFile));
    // Written beside the target (owner only) and renamed over it, so the target is whole at every moment. No
    // flush to disk on the way: the document is still on the server.
    const QFileInfo target(localFile);
    QTemporaryFile out(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!out.open())
        return fail(ERROR_ACCESS_DENIED, QStringLiteral("%1: %2").arg(out.fileTemplate(), out.errorString()));
    if (!t.connection->download(t.path, out, (flags & 3) == FTP_TRANSFER_TYPE_ASCII))
        return false;
    if (!out.flush())
        return fail(ERROR_WRITE_FAULT, QStringLiteral("%1: %2").arg(out.fileName(), out.errorString()));
    if (std::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(localFile).constData()) != 0)
        return fail(ERROR_ACCESS_DENIED,
                    QStringLiteral("%1: %2").arg(localFile, QString::fromLocal8Bit(std::strerror(errno))));
    out.setAutoRemove(false);
    return true;
}

bool FtpGetFileEnd(HINTERNET connection, const QString& remoteFile, qint64 offset, qint64 maxBytes, QByteArray* bytes)
{
    trace("FtpGetFileEnd", remoteFile);
    const Target t = targetOf(connection, remoteFile);
    if (!t)
        return false;
    if (!bytes || offset < 0 || maxBytes < 0)
        return fail(ERROR_INVALID_PARAMETER, QStringLiteral("No room for the end of %1").arg(remoteFile));
    QTemporaryFile out(QDir::tempPath() + QStringLiteral("/.end.XXXXXX"));
    if (!out.open())
        return fail(ERROR_ACCESS_DENIED, QStringLiteral("%1: %2").arg(out.fileTemplate(), out.errorString()));
    if (!t.connection->downloadEnd(t.path, out, offset, maxBytes))
        return false;
    out.seek(0);
    *bytes = out.readAll();
    return true;
}

bool FtpPutFile(HINTERNET connection, const QString& localFile, const QString& remoteFile, quint32 flags,
                quintptr)
{
    trace("FtpPutFile", remoteFile);
    const Target t = targetOf(connection, remoteFile);
    if (!t)
        return false;
    QFile in(localFile);
    if (!in.open(QIODevice::ReadOnly))
        return fail(ERROR_FILE_NOT_FOUND, QStringLiteral("%1: %2").arg(localFile, in.errorString()));
    return t.connection->upload(t.path, in, (flags & 3) == FTP_TRANSFER_TYPE_ASCII);
}

HINTERNET FtpOpenFile(HINTERNET connection, const QString& fileName, quint32 access, quint32 flags, quintptr)
{
    trace("FtpOpenFile", fileName);
    const Target t = targetOf(connection, fileName);
    if (!t)
        return nullptr;
    if (access != GENERIC_WRITE)
        return fail(ERROR_INVALID_PARAMETER, QStringLiteral("Remote files open for writing only")), nullptr;
    auto file = std::make_unique<FileHandle>(t.connection);
    if (!t.connection->startUpload(file.get(), t.path, (flags & 3) == FTP_TRANSFER_TYPE_ASCII)) {
        file->detach();
        return nullptr;
    }
    return file.release();
}

bool InternetWriteFile(HINTERNET file, const void* buffer, quint32 size, quint32* written)
{
    if (g_trace)
        trace("InternetWriteFile", QString::number(size));
    auto* f = as<FileHandle>(file);
    if (written)
        *written = 0;
    if (!f)
        return fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, QStringLiteral("Not a remote file handle"));
    if (!f->write(static_cast<const char*>(buffer), size))
        return f->reportFailure();
    if (written)
        *written = size;
    return true;
}

HINTERNET FtpFindFirstFile(HINTERNET connection, const QString& searchFile, FindData* data, quint32, quintptr)
{
    trace("FtpFindFirstFile", searchFile);
    const qsizetype slash = searchFile.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : searchFile.left(slash + 1);
    QString pattern = slash < 0 ? searchFile : searchFile.mid(slash + 1);
    if (pattern.isEmpty() || pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    const Target t = targetOf(connection, folder);
    if (!t)
        return nullptr;
    // The name part is matched here, not sent; it must still be one the server could hold.
    if (!t.connection->encode(pattern))
        return nullptr;
    QList<FindData> entries;
    if (!t.connection->list(t.path, &entries))
        return nullptr;
    QList<FindData> matching;
    for (FindData& entry : entries)
        if (wildcardMatch(pattern, entry.fileName))
            matching.append(std::move(entry));
    if (matching.isEmpty())
        return fail(ERROR_NO_MORE_FILES, QStringLiteral("Nothing matches \"%1\"").arg(searchFile)), nullptr;
    auto find = std::make_unique<FindHandle>(std::move(matching));
    find->next(data);
    return find.release();
}

bool InternetFindNextFile(HINTERNET find, FindData* data)
{
    trace("InternetFindNextFile");
    auto* f = as<FindHandle>(find);
    if (!f)
        return fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, QStringLiteral("Not a listing handle"));
    if (!f->next(data))
        return fail(ERROR_NO_MORE_FILES, QStringLiteral("No more entries"));
    succeed();
    return true;
}

ResponseInfo InternetGetLastResponseInfo()
{
    return t_response;
}

void setCallTrace(std::function<void(const QString&)> traceFunction)
{
    g_trace = std::move(traceFunction);
}

int openHandleCount()
{
    return g_openHandles;
}

Limits limits()
{
    return g_limits;
}

void setLimits(const Limits& limits)
{
    g_limits = limits;
}

} // namespace inet
