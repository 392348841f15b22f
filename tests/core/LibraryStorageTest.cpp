/*
 * Tests the local library storage behind the library service bo: filling a tree control with
 * folders and documents, counting documents, walking them for a lock-password change, and adding,
 * renaming and deleting entries below the library root. The fixture creates entries under
 * work()/lib with make(), and its onFile step records each walked file in steps, or throws
 * win::Error 1234 for the file whose path ends with failOn. Trees are compared through nodesOf as
 * "key image" strings, where keys start at "\\" and folder keys end with a backslash. Further
 * tests check that keys, names and symbolic links never reach outside the root, and that a library
 * flagged as FTP is served by the storage given to setFtpStorage.
 */
#include "LibraryFixture.h"
#include "TConfigBO.h"
#include "TLibraryBO.h"
#include "TLibraryLocalBO.h"
#include "TestEnv.h"
#include "controls/MessageBox.h"
#include "controls/ProgressBar.h"
#include "controls/TextBox.h"
#include "controls/TreeView.h"
#include "modMessages.h"
#include "win/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// One call of the per-file step: the document's full path and the two passwords it got;
// steppedFiles cuts the root from file.
struct StepCall
{
    QString file;
    QString oldPassword;
    QString newPassword;
};

} // namespace

// One local library "Reports" in work()/lib, every document kind enabled, and a library service whose per-file
// step records its calls (and fails on a chosen file).
class LibraryStorageTest : public LibraryFixture
{
protected:
    LibraryStorageTest()
    {
        // The root folder is made before the library is opened, so a test that adds nothing still
        // sees an existing, empty library.
        QDir().mkpath(root());
        openLibrary([this](TConfigLibVO& l) {
            l.setName("Reports");
            l.setRootFolder(work() + "lib");
        });
        onFile = [this](const QString& f, const QString& o, const QString& n) {
            // The check runs before push_back, so a failing file is never recorded. The isEmpty
            // test matters because every string ends with an empty QString, so without it each
            // file would throw while failOn is unset.
            if (f.endsWith(failOn) && !failOn.isEmpty())
                throw win::Error(1234, "step failed");
            steps.push_back({f, o, n});
        };
    }

    // Ends with "/", so root() + "a/x.doc" is a path and steppedFiles can cut exactly
    // root().size() characters from each recorded path.
    QString root() const { return work() + "lib/"; }
    // Creates a document (or, with a trailing "/", a folder) below the library root.
    void make(const QString& relative, const QByteArray& content = "doc") const
    {
        if (relative.endsWith('/')) {
            QDir().mkpath(root() + relative);
        } else {
            // Parent folders are made first, so nested names such as "a/A1/x.xls" need no separate
            // folder step.
            QDir().mkpath(QFileInfo(root() + relative).path());
            writeFile(root() + relative, content);
        }
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(root() + relative); }
    // Each recorded path relative to the root, in call order; root() + "a/1.doc" becomes
    // "a/1.doc".
    QStringList steppedFiles() const
    {
        QStringList out;
        for (const StepCall& s : steps)
            out << s.file.mid(root().size());
        return out;
    }

    std::vector<StepCall> steps;
    // Suffix of the path on which the step throws; left empty, no step fails.
    QString failOn;
};

TEST_F(LibraryStorageTest, EmptyLibraryShowsItsRootAloneSelected)
{
    // With no entries only the root node "\\" with image 1 is listed; it carries the library's
    // name, is expanded and selected, and the size is 0.
    LoadTree(*bo, *lib, tree);
    EXPECT_EQ(nodesOf(tree), QStringList({"\\ 1"}));
    const controls::TreeNode rootNode = tree.Nodes()("\\");
    EXPECT_EQ(rootNode.Text(), "Reports");
    EXPECT_TRUE(rootNode.Expanded());
    EXPECT_EQ(tree.SelectedItem(), rootNode);
    // The image list holds five pictures even though only image 1 is in use here.
    EXPECT_EQ(tree.Icons().Count(), 5);
    EXPECT_EQ(bo->getLibSize(*lib), 0);
}

