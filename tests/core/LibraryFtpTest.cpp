/*
 * Runs TLibraryBO over FTP libraries: loading the tree, counting documents, the password walk in
 * ChangeLockPassword, adding, renaming and deleting, and what remains after an interrupted upload.
 * LibraryFtpTest starts an FtpServer, optionally with Options that guard folders or cut uploads,
 * and builds the library "Shared" on its /lib folder. Its onFile step appends "|" and the new
 * password to each local copy it receives and records the path in steps. LibraryFtpListingTest
 * points the library at a ScriptedFtpServer instead, whose listings the test writes. FtpLeftovers,
 * the record of uploads under way, is checked both through the walk and directly.
 */
#include "FtpLeftovers.h"
#include "FtpServer.h"
#include "LibraryFixture.h"
#include "TConfigBO.h"
#include "TLibraryBO.h"
#include "TLibraryFtpBO.h"
#include "TestEnv.h"
#include "controls/MessageBox.h"
#include "controls/ProgressBar.h"
#include "controls/TextBox.h"
#include "controls/TreeView.h"
#include "inet/FtpApi.h"
#include "modMessages.h"
#include "win/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// An FTP library "Shared" on `server` with the root `root`, every kind enabled, and a library service whose
// per-file step marks each document it is given ("|" and the new password appended) and records it.
class LibraryFtpTest : public LibraryFixture
{
protected:
    // Delegates, so that subclasses can pass guarded or cutting Options to the one constructor
    // that builds the library.
    LibraryFtpTest() : LibraryFtpTest(FtpServer::Options{}) {}
    explicit LibraryFtpTest(const FtpServer::Options& options) : server(std::make_unique<FtpServer>(options))
    {
        // /lib must exist on the server before the library is opened on it.
        QDir().mkpath(server->disk("lib"));
        openLibrary([this](TConfigLibVO& l) {
            l.setName("Shared");
            l.setIsFtp(true);
            l.setFtpServer(server->address());
            l.setFtpUser(server->user());
            l.setFtpPassword(server->password());
            l.setRootFolder("/lib");
        });
        // Runs on the local copy that the walk hands over; a copy that cannot be opened is
        // reported as a win::Error.
        onFile = [this](const QString& file, const QString&, const QString& n) {
            steps << file;
            QFile f(file);
            if (!f.open(QIODevice::Append))
                throw win::Error(1, "cannot open " + file);
            f.write("|" + n.toUtf8());
            f.close();
            // onStep lets a test act at a chosen point of the walk, after the copy has been
            // marked.
            if (onStep)
                onStep(file);
        };
    }
    // A document (or, with a trailing "/", a folder) on the server's disk, below lib/.
    void make(const QString& relative, const QByteArray& content = "doc") const
    {
        // make("Zeta/") creates an empty folder, while make("Zeta") creates a file holding "doc".
        if (relative.endsWith('/'))
            QDir().mkpath(server->disk("lib/" + relative));
        else
            writeFile(server->disk("lib/" + relative), content);
    }
    QByteArray onServer(const QString& relative) const { return readFile(server->disk("lib/" + relative)); }
    // The walk's local copies go here, below the data folder of the product name that the fixture
    // configures.
    QString tempFolder() const { return config->GetDataFolder("Dossara Test") + "temp/"; }
    // Local copies carry a prefix that ends in "-", and section('-', 1) drops it, so
    // "ABCDEFGH-B.doc" gives "B.doc".
    QStringList stepNames() const
    {
        QStringList out;
        for (const QString& s : steps)
            out << QFileInfo(s).fileName().section('-', 1);
        return out;
    }

    std::unique_ptr<FtpServer> server;
    QStringList steps;
    std::function<void(const QString&)> onStep;
    // Collects each message box shown during the test, with its text and title, so that tests can
    // check what was shown.
    controls::MessageBoxAnswers answers;
};

