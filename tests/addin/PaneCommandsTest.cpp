// The pane's folder and document commands over each kind of library: a local folder, a local encrypted library
// and a real FTP server. Each case checks what is on the disk or the server afterwards, then the tree.
#include "CGlobal.h"
#include "CLibraryPane.h"
#include "FormDriver.h"
#include "FtpServer.h"
#include "Install.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "TCryptVO.h"
#include "TLibraryBO.h"
#include "TLockBO.h"
#include "TestEnv.h"
#include "controls/Edit.h"
#include "controls/MessageBox.h"
#include "controls/PushButton.h"
#include "controls/TreeView.h"
#include "modMessages.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::FormDriver;

namespace {

const QString kBin = QStringLiteral(DOSSARA_BIN_DIR);
const QString kLock = QStringLiteral("P4ss");

// Encrypted counts as a local disk when run() selects cases through onLocal.
enum class Storage
{
    Local,
    Encrypted,
    Ftp,
};

// run() maps each command to the pane method with the matching Do name.
enum class Command
{
    Refresh,
    AddFolder,
    ModifyFolder,
    DeleteFolder,
    Modify,
    Delete,
};

// Cases list fields in order and may stop after messages. The defaults run the case on both
// storages and check no selection, no kept files and no reason. yes is used only by the two delete
// commands.
struct Case
{
    const char* what;
    QStringList files;      // made before the tree loads: "a/b.doc" a document, "a/" a folder
    QStringList late;       // made after the tree loaded; "-x" removed then
    QString select;         // key of the node the command works on; "" none selected
    QString retext;         // a text the selected node shows instead of its name ("" keeps it)
    Command command;
    QString typed;          // what the name prompt gets; "" no prompt may show, "<cancel>" cancels it
    bool yes;               // the answer to "delete?"
    QStringList disk;       // afterwards: "x=y" x holds what y held, "d/" a folder, "!x" nothing there
    QStringList nodes;      // afterwards: keys in the tree, "!key" not
    QList<int> messages;    // boxes shown, in order
    bool onFtp = true;      // the case holds on FTP
    bool onLocal = true;    // ... and on a local disk
    QString selectedAfter = {}; // the node a whole-tree load selects afterwards ("" not checked)
    QStringList kept = {};      // what the last box names as what kept a folder, in order
    QString reason = {};        // what the last box gives, after its message, as the reason of a failure
};

// One library of each storage, the add-in's module state over it and a pane with a real tree.
class PaneCommandsTest : public testsupport::IsolatedTest, public ::testing::WithParamInterface<Storage>
{
protected:
    PaneCommandsTest()
    {
        const QString program = testsupport::linkedProgramFolder(kBin, work() + "program");
        auto lib = std::make_shared<TConfigLibVO>();
        lib->setName("Lib");
        // For FTP the library root is /lib on the test server. m_root points at the folder behind
        // it, so the test makes and checks files directly on disk.
        if (GetParam() == Storage::Ftp) {
            server = std::make_unique<testsupport::FtpServer>();
            lib->setIsFtp(true);
            lib->setFtpServer(server->address());
            lib->setFtpUser(server->user());
            lib->setFtpPassword(server->password());
            lib->setRootFolder("/lib");
            m_root = server->disk("lib") + '/';
        } else {
            m_root = work() + "lib/";
            lib->setRootFolder(m_root);
            lib->setIsEncrypted(GetParam() == Storage::Encrypted);
            lib->setOpenPassword(GetParam() == Storage::Encrypted ? kLock : QString());
        }
        TConfigBO config({[program] { return program; }, {}});
        auto vo = config.getConfigVO()->clone();
        // Enables the library for Word, Excel and PowerPoint and makes this single library current
        // at index 1.
        vo->setIsWordLib(true);
        vo->setIsExcelLib(true);
        vo->setIsPowerPointLib(true);
        vo->setLibList({lib});
        vo->setLibIndex(1);
        config.saveConfigVO(vo);

        global = std::make_shared<CGlobal>(program);
        global->InitBusinessObjects();
        // The pane of an encrypted library is there once its lock was passed.
        EXPECT_FALSE(global->gLockBO->IsLockPassword(1, lib->openPassword()));
        pane = std::make_unique<CLibraryPane>(global);
        pane->tree = &tree;
    }