TEST_F(LibraryStorageTest, DocumentKindDecidesWhatIsShownCountedAndWalked)
{
    struct Case
    {
        const char* name;
        int image; // 0: no kind
    };
    // The extension is compared without regard to case ("Letter.DOC", "Slides.PPTX") and only the
    // part after the last dot counts ("my.report.docx" is image 4); names without an extension,
    // ending in a dot, or starting with "~$" get 0.
    const Case cases[] = {
        {"Budget.xls", 3},  {"~$Budget.xls", 0}, {"Plan.pdf", 5},       {"Data.dat", 4},
        {"Notes.xml", 3},   {"README", 0},       {"my.report.docx", 4}, {"Letter.DOC", 4},
        {"Slides.PPTX", 5}, {"archive.zip", 0},  {"trailing.", 0},      {"~$Letter.doc", 0},
    };
    QStringList expectedNodes{"\\ 1"};
    QStringList documents;
    for (const Case& c : cases)
        make(c.name);
    // The tree lists names regardless of letter case.
    QStringList sortedNames;
    for (const Case& c : cases)
        sortedNames << c.name;
    // The tree's order puts, for instance, "archive.zip" before "Budget.xls" although 'B' precedes
    // 'a' in code units.
    std::sort(sortedNames.begin(), sortedNames.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    for (const QString& name : sortedNames) {
        const int image = TLibraryLocalBO::LocalDocumentImage(name);
        const auto it = std::find_if(std::begin(cases), std::end(cases), [&](const Case& c) { return name == c.name; });
        EXPECT_EQ(image, it->image) << name.toStdString();
        // Image 0 entries are neither nodes nor documents, so they drop out of the expected tree,
        // the count and the walk alike.
        if (it->image != 0) {
            expectedNodes << QStringLiteral("\\%1 %2").arg(name).arg(it->image);
            documents << name;
        }
    }
    LoadTree(*bo, *lib, tree);
    EXPECT_EQ(nodesOf(tree), expectedNodes);
    EXPECT_EQ(bo->getLibSize(*lib), documents.size());
    // The walk visits the documents in the tree's order, so steppedFiles must equal documents
    // exactly.
    bo->ChangeLockPassword(*lib, "old", "new", walk);
    EXPECT_EQ(steppedFiles(), documents);

    // Disabled kinds leave the tree but are still counted and walked.
    vo->setIsExcelLib(false);
    vo->setIsPowerPointLib(false);
    LoadTree(*bo, *lib, tree);
    QStringList wordOnly{"\\ 1"};
    for (const QString& e : expectedNodes)
        if (e.endsWith(" 4"))
            wordOnly << e;
    EXPECT_EQ(nodesOf(tree), wordOnly);
    EXPECT_EQ(bo->getLibSize(*lib), documents.size());
    // steps is cleared so the second walk is compared on its own.
    steps.clear();
    bo->ChangeLockPassword(*lib, "old", "new", walk);
    EXPECT_EQ(steppedFiles(), documents);
}

// Names regardless of letter case as Qt compares them, code units deciding between names that differ in case
// only; letters beyond ASCII fold as Qt folds them (the Kelvin sign as a "k", a long s as an "s").
TEST_F(LibraryStorageTest, ListingOrderIgnoresLetterCaseBeyondAsciiToo)
{
    // Several pairs differ in case only ("b.doc"/"B.doc", "Ä.doc"/"ä.doc",
    // "Ωmega.doc"/"ωmega.doc"), and one name holds a character outside the Basic Multilingual
    // Plane, stored as two UTF-16 code units.
    const QStringList names{"b.doc",  "B.doc",        "a.doc",      "ab.doc",      "_x.doc",       "Z.doc",
                            "Ä.doc",  "ä.doc",        "\u212A.doc", "k.doc",       "L.doc",        "Ωmega.doc",
                            "ωmega.doc", "\U0001D11E.doc", "résumé.doc", "Resume.doc", "\u017F.doc", "t.doc"};
    for (const QString& name : names)
        make(name);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        // Ties fall to QString's operator<, which compares UTF-16 code units, so "B.doc" (0x42)
        // comes before "b.doc" (0x62).
        return c != 0 ? c < 0 : a < b;
    });
    QStringList expected{"\\ 1"};
    QStringList documents;
    for (const QString& name : sorted) {
        // Every name ends in ".doc", so each node has image 4 and each is walked.
        expected << QStringLiteral("\\%1 4").arg(name);
        documents << name;
    }
    LoadTree(*bo, *lib, tree);
    EXPECT_EQ(nodesOf(tree), expected);
    bo->ChangeLockPassword(*lib, "old", "new", walk);
    EXPECT_EQ(steppedFiles(), documents);
}