TEST_F(LibraryFtpTest, TreeAndCountFollowTheKindRules)
{
    // Only four of these are counted: the two Budget.xls files, Notes.doc and Plan.pdf; README,
    // ~$Budget.xls and my.report.docx appear neither in the tree nor in the count.
    for (const char* path : {"Reports/2009/Budget.xls", "Reports/2009/README", "Reports/Notes.doc",
                             "Reports/my.report.docx", "Zeta/", "Budget.xls", "~$Budget.xls", "Plan.pdf"})
        make(path);
    // Each folder's subfolders come before its documents, as the expected order shows:
    // Reports/2009 before Reports/Notes.doc, and Zeta before the top-level documents.
    LoadTree(*bo, *lib, tree);
    EXPECT_EQ(nodesOf(tree),
              (QStringList{"\\ 1", "\\Reports\\ 2", "\\Reports\\2009\\ 2", "\\Reports\\2009\\Budget.xls 3",
                           "\\Reports\\Notes.doc 4", "\\Zeta\\ 2", "\\Budget.xls 3", "\\Plan.pdf 5"}));
    EXPECT_EQ(tree.Nodes()("\\").Text(), "Shared");
    EXPECT_EQ(bo->getLibSize(*lib), 4);

    // Disabled kinds leave the tree but are still counted.
    vo->setIsExcelLib(false);
    LoadTree(*bo, *lib, tree);
    EXPECT_EQ(nodesOf(tree), (QStringList{"\\ 1", "\\Reports\\ 2", "\\Reports\\2009\\ 2", "\\Reports\\Notes.doc 4",
                                          "\\Zeta\\ 2", "\\Plan.pdf 5"}));
    EXPECT_EQ(bo->getLibSize(*lib), 4);

    // Rebuilds the Reports node empty and lets LoadTreeNode fill only that node; its children are
    // 2009 and Notes.doc, with Budget.xls still hidden, so the count is 2.
    tree.Nodes().Remove("\\Reports\\");
    tree.Nodes().Add("\\", controls::tvwChild, "\\Reports\\", "Reports", 2);
    LoadTreeNode(*bo, *lib, tree, "\\Reports\\");
    EXPECT_EQ(tree.Nodes()("\\Reports\\").Children(), 2);
    // None of these loads showed a message.
    EXPECT_TRUE(answers.shown().isEmpty());
}

