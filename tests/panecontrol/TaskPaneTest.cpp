// The library pane as a custom task pane of simulated applications in the test process: the add-in and the
// pane control are the real libraries, the control registered by regsvr32.exe.
#include "AddinNames.h"
#include "CGlobal.h"
#include "DossaraConnector.h"
#include "FormDriver.h"
#include "Install.h"
#include "PaneControl.h"
#include "TConfigBO.h"
#include "TLockBO.h"
#include "TestEnv.h"
#include "VCtpLibraryPane.h"
#include "com/Running.h"
#include "controls/Edit.h"
#include "controls/MessageBox.h"
#include "controls/PushButton.h"
#include "controls/TreeView.h"
#include "office/AddInHost.h"
#include "office/CustomTaskPane.h"
#include "office/DocumentWindow.h"
#include "office/Documents.h"
#include "office/ExcelApplication.h"
#include "office/MainFrame.h"
#include "office/RibbonHost.h"
#include "office/WordApplication.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace office;

namespace {

// Folder of the built binaries, from the build-time definition DOSSARA_BIN_DIR.
const QString kBin = QStringLiteral(DOSSARA_BIN_DIR);

// One application with the add-in connected straight from a DossaraConnector object, not through
// its registration. Each test makes a Host through start and reads the connection's state through
// global().
struct Host
{
    Host(AppKind kind, const QString& version, const QString& programFolder)
    {
        if (kind == AppKind::Word)
            app = std::make_unique<WordApplication>(version);
        else
            app = std::make_unique<ExcelApplication>(version);
        addIns = new AddInHost(app.get());
        connector = std::make_shared<DossaraConnector>(programFolder);
        // The connector is kept in Host as well, so global() can reach the CGlobal of this
        // connection.
        addIns->connectAddIn(addin::kProgId, QString(), com::Object(connector));
    }
    // Tests that call Quit themselves are not quit a second time.
    ~Host()
    {
        if (!app->hasQuit())
            app->Quit();
    }
    // gPaneShown, gCtpPanes, gLockBO and gCtpFactory of this CGlobal are what the tests inspect
    // and drive.
    CGlobal& global() { return *connector->global(); }
    void clickLibrary() { addIns->ribbon()->click("TarnMiniLibrary"); }
    QList<CustomTaskPane*> panes() { return addIns->taskPanes()->panes(); }

    std::unique_ptr<OfficeApplication> app;
    AddInHost* addIns = nullptr;
    std::shared_ptr<DossaraConnector> connector;
};

// Returns null when the pane's content is not an IPaneControl, for example when no control could
// be made.
controls::TreeView* treeOf(CustomTaskPane* pane)
{
    auto* control = qobject_cast<IPaneControl*>(pane->ContentControl());
    return control ? control->getTree() : nullptr;
}

class TaskPane : public testsupport::IsolatedTest
{
protected:
    TaskPane()
    {
        // Only Dossaros.exe is named for the linked program folder. Config, regsvr32.exe and
        // DossaraPane.ocx are all reached through m_program.
        m_program = testsupport::linkedProgramFolder(kBin, work() + "program", {"Dossaros.exe"});
        for (const char* folder : {"plain/Reports", "other"})
            QDir().mkpath(work() + folder);
        testsupport::writeFile(work() + "plain/Reports/a.doc", "a");
        testsupport::writeFile(work() + "plain/b.xls", "b");
        // The config is cloned, changed and saved back. Two libraries are listed, and the tests
        // show LibIndex 1 giving Plain and LibIndex 2 giving Other.
        TConfigBO config({[this] { return m_program; }, {}});
        auto vo = config.getConfigVO()->clone();
        vo->setIsWordLib(true);
        vo->setIsExcelLib(true);
        vo->setIsPowerPointLib(true);
        vo->setLibList({library("Plain", work() + "plain"), library("Other", work() + "other")});
        vo->setLibIndex(1);
        config.saveConfigVO(vo);
    }

    static std::shared_ptr<TConfigLibVO> library(const QString& name, const QString& root)
    {
        auto lib = std::make_shared<TConfigLibVO>();
        lib->setName(name);
        lib->setRootFolder(root);
        return lib;
    }

    // Runs regsvr32.exe with /s, so no dialog appears. It waits up to 60000 ms and requires exit
    // code 0.
    void registerPaneControl()
    {
        QProcess regsvr32;
        regsvr32.start(m_program + "regsvr32.exe", {"/s", m_program + "DossaraPane.ocx"});
        ASSERT_TRUE(regsvr32.waitForFinished(60000));
        ASSERT_EQ(regsvr32.exitCode(), 0);
    }

