/*
 * Tests CFtp against two local servers: an FtpServer whose disk the tests inspect, and a
 * ScriptedFtpServer whose transcript records each command it received. CFtpTest makes a "lib"
 * folder on the server's disk and connects with the root "/lib" by default, so a backslash path
 * such as "\\Reports" given to CFtp lands at server.disk("lib/Reports"). CallTrace hooks
 * inet::setCallTrace for as long as it lives, so a test can count the block writes of an upload.
 * Subclasses pass FtpServer::Options that make the server refuse a rename onto an existing name or
 * drop an upload after a byte count. CFtpRequests clears the transcript after logging in, so only
 * the commands a call sends are compared.
 */
#include "CFtp.h"
#include "FtpServer.h"
#include "TestEnv.h"
#include "win/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The FTP function calls made while it lives, those starting with `prefix`.
class CallTrace
{
public:
    // Installs the hook on construction, so only calls made while this object lives are recorded.
    explicit CallTrace(QString prefix) : m_prefix(std::move(prefix))
    {
        // The lambda captures this, so the object must stay where it is while the hook is
        // installed; the destructor removes the hook before m_calls goes away.
        inet::setCallTrace([this](const QString& call) {
            if (call.startsWith(m_prefix))
                m_calls << call;
        });
    }
    // Resets the hook to an empty function, so later FTP calls no longer write into a destroyed
    // object.
    ~CallTrace() { inet::setCallTrace({}); }
    const QStringList& calls() const { return m_calls; }

private:
    QString m_prefix;
    QStringList m_calls;
};

// Lists files and folders, hidden ones included and "." and ".." left out, sorted by name, so
// anything an upload leaves next to a document shows up in the comparisons.
QStringList serverFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

class CFtpTest : public IsolatedTest
{
protected:
    // The "lib" folder is made before any connection, so the default root "/lib" already exists on
    // the server.
    explicit CFtpTest(FtpServer::Options options = {}) : server(options) { QDir().mkpath(server.disk("lib")); }
    // ASSERT_TRUE inside a void helper returns only from this helper, so a failed connection stops
    // the test body only through the failure it records.
    void connect(const QString& root = "/lib")
    {
        ASSERT_TRUE(ftp.connect(server.address(), server.user(), server.password(), root));
    }

    FtpServer server;
    CFtp ftp;
};

TEST_F(CFtpTest, TestFtpTellsWhetherTheAccountWorks)
{
    // Comparing the handle count before and after the three checks shows that each testFtp call
    // releases what it opened, whether the login succeeds, is refused or cannot reach a server.
    const int before = inet::openHandleCount();
    EXPECT_TRUE(ftp.testFtp(server.address(), server.user(), server.password()));
    EXPECT_FALSE(ftp.testFtp(server.address(), server.user(), "wrong password"));
    // Port 1 on the loopback address serves as an address where no FTP server is listening.
    EXPECT_FALSE(ftp.testFtp("127.0.0.1:1", server.user(), server.password()));
    EXPECT_EQ(inet::openHandleCount(), before);
}