// A folder that cannot be listed (here: its path is longer than the system takes) ends the fill there, however
// many folders are listed side by side: what comes before it in the tree's order is shown, nothing after it.
TEST_F(LibraryStorageTest, AFolderThatCannotBeListedEndsTheFillWhereItStands)
{
    for (const char* path : {"a/first.doc", "c/x.doc", "z.doc"})
        make(path);
    // A chain of folders made and removed a step at a time, each step below the one before.
    struct Chain
    {
        // Each level is named with 200 'd' characters; 22 levels add 22 × 201 = 4422 characters
        // (name and separator) to the path of folder a, more than Linux's PATH_MAX of 4096.
        QByteArray part = QByteArray(200, 'd');
        std::vector<int> dirs;
        // Deepest first, each folder is removed through its parent's descriptor with unlinkat,
        // since its full path is too long for path-based calls; dirs[i] is closed once its folder
        // is gone, and dirs[0] (folder a) last.
        ~Chain()
        {
            for (size_t i = dirs.size(); i-- > 1;) {
                ::unlinkat(dirs[i - 1], part.constData(), AT_REMOVEDIR);
                ::close(dirs[i]);
            }
            if (!dirs.empty())
                ::close(dirs[0]);
        }
    } chain;
    // dirs[0] is folder a, opened by its short path; every later level is made and opened relative
    // to the previous descriptor, so no call here needs the long path.
    chain.dirs.push_back(::open(QFile::encodeName(root() + "a").constData(), O_RDONLY | O_DIRECTORY));
    ASSERT_GE(chain.dirs.back(), 0);
    QString key = "\\a\\";
    QStringList deep;
    for (int level = 0; level < 22; ++level) {
        ASSERT_EQ(::mkdirat(chain.dirs.back(), chain.part.constData(), 0755), 0);
        chain.dirs.push_back(::openat(chain.dirs.back(), chain.part.constData(), O_RDONLY | O_DIRECTORY));
        ASSERT_GE(chain.dirs.back(), 0);
        // Keys grow with backslashes: after the first level the key is "\\a\\" followed by the
        // 200-character name and "\\".
        key += QString::fromLatin1(chain.part) + "\\";
        deep << key + " 2";
    }
    LoadTree(*bo, *lib, tree);
    const QStringList nodes = nodesOf(tree);
    // The system's limit decides which level fails, so the test asks only for the first deep
    // folder, fewer than all, and an unbroken prefix. "a/first.doc", "c\\" and "z.doc" all come
    // after a's subfolders in the tree's order and are never shown.
    ASSERT_GE(nodes.size(), 4);
    EXPECT_EQ(nodes.mid(0, 3), QStringList({"\\ 1", "\\a\\ 2", deep[0]}));
    EXPECT_LT(nodes.size(), 2 + deep.size()); // the deepest folders are never reached
    EXPECT_EQ(nodes, QStringList({"\\ 1", "\\a\\ 2"}) + deep.mid(0, nodes.size() - 2));
    // The root stays the selected node although the fill stopped early.
    EXPECT_TRUE(tree.SelectedItem().Key() == "\\");
}

TEST_F(LibraryStorageTest, FoldersFillDepthFirstBeforeTheirDocuments)
{
    // "B/" and "a/A2/" are made as empty folders; A2 still becomes a node.
    for (const char* path : {"z.doc", "B/", "a/A2/", "a/A1/x.xls", "a/b.doc", "a/A.doc", "B/c.ppt"})
        make(path);
    // Inside each folder, subfolders come first, each filled completely before the next, and
    // documents follow; both groups are ordered without regard to case: "a" before "B" before
    // "z.doc", "A.doc" before "b.doc".
    const QStringList expected{"\\ 1",         "\\a\\ 2",      "\\a\\A1\\ 2", "\\a\\A1\\x.xls 3", "\\a\\A2\\ 2",
                               "\\a\\A.doc 4", "\\a\\b.doc 4", "\\B\\ 2",     "\\B\\c.ppt 5",     "\\z.doc 4"};
    LoadTree(*bo, *lib, tree);
    EXPECT_EQ(nodesOf(tree), expected);
    EXPECT_EQ(tree.Nodes()("\\a\\A1\\x.xls").Text(), "x.xls");
    EXPECT_EQ(tree.Nodes()("\\a\\A1\\x.xls").Parent().Key(), "\\a\\A1\\");

    // The walk takes the same order; the log has the newest line on top; the bar advances once a document.
    pb.setMax(bo->getLibSize(*lib) + 1);
    pb.setValue(1);
    edt.setText("");
    bo->ChangeLockPassword(*lib, "684", "secret", walk);
    EXPECT_EQ(steppedFiles(), QStringList({"a/A1/x.xls", "a/A.doc", "a/b.doc", "B/c.ppt", "z.doc"}));
    EXPECT_EQ(steps.front().file, root() + "a/A1/x.xls");
    EXPECT_EQ(steps.front().oldPassword, "684");
    EXPECT_EQ(steps.front().newPassword, "secret");
    // Each path plus "\r\n" goes to the top of the log, so z.doc, walked last, is the first line.
    EXPECT_EQ(edt.Text(), root() + "z.doc\r\n" + root() + "B/c.ppt\r\n" + root() + "a/b.doc\r\n" + root() +
                              "a/A.doc\r\n" + root() + "a/A1/x.xls\r\n");
    EXPECT_EQ(pb.value(), 6);
    EXPECT_EQ(pb.value(), pb.Max());
}