    // What the library holds for `relative`: a plain document's text, or that text encrypted as the library
    // stores its documents.
    QByteArray contentOf(const QString& relative)
    {
        const QByteArray text = "content of " + relative.toUtf8();
        if (GetParam() != Storage::Encrypted)
            return text;
        if (!m_encrypted.contains(relative)) {
            TCryptVO trailer;
            trailer.islibrary = true;
            trailer.password = "DOCPASSWORDX";
            trailer.openPassword = trailer.decryptPassword = kLock;
            testsupport::writeFile(work() + "plain.bin", text);
            TCryptBO().EncryptFile(work() + "plain.bin", work() + "crypt.bin", trailer);
            m_encrypted[relative] = testsupport::readFile(work() + "crypt.bin");
        }
        return m_encrypted[relative];
    }

    // A path ending in '/' makes a folder. Any other path gets its parent folders and then the
    // content contentOf gives for it.
    void make(const QString& relative)
    {
        if (relative.endsWith('/')) {
            QDir().mkpath(m_root + relative);
        } else {
            QDir().mkpath(QFileInfo(m_root + relative).path());
            testsupport::writeFile(m_root + relative, contentOf(relative));
        }
    }

    // Runs one case on a fresh library; failures name the case.
    void run(const Case& c)
    {
        // The library is wiped and rebuilt, then loaded into the tree with nothing selected. The
        // late changes that follow are ones the tree does not know about.
        SCOPED_TRACE(c.what);
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root);
        for (const QString& f : c.files)
            make(f);
        tree.Nodes().Clear();
        pane->DoFolderRefresh(); // nothing selected: the whole tree
        for (const QString& f : c.late) {
            if (f.startsWith('-'))
                QFileInfo(m_root + f.mid(1)).isDir() ? QDir(m_root + f.mid(1)).removeRecursively()
                                                     : QFile::remove(m_root + f.mid(1));
            else
                make(f);
        }
        if (c.select.isEmpty()) {
            // With no key given, the node the whole-tree load selected is deselected, so the
            // command runs with nothing selected.
            tree.SelectedItem().setSelected(false);
        } else {
            ASSERT_TRUE(tree.Nodes().Exists(c.select)) << c.select.toStdString();
            controls::TreeNode node = tree.Nodes().Item(c.select);
            node.setSelected(true);
            pane->SetCurNode(c.select); // as the pane does on a click
            // The shown text changes only after the pane was told the key, so a command that goes
            // by the node's text would act on another file.
            if (!c.retext.isEmpty())
                node.setText(c.retext);
        }

        FormDriver driver;
        // No prompt step is registered when typed is empty, so any name prompt that shows is
        // counted by shown() and fails the check below it.
        if (!c.typed.isEmpty())
            driver.on("frmName", [typed = c.typed](controls::Form& form) {
                if (typed == "<cancel>") {
                    form.findChild<controls::PushButton*>("btnCancel")->click();
                    return;
                }
                form.findChild<controls::Edit*>("edtName")->setText(typed);
                form.findChild<controls::PushButton*>("btnOK")->click();
            });
        controls::MessageBoxAnswers boxes;
        // One answer is queued only for delete commands; others queue none.
        if (c.command == Command::DeleteFolder || c.command == Command::Delete)
            boxes.answer(c.yes ? controls::MsgResult::Yes : controls::MsgResult::No);
        switch (c.command) {
        case Command::Refresh:
            pane->DoFolderRefresh();
            break;
        case Command::AddFolder:
            pane->DoAddFolder();
            break;
        case Command::ModifyFolder:
            pane->DoModifyFolder();
            break;
        case Command::DeleteFolder:
            pane->DoDeleteFolder();
            break;
        case Command::Modify:
            pane->DoModify();
            break;
        case Command::Delete:
            pane->DoDelete();
            break;
        }
        // Every registered prompt step must have been used, so an expected prompt that never
        // showed fails here.
        EXPECT_EQ(driver.unusedSteps(), 0);
        EXPECT_EQ(driver.shown().size(), c.typed.isEmpty() ? 0 : 1);

