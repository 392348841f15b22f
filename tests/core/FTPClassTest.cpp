/*
 * Exercises FTPClass against two kinds of test server: FtpServer, whose files the test writes
 * straight to its disk through disk(), and ScriptedFtpServer, which answers with listings and
 * replies given as JSON and records each command it receives. FTPClassTest starts one server per
 * test and logs in only when a test calls open(), so a test can lay out its files first. The
 * checks cover calls made without a connection, folder moves and listings, downloads, uploads and
 * deletes, folders the server guards, and the exact commands that a folder change sends.
 */
#include "FTPClass.h"
#include "FtpServer.h"
#include "TestEnv.h"
#include "win/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Collects each entry's filename in listing order, so that a whole listing can be compared with
// one QStringList.
QStringList namesOf(const FTPFileCollection& entries)
{
    QStringList names;
    for (const FTPFileClass& entry : entries)
        names << entry.filename;
    return names;
}

class FTPClassTest : public IsolatedTest
{
protected:
    // Default Options give an unguarded server; FTPClassGuardedFolders passes its own.
    explicit FTPClassTest(FtpServer::Options options = {}) : server(options) {}
    // On failure, ASSERT_TRUE returns only from this helper; the test body goes on, and its later
    // checks fail as well.
    void open() { ASSERT_TRUE(ftp.OpenFTP(server.address(), server.user(), server.password(), false)); }

    FtpServer server;
    FTPClass ftp;
};

TEST_F(FTPClassTest, WithoutAConnectionEverythingFails)
{
    // The wrong password makes the login fail, so every call below runs without a connection and
    // returns false or an empty result instead of throwing.
    EXPECT_FALSE(ftp.OpenFTP(server.address(), server.user(), "wrong", false));
    EXPECT_EQ(ftp.CurrentFolder(), "");
    EXPECT_FALSE(ftp.SetCurrentFolder("\\"));
    EXPECT_FALSE(ftp.FileExists("x"));
    EXPECT_FALSE(ftp.DeleteFile("x"));
    EXPECT_FALSE(ftp.GetFile("x", work() + "x", true));
    EXPECT_FALSE(ftp.PutFile(work() + "x", "x", true));
    EXPECT_TRUE(ftp.Folders().isEmpty());
    // The failed login leaves no inet handle open.
    EXPECT_EQ(inet::openHandleCount(), 0);
}

TEST_F(FTPClassTest, ListsAndMovesBetweenFolders)
{
    writeFile(server.disk("Reports/2009/Budget.xls"), "b");
    writeFile(server.disk("Reports/Notes.doc"), "n");
    writeFile(server.disk("Top.ppt"), "t");
    open();
    EXPECT_EQ(ftp.CurrentFolder(), "/");
    EXPECT_EQ(namesOf(ftp.Folders()), QStringList{"Reports"});
    EXPECT_EQ(namesOf(ftp.Files()), QStringList{"Top.ppt"});

    const FTPFileCollection topFiles = ftp.Files();
    // Backslash paths are accepted and read back with forward slashes.
    ASSERT_TRUE(ftp.SetCurrentFolder("\\Reports\\2009"));
    EXPECT_EQ(ftp.CurrentFolder(), "/Reports/2009");
    EXPECT_EQ(namesOf(ftp.Files()), QStringList{"Budget.xls"});
    EXPECT_EQ(ftp.Files()[0].FileSize, 1);
    EXPECT_EQ(namesOf(topFiles), QStringList{"Top.ppt"}); // taken before the change: the old folder's

    // A folder that is not there fails the change and leaves both the current folder and its
    // listing as they were.
    EXPECT_FALSE(ftp.SetCurrentFolder("/Reports/Missing"));
    EXPECT_EQ(ftp.CurrentFolder(), "/Reports/2009");
    EXPECT_EQ(namesOf(ftp.Files()), QStringList{"Budget.xls"});

    // Appending "\\.." to "/Reports/2009" goes up one level, to "/Reports".
    ASSERT_TRUE(ftp.SetCurrentFolder(ftp.CurrentFolder() + "\\.."));
    EXPECT_EQ(ftp.CurrentFolder(), "/Reports");
    EXPECT_EQ(namesOf(ftp.Folders()), QStringList{"2009"});
    // An empty path goes to the server's top folder "/".
    ASSERT_TRUE(ftp.SetCurrentFolder(""));
    EXPECT_EQ(ftp.CurrentFolder(), "/");
    ftp.CloseFTP();
    // After CloseFTP the current folder reads as empty, as it does before any connection.
    EXPECT_EQ(ftp.CurrentFolder(), "");
}

