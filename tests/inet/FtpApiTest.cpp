/*
 * Runs the inet FTP functions, which take the WinINet call names, against real test servers. One
 * is a full FtpServer in three modes: active or passive data connections, and MLSD or LIST
 * listings. The other is a ScriptedFtpServer, whose replies, listings, files and UTF8 announcement
 * come from a JSON config and which keeps what it was sent. Each fixture opens a session and then
 * a connection, and its destructor closes them in reverse. The tests check the server's disk, the
 * text and error of InternetGetLastResponseInfo after each call, and that names the code page
 * cannot hold never reach the server.
 */
#include "FtpServer.h"
#include "TestEnv.h"
#include "inet/FtpApi.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <functional>
#include <gtest/gtest.h>

using namespace inet;
using namespace testsupport;

namespace {

// One test parameter: passive makes connect pass INTERNET_FLAG_PASSIVE, and mlsd false starts the
// server with noMlsd so listings must come through LIST.
struct Mode
{
    bool passive;
    bool mlsd;
};

class FtpApi : public IsolatedTest, public ::testing::WithParamInterface<Mode>
{
protected:
    // The server is built from the parameter in the initializer, so it is running in its mode
    // before the test body connects.
    FtpApi() : server(options()) {}
    static FtpServer::Options options()
    {
        FtpServer::Options o;
        o.noMlsd = !GetParam().mlsd;
        return o;
    }
    // Closes the connection before the session, the reverse of the opening order, and skips
    // handles a test already closed and set to null.
    ~FtpApi() override
    {
        if (connection)
            InternetCloseHandle(connection);
        if (session)
            InternetCloseHandle(session);
    }
    void connect()
    {
        session = InternetOpen("test agent", INTERNET_OPEN_TYPE_DIRECT, {}, {}, 0);
        connection = InternetConnect(session, server.address(), INTERNET_DEFAULT_FTP_PORT, server.user(),
                                     server.password(), INTERNET_SERVICE_FTP,
                                     GetParam().passive ? INTERNET_FLAG_PASSIVE : 0, 0);
        ASSERT_NE(connection, nullptr);
    }
    // Gathers every entry matching search with FtpFindFirstFile and InternetFindNextFile, marks
    // folders with a trailing slash, and sorts so the result does not depend on the order the
    // server lists in. A search matching nothing gives an empty list.
    QStringList names(const QString& search)
    {
        QStringList out;
        FindData data;
        HINTERNET find = FtpFindFirstFile(connection, search, &data, 0, 0);
        if (!find)
            return out;
        // A do-while because FtpFindFirstFile has already filled data with the first entry.
        do
            out << data.fileName + (data.attributes & FILE_ATTRIBUTE_DIRECTORY ? "/" : "");
        while (InternetFindNextFile(find, &data));
        InternetCloseHandle(find);
        out.sort();
        return out;
    }