TEST_F(LibraryStorageTest, SelectedKeyIsExpandedAndSelectedWhenItStillExists)
{
    make("a/A1/x.doc");
    make("b/y.doc");
    // SelectedKey is set before LoadTree; the load selects that node and expands it and its
    // ancestors.
    bo->SelectedKey = "\\a\\A1\\";
    LoadTree(*bo, *lib, tree);
    EXPECT_EQ(tree.SelectedItem().Key(), "\\a\\A1\\");
    EXPECT_TRUE(tree.Nodes()("\\a\\A1\\").Expanded());
    EXPECT_TRUE(tree.Nodes()("\\a\\").Expanded()); // opened to show it

    // With folder a removed the key no longer names a node: nothing is selected, the root stays
    // collapsed, and SelectedKey is left for a later load.
    QDir(root() + "a").removeRecursively();
    LoadTree(*bo, *lib, tree);
    EXPECT_EQ(nodesOf(tree), QStringList({"\\ 1", "\\b\\ 2", "\\b\\y.doc 4"}));
    EXPECT_TRUE(tree.SelectedItem().isNothing());
    EXPECT_FALSE(tree.Nodes()("\\").Expanded());
    EXPECT_EQ(bo->SelectedKey, "\\a\\A1\\"); // kept for the next load
}

TEST_F(LibraryStorageTest, SecondLoadKeepsTheImagesAndReloadsTheNodes)
{
    LoadTree(*bo, *lib, tree);
    // Image 1 replaced by another picture: a reload that loaded the images again would bring 101 back.
    tree.Icons().LoadBitmapFromResource(102, 1);
    // cacheKey identifies the pixmap now in slot 1; an unchanged key after the second load shows
    // the images were not loaded again, while the nodes were, since new.doc appears.
    const qint64 replaced = tree.Icons().cacheKey(1);
    make("new.doc");
    LoadTree(*bo, *lib, tree);
    EXPECT_EQ(tree.Icons().cacheKey(1), replaced);
    EXPECT_EQ(nodesOf(tree), QStringList({"\\ 1", "\\new.doc 4"}));
}

TEST_F(LibraryStorageTest, LoadTreeNodeAddsWhatIsBelowOneFolder)
{
    make("a/x.doc");
    LoadTree(*bo, *lib, tree);
    // These entries appear only after LoadTree ran, so they reach the tree through LoadTreeNode
    // alone.
    make("a/sub/z.xls");
    make("a/y.doc");
    // x.doc is taken out of the tree; LoadTreeNode puts it back in the order a full load gives,
    // with sub and its z.xls before the documents.
    tree.Nodes().Remove("\\a\\x.doc");
    LoadTreeNode(*bo, *lib, tree, "\\a\\");
    EXPECT_EQ(nodesOf(tree),
              QStringList({"\\ 1", "\\a\\ 2", "\\a\\sub\\ 2", "\\a\\sub\\z.xls 3", "\\a\\x.doc 4", "\\a\\y.doc 4"}));
    // A key that is no node of the tree, or leaves the library: nothing is added.
    LoadTreeNode(*bo, *lib, tree, "\\b\\");
    LoadTreeNode(*bo, *lib, tree, "\\..\\");
    // Still the six nodes listed above.
    EXPECT_EQ(tree.Nodes().Count(), 6);
}

TEST_F(LibraryStorageTest, MissingRootLeavesTheRootNodeAndCountsNothing)
{
    // The root folder does not exist: the tree shows only its root node and the size is 0, but the
    // walk throws win::Error instead of visiting nothing.
    lib->setRootFolder(work() + "gone");
    LoadTree(*bo, *lib, tree);
    EXPECT_EQ(nodesOf(tree), QStringList({"\\ 1"}));
    EXPECT_EQ(bo->getLibSize(*lib), 0);
    EXPECT_THROW(bo->ChangeLockPassword(*lib, "a", "b", walk), win::Error);

    controls::MessageBoxAnswers answers;
    bo->checkRootExist(*lib);
    // checkRootExist shows message 1534 once, with OK only; with the root folder restored it shows
    // no further box.
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.shown()[0].text, LoadResString(1534));
    EXPECT_EQ(answers.shown()[0].title, "Dossara Test");
    EXPECT_EQ(answers.shown()[0].buttons, controls::MsgButtons::OK);

    lib->setRootFolder(work() + "lib");
    bo->checkRootExist(*lib);
    EXPECT_EQ(answers.shown().size(), 1);
}

TEST_F(LibraryStorageTest, StepErrorEndsTheWalkAndReachesTheCaller)
{
    // a/2.doc is the second file in walk order, so a/1.doc is stepped and b/3.doc never is.
    for (const char* path : {"a/1.doc", "a/2.doc", "b/3.doc"})
        make(path);
    failOn = "a/2.doc";
    pb.setValue(0);
    try {
        bo->ChangeLockPassword(*lib, "old", "new", walk);
        FAIL() << "no error";
    } catch (const win::Error& e) {
        // The step's win::Error reaches the caller with its number, 1234.
        EXPECT_EQ(e.number(), 1234);
    }
    EXPECT_EQ(steppedFiles(), QStringList({"a/1.doc"}));
    // The bar moved from 0 to 1: it advanced for a/1.doc only, not for the file whose step threw.
    EXPECT_EQ(pb.value(), 1);
    EXPECT_TRUE(edt.Text().startsWith(root() + "a/2.doc\r\n")); // logged before its step ran
}