        // "x=y" compares x with the content made for y. For example, "New/a.doc=Old/a.doc"
        // requires the renamed file to hold the bytes made for the old path, which for an
        // encrypted library are the cached encrypted bytes.
        for (const QString& d : c.disk) {
            if (d.startsWith('!'))
                EXPECT_FALSE(QFileInfo::exists(m_root + d.mid(1))) << d.toStdString();
            else if (d.endsWith('/'))
                EXPECT_TRUE(QFileInfo(m_root + d).isDir()) << d.toStdString();
            else
                EXPECT_EQ(testsupport::readFile(m_root + d.section('=', 0, 0)), contentOf(d.section('=', 1)))
                    << d.toStdString();
        }
        for (const QString& n : c.nodes) {
            if (n.startsWith('!'))
                EXPECT_FALSE(tree.Nodes().Exists(n.mid(1))) << n.toStdString();
            else
                EXPECT_TRUE(tree.Nodes().Exists(n)) << n.toStdString();
        }
        if (!c.selectedAfter.isEmpty()) {
            EXPECT_EQ(global->gLibraryBO->SelectedKey, c.selectedAfter);
        }
        QList<QString> expected;
        for (int m : c.messages)
            expected << LoadResString(m);
        // The kept paths are added to the last expected message after a blank line, each on its
        // own line indented by four spaces. For example, In\~$a.doc is listed by its path below
        // the folder.
        if (!c.kept.isEmpty())
            expected.last() += "\r\n\r\nThe folder holds files that the library does not show or may not delete, so "
                               "it was kept with everything in it:\r\n    " +
                               c.kept.join("\r\n    ");
        QList<QString> texts = boxes.texts();
        if (!c.reason.isEmpty() && !texts.isEmpty()) {
            // The last box is split at its first blank line: the part after it must contain the
            // reason, and the part before it must equal the resource message.
            const qsizetype cut = texts.last().indexOf("\r\n\r\n");
            EXPECT_TRUE(cut >= 0 && texts.last().mid(cut + 4).contains(c.reason)) << texts.last().toStdString();
            texts.last().truncate(cut);
        }
        EXPECT_EQ(texts, expected);
    }

    // Made only for FTP libraries.
    std::unique_ptr<testsupport::FtpServer> server;
    std::shared_ptr<CGlobal> global;
    std::unique_ptr<CLibraryPane> pane;
    controls::TreeView tree;

    // Always ends with '/', so relative paths are appended directly.
    QString m_root;

private:
    // Encrypted content per relative path, kept by contentOf for the whole test.
    QMap<QString, QByteArray> m_encrypted;
};