// The test server takes UTF-8 names: names outside the code page are shown, walked and renamed as they are.
TEST_F(LibraryFtpTest, NamesOutsideTheCodePageKeepTheirCharacters)
{
    const QString folder = QString::fromUtf8("文档");
    const QString document = QString::fromUtf8("Łódź.doc");
    make(folder + "/" + document, "d");
    LoadTree(*bo, *lib, tree);
    EXPECT_EQ(nodesOf(tree), (QStringList{"\\ 1", "\\" + folder + "\\ 2", "\\" + folder + "\\" + document + " 4"}));
    // The walk downloads, marks and uploads the document under its UTF-8 name; the rename and the
    // new folder then use such names too.
    bo->ChangeLockPassword(*lib, "old", "new", walk);
    EXPECT_EQ(onServer(folder + "/" + document), "d|new");
    bo->ModifyFile(*lib, "\\" + folder + "\\", document, QString::fromUtf8("Kraków.doc"));
    bo->AddFolder(*lib, "\\", QString::fromUtf8("Ελληνικά"));
    // The listing includes hidden entries, so it would show any leftover copy beside the two
    // folders.
    EXPECT_EQ(QDir(server->disk("lib")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
              (QStringList{QString::fromUtf8("Ελληνικά"), folder}));
    EXPECT_EQ(onServer(folder + QString::fromUtf8("/Kraków.doc")), "d|new");
}

TEST_F(LibraryFtpTest, WrongPasswordShowsTheRootAloneAndTheMessage)
{
    make("Budget.xls");
    // The stored password no longer matches the server's, so the login fails.
    lib->setFtpPassword("wrong");
    LoadTree(*bo, *lib, tree);
    EXPECT_EQ(nodesOf(tree), QStringList{"\\ 1"});
    // Exactly one message, the resource string 1533, titled with the product name; the count that
    // follows returns 0 and shows no second message.
    ASSERT_EQ(answers.texts(), QList<QString>{LoadResString(1533)});
    EXPECT_EQ(answers.shown()[0].title, "Dossara Test");
    EXPECT_EQ(bo->getLibSize(*lib), 0);
    EXPECT_EQ(answers.shown().size(), 1);
    // The walk shows its own message and steps through nothing.
    bo->ChangeLockPassword(*lib, "a", "b", walk);
    EXPECT_EQ(answers.shown().size(), 2);
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(inet::openHandleCount(), 0);
    bo->checkRootExist(*lib); // no message without a connection
    EXPECT_EQ(answers.shown().size(), 2);
}

TEST_F(LibraryFtpTest, RootFolderThatIsNotThere)
{
    struct Case
    {
        QString root;
        bool message;
    };
    // Only a root that the server lacks gives message 1534; "/lib", "/" and an empty root give
    // none.
    for (const Case& c : {Case{"/nowhere", true}, Case{"/lib", false}, Case{"/", false}, Case{"", false}}) {
        lib->setRootFolder(c.root);
        // A MessageBoxAnswers made inside the loop is new for each case, so each case's messages
        // are checked on their own.
        controls::MessageBoxAnswers shown;
        bo->checkRootExist(*lib);
        EXPECT_EQ(shown.texts(), c.message ? QList<QString>{LoadResString(1534)} : QList<QString>{})
            << c.root.toStdString();
    }
    lib->setRootFolder("/nowhere");
    // Loading the tree with a missing root leaves only the root node and shows nothing.
    LoadTree(*bo, *lib, tree);
    EXPECT_EQ(nodesOf(tree), QStringList{"\\ 1"});
    EXPECT_EQ(bo->getLibSize(*lib), 0);
    EXPECT_TRUE(answers.shown().isEmpty());
}

TEST_F(LibraryFtpTest, WalkGoesThroughSubfoldersFirstAndLogsNewestOnTop)
{
    make("Reports/Sub/A.doc", "a");
    make("Reports/B.xls", "b");
    make("Reports/README", "r");
    make("Budget.xls", "c");
    // pb starts at 1 and each of the three documents adds one, so it ends at 4; README is not a
    // document and is not visited.
    pb.setValue(1);
    bo->ChangeLockPassword(*lib, "684", "new", walk);
    EXPECT_EQ(stepNames(), (QStringList{"A.doc", "B.xls", "Budget.xls"}));
    // PrependLine puts each document above the earlier ones, so Budget.xls, visited last, reads
    // first; each line joins the root "/lib" and the tree key with backslashes.
    EXPECT_EQ(edt.Text(), "/lib\\Budget.xls\r\n/lib\\Reports\\B.xls\r\n/lib\\Reports\\Sub\\A.doc\r\n");
    EXPECT_EQ(pb.value(), 4);
    // Each document back in its own folder, changed; nothing left on the server or in the temporary folder.
    EXPECT_EQ(onServer("Reports/Sub/A.doc"), "a|new");
    EXPECT_EQ(onServer("Reports/B.xls"), "b|new");
    EXPECT_EQ(onServer("Budget.xls"), "c|new");
    // Only Budget.xls remains as a file in /lib, so no temporary upload is left beside it.
    EXPECT_EQ(QDir(server->disk("lib")).entryList(QDir::Files), QStringList{"Budget.xls"});
    EXPECT_TRUE(QDir(tempFolder()).entryList(QDir::Files).isEmpty());
    // Masks the group and other permission bits of QFileDevice; all of them must be off on the
    // temporary folder.
    EXPECT_EQ(QFileInfo(tempFolder()).permissions() & 0x0077, 0); // nobody else may look inside
}

TEST_F(LibraryFtpTest, FolderTooDeepForItsPathTextIsNotLeft)
{
    // Past 259 characters the current folder's text cannot be read: going on from "" would walk the server's
    // top folder instead.
    QString deep;
    // 30 × 11 characters make a 330-character path below /lib, past the 259 the comment names.
    for (int i = 0; i < 30; ++i)
        deep += "d123456789/";
    make(deep + "Deep.doc");
    // This file sits under the same first folder name at the server's top, where a walk that lost
    // its place would land.
    writeFile(server->disk("d123456789/Wrong.doc"), "elsewhere");
    LoadTree(*bo, *lib, tree);
    for (const QString& node : nodesOf(tree))
        EXPECT_FALSE(node.contains("Wrong.doc")) << node.toStdString();
    // The deep document is neither counted nor walked, and the top-level file stays untouched.
    EXPECT_EQ(bo->getLibSize(*lib), 0);
    bo->ChangeLockPassword(*lib, "old", "new", walk);
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(readFile(server->disk("d123456789/Wrong.doc")), "elsewhere");
}

TEST_F(LibraryFtpTest, FolderAndDocumentOperations)
{
    make("Reports/Budget.xls", "budget");
    make("Reports/Plan.ppt", "plan");
    // Archive is added first, then 2009 inside it.
    bo->AddFolder(*lib, "\\", "Archive");
    bo->AddFolder(*lib, "\\Archive\\", "2009");
    EXPECT_TRUE(QFileInfo(server->disk("lib/Archive/2009")).isDir());
    bo->ModifyFolder(*lib, "\\Archive\\", "2009", "2010");
    EXPECT_TRUE(QFileInfo(server->disk("lib/Archive/2010")).isDir());
    bo->ModifyFile(*lib, "\\Reports\\", "Plan.ppt", "Budget.xls"); // taken: nothing changes
    EXPECT_EQ(onServer("Reports/Budget.xls"), "budget");
    EXPECT_EQ(onServer("Reports/Plan.ppt"), "plan");
    // A free new name renames the document, and the content goes with it.
    bo->ModifyFile(*lib, "\\Reports\\", "Plan.ppt", "Plan 2.ppt");
    EXPECT_EQ(onServer("Reports/Plan 2.ppt"), "plan");
    bo->DeleteFolder(*lib, "\\", "Reports"); // still holds documents: stays
    EXPECT_TRUE(QFileInfo(server->disk("lib/Reports/Budget.xls")).isFile());
    bo->DeleteFile(*lib, "\\Reports\\", "Plan 2.ppt");
    EXPECT_FALSE(QFileInfo::exists(server->disk("lib/Reports/Plan 2.ppt")));
    // An empty folder is deleted.
    bo->DeleteFolder(*lib, "\\Archive\\", "2010");
    EXPECT_FALSE(QFileInfo::exists(server->disk("lib/Archive/2010")));

    // Names that would leave the library reach nothing.
    make("Other/", "");
    writeFile(server->disk("outside.xls"), "outside");
    // Every form of "..", whether in the name or in the parent and with backslash or slash, must
    // leave outside.xls, Archive and Other in place and show no message.
    bo->DeleteFile(*lib, "\\", "..\\outside.xls");
    bo->DeleteFile(*lib, "\\..\\", "outside.xls");
    bo->DeleteFile(*lib, "\\", "../outside.xls");
    bo->DeleteFolder(*lib, "\\Archive\\", "..");
    bo->ModifyFolder(*lib, "\\", "Other", "..\\Moved");
    EXPECT_EQ(readFile(server->disk("outside.xls")), "outside");
    EXPECT_TRUE(QFileInfo(server->disk("lib/Archive")).isDir());
    EXPECT_TRUE(QFileInfo(server->disk("lib/Other")).isDir());
    EXPECT_TRUE(answers.shown().isEmpty());
}

TEST_F(LibraryFtpTest, ServerStoppedInTheMiddleOfTheWalkLosesNoDocument)
{
    make("A.doc", "a");
    make("B.doc", "b");
    make("C.doc", "c");
    // The server stops right after B's copy is marked, so B's changed copy cannot be uploaded.
    onStep = [this](const QString& file) {
        if (file.endsWith("-B.doc"))
            server->stop();
    };
    // ChangeLockPassword must throw; returning normally counts as a failure.
    try {
        bo->ChangeLockPassword(*lib, "old", "new", walk);
        ADD_FAILURE() << "the kept copy was not reported";
    } catch (const win::Error& e) {
        // kErrCopiesKept names the document whose changed copy could not go back: "/lib\\B.doc".
        EXPECT_EQ(e.number(), TLibraryFtpBO::kErrCopiesKept);
        EXPECT_TRUE(e.description().contains("/lib\\B.doc")) << e.what();
    }
    EXPECT_EQ(onServer("A.doc"), "a|new");
    // B and C keep their old content, and C is not changed once the server is gone.
    EXPECT_EQ(onServer("B.doc"), "b");
    EXPECT_EQ(onServer("C.doc"), "c");
    // The document on the server is as it was, for the next walk: no copy outlives this one.
    EXPECT_TRUE(QDir(tempFolder()).isEmpty());
    EXPECT_EQ(pb.value(), 3);
}

class LibraryFtpGuardedTest : public LibraryFtpTest
{
protected:
    static FtpServer::Options guarded()
    {
        FtpServer::Options options;
        // Private may not be entered and Frozen takes no upload, as the tests below expect.
        options.perms = {{"lib/Private", "lr"}, {"lib/Frozen", "elr"}};
        return options;
    }
    LibraryFtpGuardedTest() : LibraryFtpTest(guarded()) {}
};

TEST_F(LibraryFtpGuardedTest, FolderTheAccountMayNotEnterIsShownEmptyAndSkipped)
{
    make("Private/Secret.doc", "s");
    make("Public/Open.doc", "o");
    LoadTree(*bo, *lib, tree);
    // Private is shown as an empty folder even though Secret.doc is in it; the count and the walk
    // cover Open.doc alone.
    EXPECT_EQ(nodesOf(tree),
              (QStringList{"\\ 1", "\\Frozen\\ 2", "\\Private\\ 2", "\\Public\\ 2", "\\Public\\Open.doc 4"}));
    EXPECT_EQ(bo->getLibSize(*lib), 1);
    bo->ChangeLockPassword(*lib, "old", "new", walk);
    EXPECT_EQ(stepNames(), QStringList{"Open.doc"});
    EXPECT_EQ(onServer("Private/Secret.doc"), "s");
    EXPECT_EQ(onServer("Public/Open.doc"), "o|new");
}

TEST_F(LibraryFtpGuardedTest, CopiesOfDocumentsWithTheSameNameNeverOverwriteEachOther)
{
    // Two documents named Budget.xls sit in different folders, and both pass through the same
    // temporary folder during the walk.
    make("Frozen/Budget.xls", "frozen");
    make("Budget.xls", "top");
    // The refused upload into Frozen makes the walk throw, yet the top-level Budget.xls is still
    // changed.
    EXPECT_THROW(bo->ChangeLockPassword(*lib, "old", "new", walk), win::Error);
    EXPECT_EQ(onServer("Frozen/Budget.xls"), "frozen"); // the server refused the upload
    EXPECT_EQ(onServer("Budget.xls"), "top|new");
    ASSERT_EQ(steps.size(), 2);
    // The two copies had different local paths, so neither overwrote the other.
    EXPECT_NE(steps[0], steps[1]);
    EXPECT_TRUE(QDir(tempFolder()).isEmpty());
}

// Uploads of the walk are cut off part way, as when the server's session process is killed; the library folder
// lets the account delete files or not.
struct CutOff
{
    const char* perms;
    bool left; // the partial upload stays on the server
};

class LibraryFtpCutOffTest : public LibraryFtpTest, public ::testing::WithParamInterface<CutOff>
{
protected:
    static FtpServer::Options cutting()
    {
        FtpServer::Options options;
        // The server drops each upload after 100000 bytes, so the 1000000-byte document can never
        // arrive whole.
        options.dropUploadAfter = 100000;
        // GetParam() is static in gtest's WithParamInterface, so this static builder can read the
        // current case.
        options.perms = {{"lib", GetParam().perms}};
        return options;
    }
    LibraryFtpCutOffTest() : LibraryFtpTest(cutting()) {}
};

TEST_P(LibraryFtpCutOffTest, PartialUploadsAreRemovedOrNamedInTheSummary)
{
    const QByteArray big = patternBytes(1000000);
    make("Big.doc", big);
    QString summary;
    try {
        bo->ChangeLockPassword(*lib, "old", "new", walk);
    } catch (const win::Error& e) {
        EXPECT_EQ(e.number(), TLibraryFtpBO::kErrCopiesKept);
        summary = e.description();
    }
    // In both cases the summary names the cut document, and the document on the server keeps its
    // old content.
    EXPECT_TRUE(summary.contains("/lib\\Big.doc")) << summary.toStdString();
    EXPECT_EQ(onServer("Big.doc"), big);
    const QStringList onDisk = QDir(server->disk("lib")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // When the folder refuses deletes, the partial copy stays, named "~$" plus a prefix plus
    // "-Big.doc"; sorted by name it comes after Big.doc. It is named in the summary and recorded
    // in FtpLeftovers.
    if (GetParam().left) {
        ASSERT_EQ(onDisk.size(), 2);
        EXPECT_TRUE(onDisk[1].startsWith("~$") && onDisk[1].endsWith("-Big.doc"));
        EXPECT_TRUE(summary.contains("removed at the next connection:\r\n/lib/" + onDisk[1]))
            << summary.toStdString();
        EXPECT_EQ(FtpLeftovers(config->GetDataFolder("Dossara Test")).recorded(server->address(), server->user()),
                  QStringList{"/lib/" + onDisk[1]});
    } else {
        // With deletes allowed, the partial copy is removed and the summary does not say that one
        // could not be removed.
        EXPECT_EQ(onDisk, QStringList{"Big.doc"});
        EXPECT_FALSE(summary.contains("could not be removed")) << summary.toStdString();
    }
}

// The first case allows deletes and expects nothing left; the second refuses them and expects the
// partial copy to stay.
INSTANTIATE_TEST_SUITE_P(Deletes, LibraryFtpCutOffTest,
                         ::testing::Values(CutOff{"elradfmw", false}, CutOff{"elrfmw", true}),
                         [](const ::testing::TestParamInfo<CutOff>& c) {
                             // Names each instance after whether the server refuses the delete.
                             return std::string(c.param.left ? "Refused" : "Allowed");
                         });

// A library on a scripted server whose listings the test writes.
class LibraryFtpListingTest : public LibraryFtpTest
{
protected:
    void useServer(const QJsonObject& listings)
    {
        // Only listings are scripted; the library's server address switches to the scripted one,
        // while the user and password stay those of the fixture's server.
        scripted = std::make_unique<ScriptedFtpServer>(QJsonObject{{"listings", listings}});
        lib->setFtpServer(scripted->address());
    }
    std::unique_ptr<ScriptedFtpServer> scripted;
};

QJsonArray lines(const QStringList& entries)
{
    return QJsonArray::fromStringList(entries);
}

TEST_F(LibraryFtpListingTest, DotEntriesAreNeitherShownNorWalked)
{
    // Both folders list "." and ".." as folders; the library drops them from the tree and from the
    // count, which is 2: A.doc and B.doc.
    useServer({{"/lib", lines({"drwxr-xr-x 2 o g 0 Jan 01 2024 .", "drwxr-xr-x 2 o g 0 Jan 01 2024 ..",
                               "drwxr-xr-x 2 o g 0 Jan 01 2024 Reports", "-rw-r--r-- 1 o g 3 Jan 01 2024 A.doc"})},
               {"/lib/Reports", lines({"drwxr-xr-x 2 o g 0 Jan 01 2024 .", "drwxr-xr-x 2 o g 0 Jan 01 2024 ..",
                                       "-rw-r--r-- 1 o g 3 Jan 01 2024 B.doc"})}});
    LoadTree(*bo, *lib, tree);
    EXPECT_EQ(nodesOf(tree), (QStringList{"\\ 1", "\\Reports\\ 2", "\\Reports\\B.doc 4", "\\A.doc 4"}));
    EXPECT_EQ(bo->getLibSize(*lib), 2);
    // No CWD goes into "." or "..", so neither is walked.
    for (const QString& request : scripted->transcript())
        EXPECT_FALSE(request.startsWith("CWD") && (request.endsWith("/.") || request.endsWith("/..")))
            << request.toStdString();
}

TEST_F(LibraryFtpListingTest, NamesDifferingOnlyInLetterCaseEndTheListingQuietly)
{
    useServer(
        {{"/lib", lines({"-rw-r--r-- 1 o g 3 Jan 01 2024 Budget.xls", "-rw-r--r-- 1 o g 3 Jan 01 2024 budget.xls"})}});
    LoadTree(*bo, *lib, tree);
    // FTPClass throws on such a listing, but the library only ends it here: just the root shows,
    // the count is 0, the walk throws nothing and no message appears.
    EXPECT_EQ(nodesOf(tree), QStringList{"\\ 1"});
    EXPECT_EQ(bo->getLibSize(*lib), 0);
    EXPECT_NO_THROW(bo->ChangeLockPassword(*lib, "a", "b", walk));
    EXPECT_TRUE(answers.shown().isEmpty());
}

// A folder that the server lists without end: the tree shows what came before it and says why, and the count
// and the walk fail naming the server instead of passing over the documents the folder holds.
TEST_F(LibraryFtpListingTest, ListingWithoutEndFailsTheTreeTheCountAndTheWalk)
{
    // Lowers the listing limit to 64 KiB for this test and restores the default limits in its
    // destructor, so a failed ASSERT below still leaves later tests with the normal limits.
    struct LowLimits
    {
        LowLimits()
        {
            inet::Limits low;
            low.listingBytes = 64 * 1024;
            inet::setLimits(low);
        }
        ~LowLimits() { inet::setLimits({}); }
    } low;
    // "repeat" makes the scripted server send its line without end, so the /lib/Reports listing
    // passes the limit.
    useServer({{"/lib", lines({"drwxr-xr-x 2 o g 0 Jan 01 2024 Reports", "-rw-r--r-- 1 o g 3 Jan 01 2024 A.doc"})},
               {"/lib/Reports", QJsonObject{{"repeat", "-rw-r--r-- 1 o g 3 Jan 01 2024 B.doc"}}}});
    // An error names the listing when its text holds both the server address and the folder.
    const auto namesTheListing = [&](const QString& text) {
        return text.contains(scripted->address()) && text.contains("/lib/Reports");
    };

    LoadTree(*bo, *lib, tree);
    // The tree keeps what came before the endless listing: the root and an empty Reports.
    EXPECT_EQ(nodesOf(tree), (QStringList{"\\ 1", "\\Reports\\ 2"}));
    ASSERT_EQ(answers.texts().size(), 1);
    // The single message starts with resource string 1533 and names the server and the folder.
    EXPECT_TRUE(answers.texts()[0].startsWith(LoadResString(1533)) && namesTheListing(answers.texts()[0]))
        << answers.texts()[0].toStdString();

    // Both the count and the walk must throw win::kErrFtpListing naming the listing, instead of
    // returning a smaller result.
    for (const auto& [what, call] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"count", [&] { bo->getLibSize(*lib); }},
             {"walk", [&] { bo->ChangeLockPassword(*lib, "old", "new", walk); }}}) {
        SCOPED_TRACE(what);
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const win::Error& e) {
            EXPECT_EQ(e.number(), win::kErrFtpListing);
            EXPECT_TRUE(namesTheListing(e.description())) << e.description().toStdString();
        }
    }
    // The walk stepped through no document, and neither call showed a further message.
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(answers.texts().size(), 1);
}

} // namespace