TEST_F(LibraryStorageTest, FolderAndDocumentOperations)
{
    make("a/x.doc", "x");
    make("a/y.doc", "y");
    make("a/deep/er/z.doc");
    make("b/");
    make("empty/");

    // AddFolder fails for a name already present and for a parent key with no folder.
    EXPECT_TRUE(bo->AddFolder(*lib, "\\", "new"));
    EXPECT_TRUE(bo->AddFolder(*lib, "\\a\\", "inner"));
    EXPECT_FALSE(bo->AddFolder(*lib, "\\", "new"));
    EXPECT_FALSE(bo->AddFolder(*lib, "\\missing\\", "inner"));
    EXPECT_TRUE(QFileInfo(root() + "new").isDir());
    EXPECT_TRUE(QFileInfo(root() + "a/inner").isDir());

    // Renaming onto an existing name changes nothing, for an empty target folder too.
    EXPECT_FALSE(bo->ModifyFolder(*lib, "\\", "b", "empty"));
    EXPECT_FALSE(bo->ModifyFolder(*lib, "\\", "a", "b"));
    EXPECT_FALSE(bo->ModifyFile(*lib, "\\a\\", "x.doc", "y.doc"));
    // A source that does not exist also returns false.
    EXPECT_FALSE(bo->ModifyFile(*lib, "\\a\\", "gone.doc", "v.doc"));
    EXPECT_TRUE(exists("a/x.doc") && exists("b") && exists("empty"));
    // The contents show that no file was overwritten.
    EXPECT_EQ(readFile(root() + "a/x.doc"), "x");
    EXPECT_EQ(readFile(root() + "a/y.doc"), "y");

    // A rename keeps the contents: w.doc reads "x".
    EXPECT_TRUE(bo->ModifyFile(*lib, "\\a\\", "x.doc", "w.doc"));
    EXPECT_TRUE(bo->ModifyFolder(*lib, "\\", "b", "c"));
    EXPECT_EQ(readFile(root() + "a/w.doc"), "x");
    EXPECT_TRUE(exists("c") && !exists("b") && !exists("a/x.doc"));

    // A folder that holds only what the tree shows goes with everything in it.
    EXPECT_TRUE(bo->DeleteFolder(*lib, "\\", "a"));
    // a held y.doc, w.doc, inner and deep/er/z.doc, all removed with it.
    EXPECT_FALSE(exists("a"));
    // A second delete finds nothing and returns false.
    EXPECT_FALSE(bo->DeleteFolder(*lib, "\\", "a"));

    // A read-only document is not deleted, neither alone nor inside a folder being deleted.
    make("ro.doc");
    make("keep/ro.doc");
    make("keep/rw.doc");
    // Only read bits remain, so the owner may not write the file.
    QFile::setPermissions(root() + "ro.doc", QFile::ReadOwner | QFile::ReadGroup);
    QFile::setPermissions(root() + "keep/ro.doc", QFile::ReadOwner | QFile::ReadGroup);
    EXPECT_FALSE(bo->DeleteFile(*lib, "\\", "ro.doc"));
    // keep holds one read-only document, so the whole folder stays, rw.doc included: nothing in it
    // is removed.
    EXPECT_FALSE(bo->DeleteFolder(*lib, "\\", "keep"));
    EXPECT_TRUE(exists("ro.doc"));
    EXPECT_TRUE(exists("keep/ro.doc") && exists("keep/rw.doc"));

    make("rw.doc");
    EXPECT_TRUE(bo->DeleteFile(*lib, "\\", "rw.doc"));
    EXPECT_FALSE(exists("rw.doc"));
    EXPECT_FALSE(bo->DeleteFile(*lib, "\\", "rw.doc"));
    // The wrong kind of entry is left alone.
    EXPECT_FALSE(bo->DeleteFile(*lib, "\\", "c"));
    EXPECT_FALSE(bo->DeleteFolder(*lib, "\\", "ro.doc"));
    EXPECT_TRUE(exists("c") && exists("ro.doc"));
}

TEST_F(LibraryStorageTest, FolderWithWhatTheTreeDoesNotShowIsKeptWhole)
{
    // With PowerPoint disabled and saved, "Plan.ppt" is one of the entries the tree does not show,
    // like ".keep", "notes.txt", "README" and "~$Budget.xls".
    vo->setIsPowerPointLib(false);
    config->saveConfigVO(vo);
    const char* unseen[] = {"deep/er/.keep", "deep/notes.txt", "deep/README", "deep/Plan.ppt", "deep/~$Budget.xls"};
    for (const char* file : unseen) {
        // f is made again in each round because the round before deleted it.
        make("f/shown.doc");
        make(QString("f/") + file);
        // One unseen file, even two levels down, keeps the whole folder, shown.doc included.
        EXPECT_FALSE(bo->DeleteFolder(*lib, "\\", "f")) << file;
        EXPECT_TRUE(exists("f/shown.doc") && exists(QString("f/") + file)) << file;
        QFile::remove(root() + "f/" + file);
        EXPECT_TRUE(bo->DeleteFolder(*lib, "\\", "f")) << file; // emptied of what was unseen, it goes
        EXPECT_FALSE(exists("f")) << file;
    }
    make("g/x.doc");
    // A symbolic link keeps the folder too, even one pointing at a shown document beside it.
    QFile::link(root() + "g/x.doc", root() + "g/link.doc");
    EXPECT_FALSE(bo->DeleteFolder(*lib, "\\", "g"));
    EXPECT_TRUE(exists("g/x.doc"));
}