TEST_P(PaneCommandsTest, FolderAndDocumentCommandsChangeOnlyWhatTheStorageChanged)
{
    const QList<Case> cases = {
        {"add a folder", {"A.doc"}, {}, "\\", "", Command::AddFolder, "Reports", false,
         {"Reports/", "A.doc=A.doc"}, {"\\Reports\\", "\\A.doc"}, {}},
        {"add a folder whose name another user took meanwhile: its listing shows, the message says so", {},
         {"Reports/x.doc"}, "\\", "", Command::AddFolder, "Reports", false, {"Reports/x.doc=Reports/x.doc"},
         {"\\Reports\\", "\\Reports\\x.doc"}, {2501}, true, true, {}, {},
         "A folder or document named \"Reports\" is there already."},
        {"add a folder below a folder that is gone: no node, and why", {"Gone/"}, {"-Gone/"}, "\\Gone\\", "",
         Command::AddFolder, "Sub", false, {}, {"!\\Gone\\Sub\\"}, {2501}, false, true, {}, {},
         "The folder it is in is not there any more."},
        {"add a folder below a folder gone from the server: no node, and why", {"Gone/"}, {"-Gone/"}, "\\Gone\\",
         "", Command::AddFolder, "Sub", false, {}, {"!\\Gone\\Sub\\"}, {2501}, true, false, {}, {},
         "did not do it, or could not be reached."},
        {"add a folder to a library whose root folder is not there (yet)", {}, {"-"}, "\\", "", Command::AddFolder,
         "New", false, {"!New"}, {"!\\New\\"}, {2501}, false, true, {}, {}, "The root folder is not exist!"},
        {"rename a folder: its children carry the new key", {"Old/a.doc", "Old/In/b.xls"}, {}, "\\Old\\", "",
         Command::ModifyFolder, "New", false, {"New/a.doc=Old/a.doc", "New/In/b.xls=Old/In/b.xls", "!Old"},
         {"\\New\\", "\\New\\a.doc", "\\New\\In\\b.xls", "!\\Old\\", "!\\Old\\a.doc"},
         {}, true, true, "\\New\\"},
        {"rename a folder onto a taken name", {"Old/a.doc", "Taken/"}, {}, "\\Old\\", "", Command::ModifyFolder,
         "Taken", false, {"Old/a.doc=Old/a.doc", "Taken/", "!Taken/a.doc"}, {"\\Old\\", "\\Old\\a.doc", "\\Taken\\"},
         {2501}, true, true, {}, {}, "A folder or document named \"Taken\" is there already."},
        {"delete an empty folder", {"Empty/", "A.doc"}, {}, "\\Empty\\", "", Command::DeleteFolder, "", true,
         {"!Empty", "A.doc=A.doc"}, {"!\\Empty\\", "\\A.doc"}, {2502}},
        {"delete a folder answered No", {"Empty/"}, {}, "\\Empty\\", "", Command::DeleteFolder, "", false,
         {"Empty/"}, {"\\Empty\\"}, {2502}},
        {"delete a folder of shown documents", {"F/a.doc", "F/G/b.ppt"}, {}, "\\F\\", "", Command::DeleteFolder, "",
         true, {"!F"}, {"!\\F\\", "!\\F\\a.doc"}, {2502}, false},
        {"delete a folder of shown documents: the server keeps it", {"F/a.doc"}, {}, "\\F\\", "",
         Command::DeleteFolder, "", true, {"F/a.doc=F/a.doc"}, {"\\F\\", "\\F\\a.doc"}, {2502, 2503}, true, false},
        {"delete a folder holding what the tree does not show: the box names it",
         {"F/.keep", "F/notes.txt", "F/a.doc", "F/In/~$a.doc"}, {}, "\\F\\", "", Command::DeleteFolder, "", true,
         {"F/.keep=F/.keep", "F/notes.txt=F/notes.txt", "F/a.doc=F/a.doc", "F/In/~$a.doc=F/In/~$a.doc"},
         {"\\F\\", "\\F\\a.doc"}, {2502, 2503}, true, true, "", {".keep", "notes.txt", "In\\~$a.doc"}},
        {"delete a folder whose document came meanwhile: kept, and now shown", {"F/"}, {"F/hidden/new.doc"}, "\\F\\",
         "", Command::DeleteFolder, "", true, {"F/hidden/new.doc=F/hidden/new.doc"},
         {"\\F\\", "\\F\\hidden\\new.doc"}, {2502, 2503}},
        {"rename a document onto a free name", {"A.doc", "C.doc"}, {}, "\\A.doc", "", Command::Modify, "B", false,
         {"B.doc=A.doc", "!A.doc", "C.doc=C.doc"}, {"\\B.doc", "!\\A.doc"}, {}, true, true, "\\B.doc"},
        {"rename a document onto a taken name", {"A.doc", "B.doc"}, {}, "\\A.doc", "", Command::Modify, "B.doc",
         false, {"A.doc=A.doc", "B.doc=B.doc"}, {"\\A.doc", "\\B.doc"}, {2501}, true, true, "\\A.doc", {},
         "A folder or document named \"B.doc\" is there already."},
        {"rename onto a name the tree does not show", {"A.doc"}, {"B.doc"}, "\\A.doc", "", Command::Modify, "B.doc",
         false, {"A.doc=A.doc", "B.doc=B.doc"}, {"\\A.doc", "!\\B.doc"}, {2501}, false, true, {}, {},
         "Something named \"B.doc\" is there already."},
        {"rename onto a name the tree does not show, on a server", {"A.doc"}, {"B.doc"}, "\\A.doc", "",
         Command::Modify, "B.doc", false, {"A.doc=A.doc", "B.doc=B.doc"}, {"\\A.doc", "!\\B.doc"}, {2501}, true,
         false, {}, {}, "did not do it, or could not be reached."},
        {"rename a document gone meanwhile", {"A.doc"}, {"-A.doc"}, "\\A.doc", "", Command::Modify, "B.doc",
         false, {"!A.doc", "!B.doc"}, {"!\\B.doc"}, {2501}, false, true, {}, {}, "\"A.doc\" is not there any more."},
        {"delete a document", {"A.doc", "B.doc"}, {}, "\\A.doc", "", Command::Delete, "", true,
         {"!A.doc", "B.doc=B.doc"}, {"!\\A.doc", "\\B.doc"}, {2502}},
        {"delete names the file by its key, not by what the node shows", {"A.doc", "B.doc"}, {}, "\\A.doc", "B.doc",
         Command::Delete, "", true, {"!A.doc", "B.doc=B.doc"}, {"!\\A.doc", "\\B.doc"}, {2502}},
        {"rename names the file by its key, not by what the node shows", {"A.doc", "B.doc"}, {}, "\\A.doc", "B.doc",
         Command::Modify, "C.doc", false, {"C.doc=A.doc", "B.doc=B.doc", "!A.doc"}, {"\\C.doc", "\\B.doc"}, {}},
        {"refresh a folder: a document added since is shown", {"F/a.doc"}, {"F/new.doc"}, "\\F\\", "",
         Command::Refresh, "", false, {}, {"\\F\\a.doc", "\\F\\new.doc"}, {}},
        {"add a folder cancelled", {"A.doc"}, {}, "\\", "", Command::AddFolder, "<cancel>", false, {"A.doc=A.doc"},
         {"\\A.doc"}, {}},
        {"add a folder with no node selected: the prompt, then nothing", {}, {}, "", "", Command::AddFolder, "X",
         false, {"!X"}, {"!\\X\\"}, {}},
        {"rename a folder with no node selected: 2501 without a prompt", {"F/"}, {}, "", "", Command::ModifyFolder,
         "", false, {"F/"}, {"\\F\\"}, {2501}},
        {"delete the library root: nothing goes", {"A.doc"}, {}, "\\", "", Command::DeleteFolder, "", true,
         {"A.doc=A.doc"}, {"\\", "\\A.doc"}, {2502, 2503}},
        {"rename a workbook without an extension: .xls", {"Book.xlsx"}, {}, "\\Book.xlsx", "", Command::Modify,
         "Budget", false, {"Budget.xls=Book.xlsx", "!Book.xlsx"}, {"\\Budget.xls", "!\\Budget.xlsx"}, {}},
        {"rename a workbook with an extension: nothing appended", {"Book.xlsx"}, {}, "\\Book.xlsx", "",
         Command::Modify, "Budget.xlsx", false, {"Budget.xlsx=Book.xlsx", "!Budget.xlsx.xls"}, {"\\Budget.xlsx"}, {}},
        {"rename a document to its own name: nothing to do", {"A.doc"}, {}, "\\A.doc", "", Command::Modify, "A.doc",
         false, {"A.doc=A.doc"}, {"\\A.doc"}, {}},
        {"rename a folder to its own name: nothing to do", {"F/a.doc"}, {}, "\\F\\", "", Command::ModifyFolder, "F",
         false, {"F/a.doc=F/a.doc"}, {"\\F\\", "\\F\\a.doc"}, {}},
        {"delete a document answered No", {"A.doc"}, {}, "\\A.doc", "", Command::Delete, "", false, {"A.doc=A.doc"},
         {"\\A.doc"}, {2502}},
        {"delete a document that is gone", {"A.doc"}, {"-A.doc"}, "\\A.doc", "", Command::Delete, "", true, {}, {"\\A.doc"},
         {2502, 2503}},
    };
    for (const Case& c : cases) {
        // A case runs only where its flag for the current storage holds; most cases run
        // everywhere.
        if (GetParam() == Storage::Ftp ? c.onFtp : c.onLocal)
            run(c);
    }
}