    FtpServer server;
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
};

TEST_P(FtpApi, FoldersFilesAndListings)
{
    connect();
    QString cwd;
    // length goes in as the buffer size and comes back as the length written, so the root "/"
    // gives 1.
    quint32 length = 260;
    ASSERT_TRUE(FtpGetCurrentDirectory(connection, &cwd, &length));
    EXPECT_EQ(cwd, "/");
    EXPECT_EQ(length, 1u);

    EXPECT_TRUE(FtpCreateDirectory(connection, "/Reports"));
    EXPECT_FALSE(FtpCreateDirectory(connection, "/Reports")); // there already
    EXPECT_TRUE(FtpSetCurrentDirectory(connection, "Reports"));
    length = 260;
    ASSERT_TRUE(FtpGetCurrentDirectory(connection, &cwd, &length));
    EXPECT_EQ(cwd, "/Reports");
    // "/Reports" is 8 characters, so a buffer of 5 fails, and length reports 9, the size needed
    // with the terminator.
    length = 5; // too small a buffer
    EXPECT_FALSE(FtpGetCurrentDirectory(connection, &cwd, &length));
    EXPECT_EQ(length, 9u);
    EXPECT_FALSE(FtpSetCurrentDirectory(connection, "/nowhere"));
    length = 260;
    ASSERT_TRUE(FtpGetCurrentDirectory(connection, &cwd, &length));
    EXPECT_EQ(cwd, "/Reports"); // a refused change stays where it was

    // Relative names are taken from the current folder.
    const QByteArray data = patternBytes(300000);
    writeFile(work() + "local.bin", data);
    EXPECT_TRUE(FtpPutFile(connection, work() + "local.bin", QString("Budget 1.xls"), FTP_TRANSFER_TYPE_BINARY, 0));
    // The relative remote name lands under Reports, the folder set as current above.
    EXPECT_EQ(readFile(server.disk(QString("Reports/Budget 1.xls"))), data);
    EXPECT_TRUE(FtpCreateDirectory(connection, "Sub dir"));
    // Folders are told apart from files by the slash names() adds.
    EXPECT_EQ(names("*"), (QStringList{QString("Budget 1.xls"), "Sub dir/"}));
    EXPECT_EQ(names("*.xls"), QStringList{QString("Budget 1.xls")});
    EXPECT_EQ(names("/Reports/Sub dir"), QStringList{"Sub dir/"}); // the entry itself, from its folder
    EXPECT_TRUE(names("nothing.doc").isEmpty());

    // The fail-if-exists argument is true, so this first download succeeds and the same call on
    // the next line is refused because back.bin now exists.
    EXPECT_TRUE(FtpGetFile(connection, QString("Budget 1.xls"), work() + "back.bin", true, 0, 0, 0));
    EXPECT_EQ(readFile(work() + "back.bin"), data);
    EXPECT_FALSE(FtpGetFile(connection, QString("Budget 1.xls"), work() + "back.bin", true, 0, 0, 0));
    // A failed download leaves the local file as it was.
    EXPECT_FALSE(FtpGetFile(connection, "missing.xls", work() + "back.bin", false, 0, 0, 0));
    EXPECT_EQ(readFile(work() + "back.bin"), data);

    // An absolute target moves the file into another folder as it renames it.
    EXPECT_TRUE(FtpRenameFile(connection, QString("Budget 1.xls"), "/Reports/Sub dir/B.xls"));
    EXPECT_TRUE(QFileInfo::exists(server.disk("Reports/Sub dir/B.xls")));
    EXPECT_FALSE(FtpRenameFile(connection, "missing.xls", "other.xls"));
    EXPECT_FALSE(FtpRemoveDirectory(connection, "Sub dir")); // not empty
    EXPECT_TRUE(FtpDeleteFile(connection, "Sub dir/B.xls"));
    EXPECT_FALSE(FtpDeleteFile(connection, "Sub dir/B.xls"));
    EXPECT_TRUE(FtpRemoveDirectory(connection, "Sub dir"));
    EXPECT_FALSE(QFileInfo::exists(server.disk("Reports/Sub dir")));
    // A null FindData is accepted, so only the returned handle is checked.
    EXPECT_EQ(FtpFindFirstFile(connection, "*", nullptr, 0, 0), nullptr); // an empty folder has no first entry
}

// The server announces UTF8: names outside the code page go out and come back unchanged.
TEST_P(FtpApi, NamesOutsideTheCodePageTravelInUtf8)
{
    const QString folder = QString::fromUtf8("文档");
    const QString document = QString::fromUtf8("Łódź.doc");
    // Written straight to the server's disk before connecting, so the root listing must carry a
    // name the API never sent.
    writeFile(server.disk(QString::fromUtf8("Müller.xls")), "m");
    connect();
    EXPECT_TRUE(FtpCreateDirectory(connection, "/" + folder));
    EXPECT_TRUE(QFileInfo(server.disk(folder)).isDir());
    ASSERT_TRUE(FtpSetCurrentDirectory(connection, folder));
    QString cwd;
    quint32 length = 260;
    ASSERT_TRUE(FtpGetCurrentDirectory(connection, &cwd, &length));
    EXPECT_EQ(cwd, "/" + folder);
    writeFile(work() + "local.doc", "doc");
    EXPECT_TRUE(FtpPutFile(connection, work() + "local.doc", document, FTP_TRANSFER_TYPE_BINARY, 0));
    EXPECT_EQ(readFile(server.disk(folder + "/" + document)), "doc");
    EXPECT_EQ(names("*"), QStringList{document});
    EXPECT_EQ(names("/*"), (QStringList{QString::fromUtf8("Müller.xls"), folder + "/"}));
    EXPECT_TRUE(FtpRenameFile(connection, document, QString::fromUtf8("Gdańsk.doc")));
    EXPECT_TRUE(QFileInfo::exists(server.disk(folder + QString::fromUtf8("/Gdańsk.doc"))));
}

TEST_P(FtpApi, LastResponseIsTheServersReply)
{
    connect();
    EXPECT_TRUE(FtpCreateDirectory(connection, "/Reports"));
    // A success leaves error 0, with the server's own 257 reply in the text.
    ResponseInfo info = InternetGetLastResponseInfo();
    EXPECT_EQ(info.error, 0u);
    EXPECT_TRUE(info.text.startsWith("257 ")) << info.text.toStdString();
    EXPECT_FALSE(FtpCreateDirectory(connection, "/Reports"));
    info = InternetGetLastResponseInfo();
    // A refused command reports ERROR_INTERNET_EXTENDED_ERROR, and the text holds the server's 550
    // reply.
    EXPECT_EQ(info.error, ERROR_INTERNET_EXTENDED_ERROR);
    EXPECT_TRUE(info.text.startsWith("550 ")) << info.text.toStdString();
    InternetCloseHandle(connection); // closing leaves the reply of the call before
    connection = nullptr;
    EXPECT_EQ(InternetGetLastResponseInfo().error, ERROR_INTERNET_EXTENDED_ERROR);

    // Port 0 takes the port from the address text; a wrong password fails as a login failure
    // carrying the 530 reply.
    EXPECT_EQ(InternetConnect(session, server.address(), 0, server.user(), "wrong", INTERNET_SERVICE_FTP, 0, 0),
              nullptr);
    info = InternetGetLastResponseInfo();
    EXPECT_EQ(info.error, ERROR_INTERNET_LOGIN_FAILURE);
    EXPECT_TRUE(info.text.startsWith("530 ")) << info.text.toStdString();
    // Nothing answers on port 1, so the call fails before any reply and reports
    // ERROR_INTERNET_CANNOT_CONNECT.
    EXPECT_EQ(InternetConnect(session, "127.0.0.1:1", 0, "u", "p", INTERNET_SERVICE_FTP, 0, 0), nullptr);
    EXPECT_EQ(InternetGetLastResponseInfo().error, ERROR_INTERNET_CANNOT_CONNECT);
}

TEST_P(FtpApi, OpenFileTakesWritesInAnySize)
{
    connect();
    const QByteArray data = patternBytes(700001);
    HINTERNET file = FtpOpenFile(connection, "/stream.bin", GENERIC_WRITE, FTP_TRANSFER_TYPE_BINARY, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(FtpCreateDirectory(connection, "/busy")); // one transfer at a time
    // 700001 bytes in blocks of 100 take 7001 writes; min trims the last one, at offset 700000, to
    // 1 byte.
    for (qsizetype at = 0; at < data.size(); at += 100) {
        quint32 written = 0;
        ASSERT_TRUE(InternetWriteFile(file, data.constData() + at, quint32(std::min<qsizetype>(100, data.size() - at)),
                                      &written));
    }
    // written starts at 1, so the check shows that a zero-length write sets it to 0.
    quint32 written = 1;
    EXPECT_TRUE(InternetWriteFile(file, data.constData(), 0, &written));
    EXPECT_EQ(written, 0u);
    // Closing the handle ends the upload, so the disk is compared only after it.
    EXPECT_TRUE(InternetCloseHandle(file));
    EXPECT_EQ(readFile(server.disk("stream.bin")), data);
    EXPECT_TRUE(FtpCreateDirectory(connection, "/free")); // the connection carries requests again

    // A handle opened for writing and closed with no writes still leaves a file of size 0.
    HINTERNET empty = FtpOpenFile(connection, "/empty.bin", GENERIC_WRITE, FTP_TRANSFER_TYPE_BINARY, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(InternetCloseHandle(empty));
    EXPECT_TRUE(QFileInfo::exists(server.disk("empty.bin")));
    EXPECT_EQ(QFileInfo(server.disk("empty.bin")).size(), 0);

    EXPECT_EQ(FtpOpenFile(connection, "/no/such/folder/x.bin", GENERIC_WRITE, 0, 0), nullptr);
}

TEST_P(FtpApi, ServerGoneMidTransferFails)
{
    connect();
    HINTERNET file = FtpOpenFile(connection, "/cut.bin", GENERIC_WRITE, FTP_TRANSFER_TYPE_BINARY, 0);
    ASSERT_NE(file, nullptr);
    const QByteArray block = patternBytes(100);
    bool failed = false;
    // The server stops after 5000 blocks (500000 bytes), while the upload is under way; the 50000
    // bound ends the loop if writes keep succeeding, and the first failed write ends it at once.
    for (int i = 0; i < 50000 && !failed; ++i) {
        if (i == 5000)
            server.stop();
        failed = !InternetWriteFile(file, block.constData(), 100, nullptr);
    }
    // Closing the handle of a cut transfer reports the failure, and the connection then carries no
    // more requests.
    EXPECT_FALSE(InternetCloseHandle(file));
    EXPECT_FALSE(FtpCreateDirectory(connection, "/after"));
}

// Three of the four combinations run, named ActiveMlsd, PassiveMlsd and ActiveList.
INSTANTIATE_TEST_SUITE_P(Modes, FtpApi,
                         ::testing::Values(Mode{false, true}, Mode{true, true}, Mode{false, false}),
                         [](const ::testing::TestParamInfo<Mode>& mode) {
                             return std::string(mode.param.passive ? "Passive" : "Active") +
                                    (mode.param.mlsd ? "Mlsd" : "List");
                         });

class FtpConnect : public IsolatedTest
{
};

TEST_F(FtpConnect, AccountsAndServerTexts)
{
    FtpServer server;
    // The count taken before anything is opened shows that failed connects leave no handle behind.
    const int before = openHandleCount();
    HINTERNET session = InternetOpen("agent", INTERNET_OPEN_TYPE_PRECONFIG, {}, {}, 0);
    EXPECT_EQ(InternetConnect(session, server.address(), 0, server.user(), "wrong", INTERNET_SERVICE_FTP, 0, 0),
              nullptr);
    EXPECT_EQ(openHandleCount(), before + 1); // the session alone
    // The port is the part after the colon of the server's "host:port" address.
    const quint16 port = quint16(server.address().section(':', 1).toUInt());
    // Each text must be refused: a path after the port, a user part, a port above 65535, an empty
    // text, and trailing words after the port.
    for (const QString& text : {QString("127.0.0.1:%1/x").arg(port), QString("user@127.0.0.1:%1").arg(port),
                                QString("127.0.0.1:99999"), QString(), QString("127.0.0.1:%1 ; rm").arg(port)})
        EXPECT_EQ(InternetConnect(session, text, 0, server.user(), server.password(), INTERNET_SERVICE_FTP, 0, 0),
                  nullptr)
            << text.toStdString();
    // Without a port in the text the given one is used.
    HINTERNET byPort =
        InternetConnect(session, "127.0.0.1", port, server.user(), server.password(), INTERNET_SERVICE_FTP, 0, 0);
    EXPECT_NE(byPort, nullptr);
    InternetCloseHandle(byPort);
    EXPECT_EQ(InternetConnect(session, "127.0.0.1:1", 0, server.user(), server.password(), INTERNET_SERVICE_FTP, 0, 0),
              nullptr);
    InternetCloseHandle(session);
    // Closing the session brings the count back to where it began, so the connects above left
    // nothing open.
    EXPECT_EQ(openHandleCount(), before);
}

TEST_F(FtpConnect, NamesGoInTheCodePageAndWhatItCannotHoldSendsNothing)
{
    ScriptedFtpServer server; // announces no UTF8
    HINTERNET session = InternetOpen("agent", INTERNET_OPEN_TYPE_DIRECT, {}, {}, 0);
    HINTERNET connection =
        InternetConnect(session, server.address(), 0, "me", "secret", INTERNET_SERVICE_FTP, 0, 0);
    ASSERT_NE(connection, nullptr);
    // With no UTF8 announced, the client never asks for it.
    EXPECT_FALSE(server.transcript().contains("OPTS UTF8 ON"));
    // Cleared so the checks below see only what the following calls send.
    server.clearTranscript();
    // A CR LF, NUL or LF inside a name would cut the command line short, so each call is refused
    // before sending, with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(FtpDeleteFile(connection, "a.xls\r\nDELE important.xls"));
    EXPECT_FALSE(FtpCreateDirectory(connection, QString("x") + QChar(0) + "y"));
    EXPECT_FALSE(FtpGetFile(connection, "a\nb", work() + "x", false, 0, 0, 0));
    EXPECT_EQ(InternetGetLastResponseInfo().error, ERROR_INVALID_PARAMETER);
    // Each of these would reach the server under question marks.
    writeFile(work() + "local.doc", "doc");
    // Each API call that takes one of these names fails without sending, and the error names both
    // the text and the code page it could not be written in.
    for (const char* name : {"/文档", "/Reports/Łódź.doc", "/Reports/\xF0\x9F\x93\x84.doc"}) {
        const QString text = QString::fromUtf8(name);
        EXPECT_FALSE(FtpCreateDirectory(connection, text));
        const ResponseInfo info = InternetGetLastResponseInfo();
        EXPECT_EQ(info.error, ERROR_NO_UNICODE_TRANSLATION);
        EXPECT_TRUE(info.text.contains(text) && info.text.contains("windows-1252")) << info.text.toStdString();
        EXPECT_FALSE(FtpRenameFile(connection, "/Reports/a.doc", text));
        EXPECT_FALSE(FtpPutFile(connection, work() + "local.doc", text, FTP_TRANSFER_TYPE_BINARY, 0));
        EXPECT_EQ(FtpOpenFile(connection, text, GENERIC_WRITE, FTP_TRANSFER_TYPE_BINARY, 0), nullptr);
        EXPECT_EQ(FtpFindFirstFile(connection, text, nullptr, 0, 0), nullptr);
        EXPECT_FALSE(FtpSetCurrentDirectory(connection, text));
    }
    // An empty transcript proves that none of the refused calls reached the server.
    EXPECT_TRUE(server.transcript().isEmpty()) << server.transcript().join(" | ").toStdString();
    EXPECT_TRUE(FtpDeleteFile(connection, QString::fromUtf8("café.doc")));
    // The name goes out in the code page, one byte for each character.
    EXPECT_EQ(server.transcript(), QStringList{QString::fromLatin1("DELE /caf\xe9.doc")});
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
}

TEST_F(FtpConnect, AServerThatAnnouncesUtf8IsToldSoAndGetsUtf8)
{
    // The utf8 key makes the server announce UTF8, and "MKD /closing" is answered with 421, which
    // ends the control connection.
    ScriptedFtpServer server(QJsonObject{{"utf8", true}, {"replies", QJsonObject{{"MKD /closing", "421 Closing."}}}});
    HINTERNET session = InternetOpen("agent", INTERNET_OPEN_TYPE_DIRECT, {}, {}, 0);
    HINTERNET connection =
        InternetConnect(session, server.address(), 0, "me", "secret", INTERNET_SERVICE_FTP, 0, 0);
    ASSERT_NE(connection, nullptr);
    EXPECT_TRUE(server.requests().contains("OPTS UTF8 ON")) << server.requests().join(" | ").toStdString();
    server.clearTranscript();
    EXPECT_TRUE(FtpDeleteFile(connection, QString::fromUtf8("café.doc")));
    // The transcript reads every byte as one character.
    EXPECT_EQ(server.transcript(), QStringList{QString::fromLatin1("DELE /caf\xc3\xa9.doc")});

    // The server closes the connection; the one the transport opens next is told again before anything else.
    EXPECT_FALSE(FtpCreateDirectory(connection, "/closing"));
    // The call after the 421 succeeds on a connection the transport opened anew.
    EXPECT_TRUE(FtpDeleteFile(connection, QString::fromUtf8("/é.doc")));
    // OPTS UTF8 ON comes before the DELE here, so the new connection is switched to UTF8 before
    // its first command.
    EXPECT_EQ(server.requests(), (QStringList{"OPTS UTF8 ON", QString::fromLatin1("DELE /\xc3\xa9.doc")}))
        << server.transcript().join(" | ").toStdString();
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
}

// Servers that answer without end or trickle, under bounds low enough to be reached at once.
class HostileServer : public IsolatedTest
{
public:
    // The limits are low enough that the endless and trickled servers below hit them within a
    // test. setLimits is not tied to a connection, so the destructor puts back the Limits{}
    // defaults for the tests that follow.
    HostileServer()
    {
        Limits low;
        low.listingBytes = 64 * 1024;
        low.replyBytes = 16 * 1024;
        low.requestMs = 1500;
        low.transferBytesPerSecond = 1 << 30;
        setLimits(low);
    }
    ~HostileServer() override
    {
        if (connection)
            InternetCloseHandle(connection);
        if (session)
            InternetCloseHandle(session);
        setLimits(Limits{});
    }
    // The session is kept across calls, so each case in a loop opens only a new connection on it.
    void connect(const ScriptedFtpServer& server)
    {
        if (!session)
            session = InternetOpen("agent", INTERNET_OPEN_TYPE_DIRECT, {}, {}, 0);
        connection = InternetConnect(session, server.address(), 0, "me", "secret", INTERNET_SERVICE_FTP, 0, 0);
        ASSERT_NE(connection, nullptr);
    }
    // Overwriting is allowed, so a leftover local copy cannot make a download fail; every download
    // goes to the same work file.
    bool download(const QString& name) { return FtpGetFile(connection, name, work() + "copy", false, 0, 0, 0); }

    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
};

// One LIST line that the scripted servers repeat without end or send slowly.
const QString kEntry = QStringLiteral("-rw-r--r-- 1 o g 3 Jan 01 2024 a.doc");

TEST_F(HostileServer, EndlessOrTrickledAnswersFailNamingTheServer)
{
    // Each case pairs a server config with the call that meets it, the error it must end in, and
    // the words the reply text must contain.
    const struct
    {
        const char* what;
        QJsonObject config;
        std::function<bool(HostileServer&)> call;
        quint32 error;
        const char* asked; // in the reply text
    } cases[] = {
        {"a listing without end", {{"listings", QJsonObject{{"/", QJsonObject{{"repeat", kEntry}}}}}},
         [](HostileServer& t) { return FtpFindFirstFile(t.connection, "*", nullptr, 0, 0) != nullptr; },
         ERROR_NOT_ENOUGH_MEMORY, "the listing of /"},
        {"a trickled listing", {{"listings", QJsonObject{{"/", QJsonObject{{"trickle", kEntry}, {"pause", 0.02}}}}}},
         [](HostileServer& t) { return FtpFindFirstFile(t.connection, "*", nullptr, 0, 0) != nullptr; },
         ERROR_INTERNET_TIMEOUT, "the listing of /"},
        {"a reply without end", {{"endless", QJsonObject{{"MKD", "250-and more"}}}},
         [](HostileServer& t) { return FtpCreateDirectory(t.connection, "/x"); }, ERROR_NOT_ENOUGH_MEMORY, "MKD /x"},
        {"a trickled download",
         {{"replies", QJsonObject{{"SIZE /a.doc", "213 100000"}}},
          {"files", QJsonObject{{"/a.doc", QJsonObject{{"trickle", "x"}, {"pause", 0.02}}}}}},
         [](HostileServer& t) { return t.download("/a.doc"); }, ERROR_INTERNET_TIMEOUT, "the download of /a.doc"},
    };
    // A new server and a new connection for each case, with the connection closed at the end, so
    // no case inherits the state of the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedFtpServer server(c.config);
        connect(server);
        EXPECT_FALSE(c.call(*this));
        const ResponseInfo info = InternetGetLastResponseInfo();
        EXPECT_EQ(info.error, c.error);
        EXPECT_TRUE(info.text.contains(server.address()) && info.text.contains(c.asked)) << info.text.toStdString();
        // A failed download leaves no partial file behind.
        EXPECT_FALSE(QFileInfo::exists(work() + "copy"));
        // The connection carries the next request.
        EXPECT_TRUE(FtpDeleteFile(connection, "/b.doc")) << InternetGetLastResponseInfo().text.toStdString();
        InternetCloseHandle(connection);
        connection = nullptr;
    }
}

// A download is exactly the size the server announced, or it has failed and left no file.
TEST_F(HostileServer, DownloadOfAnotherSizeThanAnnouncedFails)
{
    // SIZE announces 2 bytes for longer.doc, which holds 7, and 7 for shorter.doc, which holds 2.
    // exact.doc matches its SIZE, and unsized.doc has no SIZE reply, so whatever arrives is
    // accepted.
    ScriptedFtpServer server(QJsonObject{
        {"replies", QJsonObject{{"SIZE /longer.doc", "213 2"}, {"SIZE /shorter.doc", "213 7"},
                                {"SIZE /exact.doc", "213 7"}}},
        {"files", QJsonObject{{"/longer.doc", "1234567"}, {"/shorter.doc", "12"}, {"/exact.doc", "1234567"},
                              {"/unsized.doc", "1234567"}}}});
    connect(server);
    const struct
    {
        const char* name;
        bool arrives;
        const char* says;
    } cases[] = {{"/longer.doc", false, "more than the 2 bytes it announced"},
                 {"/shorter.doc", false, "sent 2 of the 7 bytes it announced"},
                 {"/exact.doc", true, ""},
                 {"/unsized.doc", true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first so that a copy left by the case before cannot pass the checks.
        QFile::remove(work() + "copy");
        EXPECT_EQ(download(c.name), c.arrives);
        if (c.arrives) {
            EXPECT_EQ(readFile(work() + "copy"), "1234567");
        } else {
            const ResponseInfo info = InternetGetLastResponseInfo();
            EXPECT_EQ(info.error, ERROR_INTERNET_CONNECTION_ABORTED);
            EXPECT_TRUE(info.text.contains(server.address()) && info.text.contains(c.says)) << info.text.toStdString();
            EXPECT_FALSE(QFileInfo::exists(work() + "copy"));
        }
    }
}

// A global because the handler is a captureless lambda turned into a QtMessageHandler function
// pointer, so it cannot capture a list.
QStringList g_logged;

TEST_F(FtpConnect, RequestsAndRepliesAreLoggedWithoutThePassword)
{
    FtpServer server;
    g_logged.clear();
    // Turns on debug output for the inet category, so that requests and replies get logged at all.
    QLoggingCategory::setFilterRules("dossara.inet.debug=true");
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context,
                                                                const QString& text) {
        if (QByteArray(context.category) == "dossara.inet")
            g_logged << text;
    });
    HINTERNET session = InternetOpen("agent", INTERNET_OPEN_TYPE_DIRECT, {}, {}, 0);
    HINTERNET connection = InternetConnect(session, server.address(), 0, server.user(), server.password(),
                                           INTERNET_SERVICE_FTP, 0, 0);
    EXPECT_TRUE(FtpCreateDirectory(connection, "/Reports"));
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
    // The previous handler and filter rules go back in place before the checks, so later tests do
    // not log into g_logged.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules({});

    const QString log = g_logged.join(u'\n');
    EXPECT_TRUE(log.contains(server.address() + " -> USER " + server.user())) << log.toStdString();
    EXPECT_TRUE(log.contains("-> PASS ****"));
    EXPECT_TRUE(log.contains("-> MKD /Reports"));
    EXPECT_TRUE(log.contains("<- 257 "));
    EXPECT_FALSE(log.contains(server.password()));
}

} // namespace