TEST_F(CFtpTest, FoldersAndDocumentsUnderTheRoot)
{
    connect();
    // The second CreateDirectory of the same path returns false, so an existing folder counts as a
    // failure.
    EXPECT_TRUE(ftp.CreateDirectory("\\Reports"));
    EXPECT_TRUE(ftp.CreateDirectory("\\Reports\\2009"));
    EXPECT_FALSE(ftp.CreateDirectory("\\Reports\\2009"));
    EXPECT_TRUE(QFileInfo(server.disk("lib/Reports/2009")).isDir());
    writeFile(server.disk("lib/Reports/2009/Budget.xls"), "budget");
    writeFile(server.disk("lib/Reports/2009/Plan.ppt"), "plan");

    EXPECT_TRUE(ftp.ExistDirectory("\\Reports\\2009"));
    EXPECT_FALSE(ftp.ExistDirectory("\\Missing"));

    ftp.downloadFile(work() + "copy.xls", "\\Reports\\2009\\Budget.xls");
    EXPECT_EQ(readFile(work() + "copy.xls"), "budget");
    ftp.downloadFile(work() + "copy.xls", "\\Reports\\2009\\Plan.ppt"); // over an existing local file
    EXPECT_EQ(readFile(work() + "copy.xls"), "plan");
    ftp.downloadFile(work() + "none.xls", "\\Reports\\2009\\Missing.xls");
    EXPECT_FALSE(QFileInfo::exists(work() + "none.xls"));

    // RenameFile takes the folder with a trailing backslash and then the old and new bare names.
    EXPECT_TRUE(ftp.RenameFile("\\Reports\\2009\\", "Budget.xls", "Budget 2009.xls"));
    EXPECT_EQ(serverFiles(server.disk("lib/Reports/2009")), (QStringList{"Budget 2009.xls", "Plan.ppt"}));
    // A name that is taken leaves both documents as they are.
    EXPECT_FALSE(ftp.RenameFile("\\Reports\\2009\\", "Plan.ppt", "Budget 2009.xls"));
    EXPECT_EQ(readFile(server.disk("lib/Reports/2009/Budget 2009.xls")), "budget");
    EXPECT_EQ(readFile(server.disk("lib/Reports/2009/Plan.ppt")), "plan");
    // Nor does an empty folder of that name go.
    QDir().mkpath(server.disk("lib/Empty"));
    // Renaming onto an existing empty folder is refused as well, and both folders keep their
    // contents.
    EXPECT_FALSE(ftp.RenameFile("\\", "Reports", "Empty"));
    EXPECT_TRUE(QFileInfo(server.disk("lib/Empty")).isDir());
    EXPECT_TRUE(QFileInfo(server.disk("lib/Reports/2009/Plan.ppt")).isFile());
    EXPECT_TRUE(ftp.RenameFile("\\", "Reports", "Archive"));
    EXPECT_TRUE(QFileInfo(server.disk("lib/Archive/2009/Plan.ppt")).isFile());

    // A folder that still holds documents stays.
    EXPECT_FALSE(ftp.DeleteDirectory("\\Archive\\2009"));
    EXPECT_TRUE(QFileInfo(server.disk("lib/Archive/2009/Plan.ppt")).isFile());
    EXPECT_TRUE(ftp.DeleteFile("\\Archive\\2009\\Plan.ppt"));
    // A second delete of the same document returns false, because it is already gone.
    EXPECT_FALSE(ftp.DeleteFile("\\Archive\\2009\\Plan.ppt"));
    EXPECT_TRUE(ftp.DeleteFile("\\Archive\\2009\\Budget 2009.xls"));
    EXPECT_TRUE(ftp.DeleteDirectory("\\Archive\\2009"));
    EXPECT_FALSE(QFileInfo::exists(server.disk("lib/Archive/2009")));
    ftp.disconnect();
    EXPECT_FALSE(ftp.CreateDirectory("\\After")); // nothing happens without a connection
    EXPECT_FALSE(QFileInfo::exists(server.disk("lib/After")));
}

TEST_F(CFtpTest, ARootWithoutLeadingSlashStartsAtTheLoginFolder)
{
    // With "lib" as the root and no leading slash, the test expects CreateDirectory to work inside
    // the server's "lib" folder.
    connect("lib");
    ftp.CreateDirectory("\\Reports");
    EXPECT_TRUE(QFileInfo(server.disk("lib/Reports")).isDir());
    ftp.DeleteDirectory("\\Reports"); // enters the folder first, and still finds it to remove
    EXPECT_FALSE(QFileInfo::exists(server.disk("lib/Reports")));
}

// Each case gives a file size and the exact InternetWriteFile calls the upload must make. A size
// of 250 makes 100, 100 and 50. A size of 200 still ends with a write of 0, and an empty file
// makes a single write of 0.
TEST_F(CFtpTest, UploadGoesInBlocksOf100)
{
    connect();
    struct Case
    {
        qint64 size;
        QStringList writes;
    };
    const QString w = "InternetWriteFile ";
    // The 1000001-byte case lists no writes; its count is checked as 1000001 / 100 + 1 = 10001,
    // which is 10000 full blocks plus the final byte.
    for (const Case& c : {Case{250, {w + "100", w + "100", w + "50"}}, Case{200, {w + "100", w + "100", w + "0"}},
                          Case{0, {w + "0"}}, Case{1000001, {}}}) {
        const QByteArray data = patternBytes(c.size, unsigned(c.size));
        writeFile(work() + "doc.xls", data);
        // The trace is made after the local file is written and ends with each iteration, so it
        // holds only this upload's writes.
        CallTrace trace(w);
        EXPECT_TRUE(ftp.UploadSharedFile(work() + "doc.xls", "\\doc.xls"));
        if (!c.writes.isEmpty())
            EXPECT_EQ(trace.calls(), c.writes) << c.size;
        else
            EXPECT_EQ(trace.calls().size(), c.size / 100 + 1);
        EXPECT_EQ(readFile(server.disk("lib/doc.xls")), data) << c.size;
        // After each size, only the document itself is in the folder, so the upload removed or
        // renamed any temporary copy it made.
        EXPECT_EQ(serverFiles(server.disk("lib")), QStringList{"doc.xls"}); // nothing left beside it
    }
}