    // Changes the saved config only; the running connection is not told. The library-change test
    // shows what that means for a pane already made.
    void selectLibrary(int index)
    {
        TConfigBO config({[this] { return m_program; }, {}});
        auto vo = config.getConfigVO()->clone();
        vo->setLibIndex(index);
        config.saveConfigVO(vo);
    }

    std::unique_ptr<Host> start(AppKind kind, const QString& version)
    {
        return std::make_unique<Host>(kind, version, m_program);
    }

    QString m_program;
};

// Excel 16.0 with one document. The first click makes one task pane, sets gPaneShown and leaves
// two entries in gCtpPanes, with the pane selected at the root key \.
TEST_F(TaskPane, SecondShowOnlyShowsAndTheFlagFollowsTheUsersClose)
{
    registerPaneControl();
    auto excel = start(AppKind::Excel, "16.0");
    com::Object::unowned(excel->app->documents()).call("Add"); // a pane without a window never counts as closed
    CGlobal& g = excel->global();
    excel->clickLibrary();
    ASSERT_EQ(excel->panes().size(), 1);
    CustomTaskPane* pane = excel->panes().first();
    EXPECT_TRUE(g.gPaneShown);
    ASSERT_EQ(g.gCtpPanes.size(), 2u);
    EXPECT_EQ(treeOf(pane)->SelectedItem().Key(), "\\");

    // Neither a second click nor ShowPane on the last gCtpPanes entry adds a task pane or an
    // entry.
    excel->clickLibrary(); // shown already: the same pane
    g.gCtpPanes.back()->ShowPane();
    EXPECT_EQ(excel->panes().size(), 1);
    EXPECT_EQ(g.gCtpPanes.size(), 2u);

    // A close by the user clears gPaneShown. ShowPane then makes the same task pane visible again
    // and sets the flag.
    pane->closeByUser();
    EXPECT_FALSE(g.gPaneShown);
    g.gCtpPanes.back()->ShowPane(); // the same task pane again
    EXPECT_TRUE(pane->Visible());
    EXPECT_TRUE(g.gPaneShown);
    EXPECT_EQ(excel->panes().size(), 1);
    // ClosePanes hides both the task pane and the last gCtpPanes entry.
    g.ClosePanes();
    EXPECT_FALSE(pane->Visible());
    EXPECT_FALSE(g.gCtpPanes.back()->isVisible());
}

TEST_F(TaskPane, ThePanesButtonsReachTheLibrary)
{
    registerPaneControl();
    auto excel = start(AppKind::Excel, "16.0");
    excel->clickLibrary();
    ASSERT_EQ(excel->panes().size(), 1);
    QWidget* control = qobject_cast<QWidget*>(excel->panes().first()->ContentControl());
    ASSERT_NE(control, nullptr);
    controls::TreeView* tree = treeOf(excel->panes().first());
    ASSERT_EQ(tree->SelectedItem().Key(), "\\");

    // Add on the root adds a folder, on disk and in the tree.
    testsupport::FormDriver forms;
    // When frmName opens, the driver types Minutes and presses OK. btnModify, with the root
    // selected, must open exactly that form.
    forms.on("frmName", [](controls::Form& form) {
        form.findChild<controls::Edit*>("edtName")->setText("Minutes");
        form.findChild<controls::PushButton*>("btnOK")->click();
    });
    control->findChild<controls::PushButton*>("btnModify")->click();
    EXPECT_EQ(forms.shown(), QList<QString>{"frmName"});
    // The selected library is Plain (LibIndex 1), so the folder appears under plain and in the
    // tree under the key \Minutes\.
    EXPECT_TRUE(QDir(work() + "plain/Minutes").exists());
    EXPECT_TRUE(tree->Nodes().Item("\\Minutes\\"));
}

// In Word 14.0 a close by the user leaves gPaneShown true, unlike the Excel 16.0 case above.
TEST_F(TaskPane, Word2010KeepsTheShownFlagWhenThePaneIsClosed)
{
    registerPaneControl();
    auto word = start(AppKind::Word, "14.0");
    com::Object::unowned(word->app->documents()).call("Add");
    word->clickLibrary();
    ASSERT_EQ(word->panes().size(), 1);
    word->panes().first()->closeByUser();
    EXPECT_TRUE(word->global().gPaneShown);
}

// Two files with the same name in different folders open as two windows with equal captions. The
// pane entries must still tell the windows apart.
TEST_F(TaskPane, PaneBelongsToItsWindowNotToItsCaption)
{
    registerPaneControl();
    QDir().mkpath(work() + "one");
    QDir().mkpath(work() + "two");
    testsupport::writeFile(work() + "one/Report.doc", "1");
    testsupport::writeFile(work() + "two/Report.doc", "2");
    auto word = start(AppKind::Word, "16.0");
    const com::Object documents = com::Object::unowned(word->app->documents());
    documents.call("Open", {work() + "one/Report.doc"});
    const com::Object first = com::Object::unowned(word->app->activeWindow());
    word->clickLibrary();
    documents.call("Open", {work() + "two/Report.doc"});
    const com::Object second = com::Object::unowned(word->app->activeWindow());
    ASSERT_NE(first, second);
    ASSERT_EQ(first.get("Caption"), second.get("Caption"));

    CGlobal& g = word->global();
    // While the pane is shown, the second window got a pane of its own when it opened.
    ASSERT_EQ(g.gCtpPanes.size(), 3u);
    EXPECT_TRUE(g.gCtpPanes[1]->isTaskPane(first));
    EXPECT_FALSE(g.gCtpPanes[1]->isTaskPane(second));
    EXPECT_TRUE(g.gCtpPanes[2]->isTaskPane(second));
    EXPECT_FALSE(g.gCtpPanes[2]->isTaskPane(first));
}

// The control is not registered here. The click must end in one OK-only message that names
// DossaraPane.ucLibraryPane, with no pane, no new gCtpPanes entry and gPaneShown still false.
TEST_F(TaskPane, UnregisteredControlShowsTheReasonAndListsNothing)
{
    auto excel = start(AppKind::Excel, "16.0");
    // Created before the click, so it records the box the click raises.
    controls::MessageBoxAnswers boxes;
    CGlobal& g = excel->global();
    const size_t before = g.gCtpPanes.size();
    excel->clickLibrary();
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains("DossaraPane.ucLibraryPane")) << boxes.texts().first().toStdString();
    EXPECT_EQ(boxes.shown().first().buttons, controls::MsgButtons::OK);
    EXPECT_EQ(g.gCtpPanes.size(), before);
    EXPECT_FALSE(g.gPaneShown);
    EXPECT_TRUE(excel->panes().isEmpty());
}