TEST_F(LibraryFtpTest, RecordedLeftoversAreSettledAtTheNextConnection)
{
    make("Kept.doc", "kept");
    // A partial upload sits beside its existing document, Kept.doc.
    make("~$ABCDEFGH-Kept.doc", "a partial upload");
    // The document was deleted and its new content left beside it: that is the document now.
    make("~$IJKLMNOP-Moved.doc", "the only copy");
    FtpLeftovers leftovers(config->GetDataFolder("Dossara Test"));
    // Three uploads are recorded for this server and user: one beside its document, one whose
    // document is gone, and one that is not on the server at all.
    leftovers.add(server->address(), server->user(),
                  {"/lib/~$ABCDEFGH-Kept.doc", "/lib/~$IJKLMNOP-Moved.doc", "/lib/~$QRSTUVWX-Gone.doc"});
    // This record belongs to another server, and settling this one must leave it.
    leftovers.add("elsewhere.example", server->user(), {"/lib/~$ABCDEFGH-Kept.doc"});
    // A local copy left in the temporary folder by an earlier walk.
    writeFile(tempFolder() + "ABCDEFGH-Old.doc", "a killed walk's copy");

    bo->ChangeLockPassword(*lib, "old", "new", walk);

    // Only the two documents remain: the partial copy was removed, and "~$IJKLMNOP-Moved.doc" took
    // the name Moved.doc and was then walked like any document.
    EXPECT_EQ(QDir(server->disk("lib")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"Kept.doc", "Moved.doc"}));
    EXPECT_EQ(onServer("Kept.doc"), "kept|new");
    EXPECT_EQ(onServer("Moved.doc"), "the only copy|new");
    EXPECT_TRUE(leftovers.recorded(server->address(), server->user()).isEmpty());
    EXPECT_EQ(leftovers.recorded("elsewhere.example", server->user()), QStringList{"/lib/~$ABCDEFGH-Kept.doc"});
    EXPECT_TRUE(QDir(tempFolder()).isEmpty());
}