// What kept a folder is told by its path from the folder and why: each folder's files by name, then its
// subfolders; five at most, and whether there is more.
TEST_F(LibraryStorageTest, KeptFolderTellsWhatKeptIt)
{
    using Reason = TFolderKept::Reason;
    vo->setIsPowerPointLib(false);
    config->saveConfigVO(vo);
    for (const char* file : {"f/shown.doc", "f/a/notes.txt", "f/b.ppt", "f/ro.doc", "f/z/ok.doc"})
        make(file);
    // The read-only document, the link and the pipe all have shown names but are kept for other
    // reasons.
    QFile::setPermissions(root() + "f/ro.doc", QFile::ReadOwner);
    QFile::link(root() + "f/shown.doc", root() + "f/link.doc");
    // A named pipe with a document's name is reported as NotAFile.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root() + "f/pipe.doc").constData(), 0600), 0);

    TFolderKept kept;
    EXPECT_FALSE(bo->DeleteFolder(*lib, "\\", "f", &kept));
    // f's own entries come first by name, then those of subfolder a with a backslash path; z holds
    // only ok.doc, so it adds nothing, and shown.doc is no reason.
    const std::vector<std::pair<QString, Reason>> expected = {{"b.ppt", Reason::NotShown},
                                                              {"link.doc", Reason::Link},
                                                              {"pipe.doc", Reason::NotAFile},
                                                              {"ro.doc", Reason::ReadOnly},
                                                              {"a\\notes.txt", Reason::NotShown}};
    std::vector<std::pair<QString, Reason>> told;
    for (const TFolderKept::Item& item : kept.items)
        told.emplace_back(item.path, item.reason);
    EXPECT_EQ(told, expected);
    EXPECT_FALSE(kept.more);
    EXPECT_TRUE(exists("f/shown.doc") && exists("f/z/ok.doc"));

    // A sixth reason: the items stop at five and more is set.
    make("f/z/notes.txt");
    TFolderKept full;
    EXPECT_FALSE(bo->DeleteFolder(*lib, "\\", "f", &full));
    EXPECT_EQ(full.items.size(), 5u);
    EXPECT_TRUE(full.more);

    // A folder that went, or one that is not there, tells nothing.
    for (const char* name : {"f", "gone"}) {
        QDir(root() + "f").removeRecursively();
        make("f/shown.doc");
        TFolderKept none;
        // "f" holds only a shown document and goes, returning true; "gone" does not exist and
        // returns false. Neither fills the record.
        EXPECT_EQ(bo->DeleteFolder(*lib, "\\", name, &none), QLatin1String(name) == "f");
        EXPECT_TRUE(none.items.empty() && !none.more) << name;
    }
}

TEST(LibraryLocalPath, KeysBecomePathsBelowTheRootOnly)
{
    // A key starts with a backslash and its backslashes become slashes below the root; ".." inside
    // a name, as in "..a" or "b..", is kept as text.
    const std::pair<const char*, const char*> good[] = {
        {"\\", "/r/lib/"},
        {"\\A\\", "/r/lib/A/"},
        {"\\A\\b c\\Budget.xls", "/r/lib/A/b c/Budget.xls"},
        {"\\~$x.doc", "/r/lib/~$x.doc"},
        {"\\..a\\b..", "/r/lib/..a/b.."},
    };
    for (const auto& [key, path] : good) {
        EXPECT_EQ(TLibraryLocalBO::LocalPath("/r/lib", key), path) << key;
        // A root with or without a trailing slash gives the same path.
        EXPECT_EQ(TLibraryLocalBO::LocalPath("/r/lib/", key), path) << key;
    }
    // Root "/" gives "/A/", without a doubled slash.
    EXPECT_EQ(TLibraryLocalBO::LocalPath("/", "\\A\\"), "/A/");

    // Each throws win::Error: an empty key, one without the leading backslash, one with a forward
    // slash, a "." or ".." part, or an empty part such as "\\A\\\\b.doc" or "\\\\"; an empty root
    // throws as well.
    const char* bad[] = {"",      "A\\",          "/etc/passwd", "\\..\\", "\\A\\..\\..\\x.doc",
                         "\\.\\", "\\A\\\\b.doc", "\\a/../../b", "\\\\"};
    for (const char* key : bad)
        EXPECT_THROW(TLibraryLocalBO::LocalPath("/r/lib", key), win::Error) << key;
    EXPECT_THROW(TLibraryLocalBO::LocalPath("", "\\a.doc"), win::Error);
}