// A CGlobal that no connection holds shares the factory of the running connection and has one
// empty slot in gCtpPanes. ShowPane makes the task pane and then fails at the later wiring.
TEST_F(TaskPane, WiringThatFailsAfterTheTaskPaneWasMadeDeletesIt)
{
    registerPaneControl();
    auto excel = start(AppKind::Excel, "16.0");
    // Module state that no connection holds: the pane commands cannot be made for it, after the task pane was.
    CGlobal bare(m_program);
    bare.Load(com::Object::unowned(excel->app.get()), {});
    bare.LoadConfig(bare);
    bare.InitBusinessObjects();
    bare.gCtpFactory = excel->global().gCtpFactory;
    bare.gCtpPanes.assign(1, nullptr);
    controls::MessageBoxAnswers boxes;
    const auto pane = VCtpLibraryPane::create(bare);
    pane->ShowPane();
    // Runs pending deleteLater calls, so the task pane deleted after the failure has left the
    // host's list before it is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(excel->panes().isEmpty());
    // One message, the slot count still 1, gPaneShown false, and no pPane left behind.
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(bare.gCtpPanes.size(), 1u);
    EXPECT_FALSE(bare.gPaneShown);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_FALSE(pane->pPane());
    // DoClose and FreeBusinessObjects run before bare goes out of scope.
    pane->DoClose();
    bare.FreeBusinessObjects();
}

// After the user closes the pane, a library choice written only to the config is not taken up. A
// later show, after the lock check for library 2, shows Other in the same task pane.
TEST_F(TaskPane, ShowingAgainAfterTheLibraryChangedShowsTheNewLibrary)
{
    registerPaneControl();
    auto excel = start(AppKind::Excel, "16.0");
    excel->clickLibrary();
    ASSERT_EQ(excel->panes().size(), 1);
    CustomTaskPane* pane = excel->panes().first();
    pane->closeByUser();
    // Another program's choice is not this connection's: the pane comes back with its library.
    selectLibrary(2);
    excel->global().gCtpPanes.back()->ShowPane();
    EXPECT_EQ(treeOf(pane)->Nodes().Item("\\").Text(), "Plain");
    // The library chosen where its lock is passed (the launcher's hand-over) is.
    pane->closeByUser();
    // The test requires that library 2 has no lock password set to the empty text before showing
    // again.
    ASSERT_FALSE(excel->global().gLockBO->IsLockPassword(2, ""));
    excel->global().gCtpPanes.back()->ShowPane();
    // Still a single task pane, the same object, now rooted at Other.
    EXPECT_EQ(excel->panes().size(), 1);
    EXPECT_TRUE(pane->Visible());
    EXPECT_EQ(treeOf(pane)->Nodes().Item("\\").Text(), "Other");
}

} // namespace