// The record of uploads under way: another connection leaves an upload alone while its process runs; of a
// killed one's, a cut upload is only removed, and a whole one whose document is gone takes its name.
TEST(FtpUploadRecord, UploadsWaitForTheirProcessAndCutOnesNeverBecomeTheDocument)
{
    // A fresh data folder, so the record starts empty.
    QTemporaryDir data;
    FtpLeftovers record(data.path() + "/");
    const QString live = "/lib/~$AAAAAAAA-live.doc", cut = "/lib/~$BBBBBBBB-cut.doc",
                  whole = "/lib/~$CCCCCCCC-whole.doc";
    // An upload of a process killed after it recorded its start (and, maybe, the arrival).
    const auto killed = [&](const QString& path, bool arrived) {
        // The child records the upload and exits at once, so after waitpid returns, the process
        // that started the upload is gone, as if it had been killed mid-upload.
        const pid_t pid = ::fork();
        if (pid == 0) {
            record.started("s", "u", path);
            if (arrived)
                record.arrived("s", "u", path);
            ::_exit(0);
        }
        ::waitpid(pid, nullptr, 0);
    };
    // Recorded by this process, which is still running, so settle must leave it alone.
    record.started("s", "u", live);
    killed(cut, false);
    killed(whole, true);
    QSet<QString> onServer{live, cut, whole};
    QStringList renamed, removed;
    // Models the server as three callbacks on the in-memory set: exists, rename and remove, where
    // every rename and remove succeeds.
    const FtpLeftovers::Server server{[&](const QString& p) { return onServer.contains(p); },
                                      [&](const QString& from, const QString& to) {
                                          renamed << from + " > " + to;
                                          onServer.remove(from);
                                          onServer.insert(to);
                                          return true;
                                      },
                                      [&](const QString& p) {
                                          removed << p;
                                          onServer.remove(p);
                                          return true;
                                      }};
    // Settling for another server touches no recorded upload.
    record.settle(server, "other", "u");
    EXPECT_EQ(removed, QStringList());
    record.settle(server, "s", "u");
    // The cut upload, which never recorded its arrival, is only removed; the whole one takes its
    // name without the "~$CCCCCCCC-" prefix, and the live one stays recorded.
    EXPECT_EQ(removed, QStringList{cut});
    EXPECT_EQ(renamed, QStringList{whole + " > /lib/whole.doc"});
    EXPECT_EQ(record.recorded("s", "u"), QStringList{live});
    // remove drops the record once its upload is done.
    record.remove("s", "u", live);
    EXPECT_EQ(record.recorded("s", "u"), QStringList());
}