TEST_F(LibraryStorageTest, NamesThatWouldLeaveTheLibraryTouchNothing)
{
    // A folder and a document beside the library root, which the calls below aim at.
    const QString outside = work() + "outside/";
    QDir().mkpath(outside + "victim");
    writeFile(outside + "victim.doc", "v");
    writeFile(outside + "victim/v.doc", "v");
    make("a/x.doc");
    // A folder name that holds a backslash and a ".." part.
    const QString up = "..\\outside";

    // Return values are not checked; only what is on disk afterwards counts.
    bo->AddFolder(*lib, "\\", "../outside/made");
    bo->AddFolder(*lib, "\\..\\outside\\", "made");
    bo->DeleteFolder(*lib, "\\..\\outside\\", "victim");
    bo->DeleteFolder(*lib, "\\", "../outside/victim");
    bo->DeleteFile(*lib, "\\", "../outside/victim.doc");
    bo->DeleteFile(*lib, "\\..\\outside\\", "victim.doc");
    bo->ModifyFile(*lib, "\\a\\", "x.doc", "../../outside/moved.doc");
    bo->ModifyFolder(*lib, "\\", "a", "..");
    bo->ModifyFolder(*lib, "\\", up, "gone");
    bo->DeleteFolder(*lib, "\\", "..");
    bo->DeleteFolder(*lib, "\\", "");

    // Nothing was made, moved or removed outside, and a/x.doc is still in place although two
    // renames named it.
    EXPECT_FALSE(QFileInfo::exists(outside + "made"));
    EXPECT_TRUE(QFileInfo::exists(outside + "victim/v.doc"));
    EXPECT_TRUE(QFileInfo::exists(outside + "victim.doc"));
    EXPECT_FALSE(QFileInfo::exists(outside + "moved.doc"));
    EXPECT_TRUE(exists("a/x.doc"));
}

TEST_F(LibraryStorageTest, LinksLeadNowhereOutside)
{
    const QString outside = work() + "outside/";
    QDir().mkpath(outside + "sub");
    writeFile(outside + "sub/o.doc", "o");
    make("a/x.doc");
    // Three symbolic links: a folder outside, a document outside, and a folder pointing back to
    // the root.
    ASSERT_TRUE(QFile::link(outside + "sub", root() + "linked"));
    ASSERT_TRUE(QFile::link(outside + "sub/o.doc", root() + "a/o.doc"));
    ASSERT_TRUE(QFile::link(root(), root() + "a/loop")); // a cycle back to the root

    LoadTree(*bo, *lib, tree);
    // Links are left out of the tree, the count and the walk, so the loop back to the root adds
    // nothing.
    EXPECT_EQ(nodesOf(tree), QStringList({"\\ 1", "\\a\\ 2", "\\a\\x.doc 4"}));
    EXPECT_EQ(bo->getLibSize(*lib), 1);
    bo->ChangeLockPassword(*lib, "", "n", walk);
    EXPECT_EQ(steppedFiles(), QStringList({"a/x.doc"}));

    bo->DeleteFolder(*lib, "\\", "linked");
    bo->DeleteFile(*lib, "\\linked\\", "o.doc");
    bo->AddFolder(*lib, "\\linked\\", "made");
    bo->DeleteFile(*lib, "\\a\\", "o.doc"); // removes the link, not the document it names
    // The outside document stays and no folder was made through the link.
    EXPECT_TRUE(QFileInfo::exists(outside + "sub/o.doc"));
    EXPECT_FALSE(QFileInfo::exists(outside + "sub/made"));
    // The link at a/o.doc is gone, while its target is kept.
    EXPECT_FALSE(QFileInfo(root() + "a/o.doc").isSymLink());
}