TEST_F(FTPClassTest, GetFileKeepsTheRemoteLastWriteTime)
{
    writeFile(server.disk("Budget.xls"), "remote");
    // This stamp is set on the server's copy, and the download must carry it over to the local
    // file.
    const QDateTime stamp(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
    {
        QFile remote(server.disk("Budget.xls"));
        ASSERT_TRUE(remote.open(QIODevice::ReadWrite));
        // setFileTime works only on an open QFile; the block closes the file before the server
        // serves it.
        ASSERT_TRUE(remote.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    writeFile(work() + "Budget.xls", "local");
    open();
    // Without Overwrite, an existing local file makes GetFile fail and keeps its local content.
    EXPECT_FALSE(ftp.GetFile("Budget.xls", work() + "Budget.xls", false));
    EXPECT_EQ(readFile(work() + "Budget.xls"), "local");
    EXPECT_TRUE(ftp.GetFile("Budget.xls", work() + "Budget.xls", true));
    EXPECT_EQ(readFile(work() + "Budget.xls"), "remote");
    EXPECT_EQ(QFileInfo(work() + "Budget.xls").lastModified().toUTC(), stamp);
    // A remote file that is not there fails the download and leaves no local file behind.
    EXPECT_FALSE(ftp.GetFile("Missing.xls", work() + "Missing.xls", true));
    EXPECT_FALSE(QFileInfo::exists(work() + "Missing.xls"));
}

TEST_F(FTPClassTest, PutFileReplacesThroughATemporaryName)
{
    writeFile(work() + "new.xls", "new content");
    writeFile(server.disk("Old.xls"), "old content");
    open();
    // A new name uploads without Overwrite; an existing one such as Old.xls is refused unless
    // Overwrite is true.
    EXPECT_TRUE(ftp.PutFile(work() + "new.xls", "Fresh.xls", false));
    EXPECT_FALSE(ftp.PutFile(work() + "new.xls", "Old.xls", false));
    EXPECT_EQ(readFile(server.disk("Old.xls")), "old content");
    EXPECT_TRUE(ftp.PutFile(work() + "new.xls", "Old.xls", true));
    EXPECT_EQ(readFile(server.disk("Old.xls")), "new content");
    EXPECT_EQ(readFile(server.disk("Fresh.xls")), "new content");
    // Only the two target names remain in the server's folder, so no temporary name outlives a
    // replacing upload.
    EXPECT_EQ(QDir(server.home()).entryList(QDir::Files), (QStringList{"Fresh.xls", "Old.xls"}));
    // A missing local source fails without touching the old document.
    EXPECT_FALSE(ftp.PutFile(work() + "missing.xls", "Old.xls", true));
    EXPECT_EQ(readFile(server.disk("Old.xls")), "new content");

    EXPECT_TRUE(ftp.FileExists("Old.xls"));
    EXPECT_TRUE(ftp.DeleteFile("Old.xls"));
    EXPECT_FALSE(ftp.FileExists("Old.xls"));
    // Deleting a name that is already gone fails.
    EXPECT_FALSE(ftp.DeleteFile("Old.xls"));
}

class FTPClassGuardedFolders : public FTPClassTest
{
protected:
    static FtpServer::Options guarded()
    {
        FtpServer::Options options;
        options.refuseRenameOver = true;
        // Each folder gets its own permission string; the tests rely only on the effects they
        // check: no upload over Doc.xls in readonly or nodelete, and no entering closed.
        options.perms = {{"readonly", "elr"}, {"nodelete", "elrfw"}, {"closed", "lr"}};
        return options;
    }
    FTPClassGuardedFolders() : FTPClassTest(guarded()) {}
};

TEST_F(FTPClassGuardedFolders, RefusedUploadsKeepTheOldDocument)
{
    writeFile(work() + "new.xls", "new content");
    writeFile(server.disk("readonly/Doc.xls"), "old content");
    writeFile(server.disk("nodelete/Doc.xls"), "old content");
    open();
    ASSERT_TRUE(ftp.SetCurrentFolder("/readonly"));
    // The refused upload returns false and the old content stays.
    EXPECT_FALSE(ftp.PutFile(work() + "new.xls", "Doc.xls", true));
    EXPECT_EQ(readFile(server.disk("readonly/Doc.xls")), "old content");
    // This server renames onto no existing name, and the old document may not be deleted.
    ASSERT_TRUE(ftp.SetCurrentFolder("/nodelete"));
    EXPECT_FALSE(ftp.PutFile(work() + "new.xls", "Doc.xls", true));
    EXPECT_EQ(readFile(server.disk("nodelete/Doc.xls")), "old content");
    // The server refuses entry to closed, so the change fails.
    EXPECT_FALSE(ftp.SetCurrentFolder("/closed"));
}

class FTPClassListings : public IsolatedTest
{
protected:
    // Logs in with fixed credentials; each test starts its own ScriptedFtpServer.
    void open(ScriptedFtpServer& server) { ASSERT_TRUE(ftp.OpenFTP(server.address(), "me", "secret", false)); }
    FTPClass ftp;
};

QJsonObject listing(const QString& folder, const QStringList& lines)
{
    // Builds {"listings": {folder: [lines]}}, the scripted server's answer to a listing of that
    // folder.
    return QJsonObject{{"listings", QJsonObject{{folder, QJsonArray::fromStringList(lines)}}}};
}

TEST_F(FTPClassListings, DotEntriesAreFoldersLikeAnyOther)
{
    ScriptedFtpServer server(listing("/", {"drwxr-xr-x 2 o g 0 Jan 01 2024 .", "drwxr-xr-x 2 o g 0 Jan 01 2024 ..",
                                           "drwxr-xr-x 2 o g 0 Jan 01 2024 Reports",
                                           "-rw-r--r-- 1 o g 9 Jan 01 2024 Budget.xls"}));
    open(server);
    // FTPClass passes "." and ".." through as folders like any other entry.
    EXPECT_EQ(namesOf(ftp.Folders()), (QStringList{".", "..", "Reports"}));
    EXPECT_EQ(namesOf(ftp.Files()), QStringList{"Budget.xls"});
}

TEST_F(FTPClassListings, NamesDifferingOnlyInLetterCaseFailTheListing)
{
    QJsonObject config = listing("/Reports", {"-rw-r--r-- 1 o g 9 Jan 01 2024 Budget.xls",
                                              "-rw-r--r-- 1 o g 9 Jan 01 2024 BUDGET.XLS"});
    ScriptedFtpServer server(config);
    open(server);
    // Two names that differ only in letter case make the folder change throw win::Error instead of
    // returning false.
    EXPECT_THROW(ftp.SetCurrentFolder("\\Reports"), win::Error);
}

TEST_F(FTPClassListings, FolderChangesSendWhatTheyShould)
{
    ScriptedFtpServer server(QJsonObject{{"replies", QJsonObject{{"CWD /Missing", "550 No such folder."}}}});
    open(server);
    // Clears the login's commands so that the transcript holds only what the next call sends.
    server.clearTranscript();
    EXPECT_FALSE(ftp.SetCurrentFolder("\\Missing"));
    // The failed change sends a single CWD with its backslashes turned into slashes, and nothing
    // more after the 550 reply.
    EXPECT_EQ(server.transcript(), QStringList{"CWD /Missing"});
    server.clearTranscript();
    EXPECT_TRUE(ftp.SetCurrentFolder(""));
    // Going to the top folder sends "CWD /" and then "PWD" to read back where it landed.
    EXPECT_EQ(server.transcript().mid(0, 2), (QStringList{"CWD /", "PWD"}));
    server.clearTranscript();
    EXPECT_TRUE(ftp.SetCurrentFolder("\\Reports\\2009"));
    EXPECT_EQ(server.transcript().first(), "CWD /Reports/2009");

    // Without Overwrite onto an existing local file nothing is asked of the server.
    writeFile(work() + "x.xls", "local");
    server.clearTranscript();
    EXPECT_FALSE(ftp.GetFile("x.xls", work() + "x.xls", false));
    EXPECT_TRUE(server.transcript().isEmpty());
}

} // namespace