// A pane whose owner has not given it its tree yet, or whose add-in has gone, gets commands that do nothing.
TEST_P(PaneCommandsTest, CommandsWithoutTreeOrModuleStateDoNothing)
{
    make("F/a.doc");
    FormDriver noPrompt;
    controls::MessageBoxAnswers boxes;
    // Two Yes answers wait for the delete commands, yet the checks below require that no box shows
    // at all.
    boxes.answer(controls::MsgResult::Yes).answer(controls::MsgResult::Yes);
    CLibraryPane orphan(std::make_shared<CGlobal>(work() + "program/")); // its module state goes at once
    orphan.tree = &tree;
    // The fixture's pane loses its tree, and the orphan has a tree but only a module state that
    // was never initialised. Every command and SetCurNode must then return without a prompt, a box
    // or any change to the file.
    pane->tree = nullptr;
    for (CLibraryPane* p : {pane.get(), &orphan}) {
        EXPECT_NO_THROW({
            p->DoFolderRefresh();
            p->DoAddFolder();
            p->DoModifyFolder();
            p->DoDeleteFolder();
            p->DoModify();
            p->DoDelete();
            p->SetCurNode("\\F\\");
        });
    }
    EXPECT_TRUE(noPrompt.shown().isEmpty());
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(testsupport::readFile(m_root + "F/a.doc"), contentOf("F/a.doc"));
}

INSTANTIATE_TEST_SUITE_P(Libraries, PaneCommandsTest,
                         ::testing::Values(Storage::Local, Storage::Encrypted, Storage::Ftp),
                         [](const ::testing::TestParamInfo<Storage>& param) {
                             // Names each instance after its storage: LocalPlain, LocalEncrypted
                             // or Ftp.
                             return param.param == Storage::Local       ? "LocalPlain"
                                    : param.param == Storage::Encrypted ? "LocalEncrypted"
                                                                       : "Ftp";
                         });

} // namespace