TEST_F(CFtpTest, UploadReplacesTheDocumentOnlyWhenTheNewOneHasArrived)
{
    connect();
    writeFile(server.disk("lib/doc.xls"), "the old document");
    const QByteArray data = patternBytes(2000000);
    writeFile(work() + "doc.xls", data);

    // The message loop runs during the upload: the server still holds the old document, the new one grows
    // beside it.
    QStringList seen;
    // A zero-delay single shot runs only when the event loop gets control, which this test expects
    // to happen inside UploadSharedFile.
    QTimer::singleShot(0, [&] {
        seen = serverFiles(server.disk("lib"));
        seen << readFile(server.disk("lib/doc.xls"));
    });
    EXPECT_TRUE(ftp.UploadSharedFile(work() + "doc.xls", "\\doc.xls"));
    // Three entries mean the timer ran during the upload: two file names and then the old
    // document's contents.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0], "doc.xls");
    // Sorting by name puts "doc.xls" first, so the second name is the copy being uploaded, whose
    // name starts with "~$".
    EXPECT_TRUE(seen[1].startsWith("~$")) << seen[1].toStdString();
    EXPECT_EQ(seen[2], "the old document");
    EXPECT_EQ(readFile(server.disk("lib/doc.xls")), data);
}

TEST_F(CFtpTest, ServerStoppedInTheMiddleOfAnUploadLosesNothing)
{
    connect();
    writeFile(server.disk("lib/doc.xls"), "the old document");
    writeFile(work() + "doc.xls", patternBytes(3000000));
    // Stopping the server from the event loop cuts the connection partway through a 3000000-byte
    // upload.
    QTimer::singleShot(0, [&] { server.stop(); });
    EXPECT_FALSE(ftp.UploadSharedFile(work() + "doc.xls", "\\doc.xls"));
    EXPECT_EQ(readFile(server.disk("lib/doc.xls")), "the old document");
    // No connection can be had to remove the partial copy: it is named.
    const QStringList files = serverFiles(server.disk("lib"));
    // The sorted listing holds "doc.xls" and then the partial copy, whose server path
    // LeftoverFiles must report under "/lib/".
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(ftp.LeftoverFiles(), QStringList{"/lib/" + files[1]});
}

TEST_F(CFtpTest, UnreadableLocalFileIsAnErrorAndLeavesTheServerAlone)
{
    connect();
    writeFile(server.disk("lib/doc.xls"), "the old document");
    // A local file that cannot be read raises win::Error, and no temporary copy is made on the
    // server.
    EXPECT_THROW(ftp.UploadSharedFile(work() + "missing.xls", "\\doc.xls"), win::Error);
    EXPECT_EQ(serverFiles(server.disk("lib")), QStringList{"doc.xls"});
    EXPECT_EQ(readFile(server.disk("lib/doc.xls")), "the old document");
    // A refused remote file ends quietly, whatever the local file.
    EXPECT_FALSE(ftp.UploadSharedFile(work() + "missing.xls", "\\no folder\\doc.xls"));
}

class CFtpRenameRefusingServer : public CFtpTest
{
protected:
    // With refuseRenameOver set, the server refuses to rename a file onto a name that already
    // exists.
    static FtpServer::Options refusing()
    {
        FtpServer::Options options;
        options.refuseRenameOver = true;
        return options;
    }
    CFtpRenameRefusingServer() : CFtpTest(refusing()) {}
};

TEST_F(CFtpRenameRefusingServer, UploadDeletesTheOldDocumentJustBeforeTheRename)
{
    connect();
    writeFile(server.disk("lib/doc.xls"), "the old document");
    writeFile(work() + "doc.xls", "the new document");
    // The upload still succeeds against such a server, and no temporary copy is left behind.
    EXPECT_TRUE(ftp.UploadSharedFile(work() + "doc.xls", "\\doc.xls"));
    EXPECT_EQ(serverFiles(server.disk("lib")), QStringList{"doc.xls"});
    EXPECT_EQ(readFile(server.disk("lib/doc.xls")), "the new document");
}