// The facade sends each call to the storage of the library it is given.
class RecordingStorage : public TLibraryStorage
{
public:
    // m_calls refers to a list owned by the test; each override appends its name and arguments,
    // and returns true where it returns a bool, 7 from getLibSize.
    explicit RecordingStorage(QStringList& calls) : m_calls(calls) {}
    void checkRootExist(const TConfigLibVO&) override { m_calls << "checkRootExist"; }
    bool AddFolder(const TConfigLibVO&, const QString& p, const QString& n) override
    {
        return record("AddFolder " + p + n);
    }
    bool ModifyFolder(const TConfigLibVO&, const QString& p, const QString& o, const QString& n) override
    {
        return record("ModifyFolder " + p + o + ">" + n);
    }
    bool DeleteFolder(const TConfigLibVO&, const QString& p, const QString& n, TFolderKept*) override
    {
        return record("DeleteFolder " + p + n);
    }
    bool ModifyFile(const TConfigLibVO&, const QString& p, const QString& o, const QString& n) override
    {
        return record("ModifyFile " + p + o + ">" + n);
    }
    bool DeleteFile(const TConfigLibVO&, const QString& p, const QString& n) override
    {
        return record("DeleteFile " + p + n);
    }
    bool FileExists(const TConfigLibVO&, const QString& p, const QString& n) override
    {
        m_calls << "FileExists " + p + n;
        return true;
    }
    void ChangeLockPassword(const TConfigLibVO&, const QString& o, const QString& n, TLibraryWalkObserver&) override
    {
        m_calls << "ChangeLockPassword " + o + ">" + n;
    }
    qint32 getLibSize(const TConfigLibVO&) override
    {
        m_calls << "getLibSize";
        return 7;
    }
    void LoadRootNode(const TConfigLibVO&, TLibraryTreeSink& tree, const QString& rootkey) override
    {
        m_calls << "LoadRootNode " + rootkey;
        // One document node "remote.doc" with image 4 under the given key, so a load through this
        // storage is visible in the tree.
        tree.addNodes({{rootkey, "remote.doc", 4}});
    }

private:
    bool record(const QString& call)
    {
        m_calls << call;
        return true;
    }
    QStringList& m_calls;
};

TEST_F(LibraryStorageTest, EachCallGoesToTheStorageOfTheLibraryItNames)
{
    // An FTP-flagged library is appended to the configuration and saved, and its calls go to the
    // RecordingStorage handed to setFtpStorage.
    auto ftpLib = std::make_shared<TConfigLibVO>();
    ftpLib->setName("Remote");
    ftpLib->setIsFtp(true);
    vo->libList().append(ftpLib);
    config->saveConfigVO(vo);
    QStringList calls;
    bo->setFtpStorage(std::make_unique<RecordingStorage>(calls));
    make("local.doc");

    // The configuration's current library stays the local one throughout.
    ASSERT_EQ(config->libIndex(), 1);
    // Both LoadTree and LoadTreeNode reach LoadRootNode with the key "\\".
    LoadTree(*bo, *ftpLib, tree);
    bo->AddFolder(*ftpLib, "\\", "f");
    bo->ModifyFolder(*ftpLib, "\\", "f", "g");
    bo->DeleteFolder(*ftpLib, "\\", "g");
    bo->ModifyFile(*ftpLib, "\\", "a.doc", "b.doc");
    bo->DeleteFile(*ftpLib, "\\", "b.doc");
    LoadTreeNode(*bo, *ftpLib, tree, "\\");
    bo->checkRootExist(*ftpLib);
    EXPECT_EQ(bo->getLibSize(*ftpLib), 7);
    bo->ChangeLockPassword(*ftpLib, "o", "n", walk);
    EXPECT_EQ(calls, QStringList({"LoadRootNode \\", "AddFolder \\f", "ModifyFolder \\f>g", "DeleteFolder \\g",
                                  "ModifyFile \\a.doc>b.doc", "DeleteFile \\b.doc", "LoadRootNode \\", "checkRootExist",
                                  "getLibSize", "ChangeLockPassword o>n"}));
    // The root's caption comes from the library's name, not from the storage.
    EXPECT_EQ(tree.Nodes()("\\").Text(), "Remote");
    // No call on the FTP library touched the local folder.
    EXPECT_FALSE(exists("f"));

    calls.clear();
    // The current library becomes the FTP one, yet calls for the local library still go to local
    // storage: the library passed decides.
    config->getConfigVO()->setLibIndex(2);
    LoadTree(*bo, *lib, tree);
    bo->AddFolder(*lib, "\\", "f");
    EXPECT_EQ(bo->getLibSize(*lib), 1);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(nodesOf(tree), QStringList({"\\ 1", "\\local.doc 4"}));
    EXPECT_TRUE(exists("f"));
}

TEST_F(LibraryStorageTest, FolderOperationsRemoveWhatKilledSavesLeft)
{
    const qint64 gone = testsupport::goneProcessId();
    auto temporary = [](const char* document, qint64 pid) {
        return QStringLiteral("~$%1.sf%2-AbCdEf").arg(QLatin1String(document)).arg(pid);
    };
    make("f/shown.doc");
    make("f/deep/" + temporary("other.doc", gone));
    make("top.doc");
    make(temporary("top.doc", gone));
    // getppid names a running process, so this file's writer counts as alive.
    make(temporary("live.doc", ::getppid())); // its writer still runs

    // Renaming top.doc removes the dead writer's temporary in the same folder and leaves the live
    // one.
    EXPECT_TRUE(bo->ModifyFile(*lib, "\\", "top.doc", "renamed.doc"));
    EXPECT_FALSE(exists(temporary("top.doc", gone)));
    EXPECT_TRUE(exists(temporary("live.doc", ::getppid())));
    // Nothing the tree does not show is left in the folder once the dead writer's file is gone: it goes whole.
    EXPECT_TRUE(bo->DeleteFolder(*lib, "\\", "f"));
    EXPECT_FALSE(exists("f"));
}