class CFtpCutOffServer : public CFtpTest
{
protected:
    static FtpServer::Options cutting()
    {
        FtpServer::Options options;
        // The server drops an upload after 500000 bytes, and both sizes in the test below go past
        // that point.
        options.dropUploadAfter = 500000;
        return options;
    }
    CFtpCutOffServer() : CFtpTest(cutting()) {}
};

// Cut off while a write hands over what was gathered, or only when the close hands over the rest: the upload
// fails either way, and the document stays as it was.
TEST_F(CFtpCutOffServer, UploadCutOffRemovesItsPartialCopyThroughAFreshConnection)
{
    for (const qsizetype size : {2000000, 800000}) {
        SCOPED_TRACE(size);
        connect(); // the cut-off ended the last one
        writeFile(server.disk("lib/doc.xls"), "the old document");
        writeFile(work() + "doc.xls", patternBytes(size));
        EXPECT_FALSE(ftp.UploadSharedFile(work() + "doc.xls", "\\doc.xls"));
        EXPECT_EQ(serverFiles(server.disk("lib")), QStringList{"doc.xls"});
        EXPECT_EQ(readFile(server.disk("lib/doc.xls")), "the old document");
        // LeftoverFiles is empty, because the partial copy was removed through a new connection.
        EXPECT_TRUE(ftp.LeftoverFiles().isEmpty());
    }
}

class CFtpRequests : public IsolatedTest
{
protected:
    void connect(ScriptedFtpServer& server, const QString& root)
    {
        // The transcript is cleared after login, so each test compares only the commands that its
        // own calls send.
        ASSERT_TRUE(ftp.connect(server.address(), "me", "secret", root));
        server.clearTranscript();
    }
    CFtp ftp;
};

TEST_F(CFtpRequests, CreateWithAnEmptyRootAsksForTheRootFirst)
{
    // The scripted reply answers "MKD /" with 550. The transcript shows that CreateDirectory still
    // goes on to create "/Reports" after that reply.
    ScriptedFtpServer server(QJsonObject{{"replies", QJsonObject{{"MKD /", "550 Exists."}}}});
    connect(server, "");
    ftp.CreateDirectory("\\Reports");
    EXPECT_EQ(server.transcript(), (QStringList{"MKD /", "MKD /Reports"}));
}

TEST_F(CFtpRequests, NamesTheServersCodePageCannotHoldAreNeverSent)
{
    // A server that does not list UTF8 among its features limits names to its code page, and names
    // outside it must never reach the server.
    ScriptedFtpServer server; // no UTF8 among its features
    connect(server, "/lib");
    writeFile(work() + "doc.doc", "doc");
    try {
        ftp.UploadSharedFile(work() + "doc.doc", QString::fromUtf8("\\Łódź.doc"));
        ADD_FAILURE() << "the name was not refused";
    } catch (const win::Error& e) {
        // The refusal is a win::Error whose description names the document.
        EXPECT_TRUE(e.description().contains(QString::fromUtf8("Łódź.doc"))) << e.what();
    }
    ftp.CreateDirectory(QString::fromUtf8("\\文档"));
    ftp.RenameFile("\\", "a.doc", QString::fromUtf8("Łódź.doc"));
    ftp.DeleteFile(QString::fromUtf8("\\Łódź.doc"));
    EXPECT_EQ(server.transcript(), QStringList{"MKD /lib"}); // the root, which is there already
    EXPECT_TRUE(ftp.LeftoverFiles().isEmpty());
}

TEST_F(CFtpRequests, DeletingAMissingFolderSendsOnlyTheFailedChange)
{
    // The scripted reply makes the change into "/lib/Reports" fail with 550.
    ScriptedFtpServer server(QJsonObject{{"replies", QJsonObject{{"CWD /lib/Reports", "550 No such folder."}}}});
    connect(server, "/lib");
    ftp.DeleteDirectory("\\Reports");
    // After the failed CWD, nothing else is sent, so no removal is attempted.
    EXPECT_EQ(server.transcript(), QStringList{"CWD /lib/Reports"});
}

} // namespace
