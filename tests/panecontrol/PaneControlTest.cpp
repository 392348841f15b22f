// The library pane control in the test process: what each button, menu item and tree gesture sends to the pane
// commands, what the menus show, and the layout steps.
#include "MLibraryPane.h"
#include "PaneCaptions.h"
#include "TextFit.h"
#include "controls/PopupMenu.h"
#include "controls/PushButton.h"
#include "controls/TreeView.h"
#include "controls/Twips.h"
#include "ucLibraryPane.h"
#include "win/Resources.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using controls::PopupMenu;
using controls::PopupRecord;

namespace {

// Records the members called, in order: "DoAdd(word)", "SetCurNode(\F)".
class RecordingPane : public MLibraryPane
{
public:
    // The recorded entries in call order. Tests clear this after setup so that only the action
    // under test counts.
    QStringList calls;
    // Lets a test make DoOpen fail after recording itself, to check that the pane's handler
    // absorbs the throw.
    bool throwOnOpen = false;

    void DoFolderRefresh() override { calls << "DoFolderRefresh"; }
    void DoAddFolder() override { calls << "DoAddFolder"; }
    void DoModifyFolder() override { calls << "DoModifyFolder"; }
    void DoDeleteFolder() override { calls << "DoDeleteFolder"; }
    void DoModify() override { calls << "DoModify"; }
    void DoDelete() override { calls << "DoDelete"; }
    void DoOpen() override
    {
        calls << "DoOpen";
        if (throwOnOpen)
            throw std::runtime_error("open failed");
    }
    void DoSaveIn() override { calls << "DoSaveIn"; }
    void DoAdd(const QString& kind) override { calls << "DoAdd(" + kind + ")"; }
    void AddFile(const QString&, const QString&, const QString&) override { calls << "AddFile"; }
    void DoLock() override { calls << "DoLock"; }
    void DoSwitch() override { calls << "DoSwitch"; }
    void DoClose() override { calls << "DoClose"; }
    void DoAbout() override { calls << "DoAbout"; }
    void DoDeploy() override { calls << "DoDeploy"; }
    void SetCurNode(const QString& key) override { calls << "SetCurNode(" + key + ")"; }
};

// One object serves as both the config and the library interface. By default all three document
// kinds are on, the library is writable and it is encrypted. Tests flip fields and, where needed,
// call setCurLib again.
struct Flags : IPaneConfig, IPaneLibrary
{
    bool word = true, excel = true, ppt = true, readOnly = false, encrypted = true;
    bool isWordLib() const override { return word; }
    bool isExcelLib() const override { return excel; }
    bool isPowerPointLib() const override { return ppt; }
    bool isReadOnly() const override { return readOnly; }
    bool isEncrypted() const override { return encrypted; }
};

// Every popup is recorded and answered with `choice` (nothing chosen when empty).
struct MenuSeam
{
    // Replaces the process-wide chooser, so a popup returns `choice` instead of waiting for the
    // user.
    MenuSeam()
    {
        PopupMenu::setChooser([this](const PopupRecord& r) {
            shown.push_back(r);
            return choice;
        });
    }
    // Resets the chooser so a later popup never calls a lambda that captures a destroyed MenuSeam.
    ~MenuSeam() { PopupMenu::setChooser({}); }
    // The item name returned to the pane as chosen. When empty, nothing is chosen.
    QString choice;
    std::vector<PopupRecord> shown;
};

class PaneControl : public ::testing::Test
{
protected:
    // The kind is set to "excel", which is why Modify on a folder records DoAdd(excel). The pane
    // is shown and exposed first so that mouse clicks land on laid-out nodes.
    PaneControl()
    {
        flags = std::make_shared<Flags>();
        commands = std::make_shared<RecordingPane>();
        pane.setPane(commands);
        pane.setKind("excel");
        pane.setCurLib(flags, flags, true);
        fill();
        pane.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&pane));
    }

    // A root, a folder with a document, an empty folder and a document at the root.
    void fill()
    {
        // Keys are backslash paths and each child is added under its parent's key. The root and F
        // are expanded so that a.doc has an on-screen position for clicks.
        auto& nodes = pane.getTree()->Nodes();
        nodes.Clear();
        nodes.Add({}, 0, "\\", "Lib", 1);
        nodes.Add("\\", controls::tvwChild, "\\F", "F", 2);
        nodes.Add("\\F", controls::tvwChild, "\\F\\a.doc", "a.doc", 4);
        nodes.Add("\\", controls::tvwChild, "\\E", "E", 2);
        nodes.Add("\\", controls::tvwChild, "\\b.xls", "b.xls", 3);
        for (const char* key : {"\\", "\\F"})
            nodes.Item(key).setExpanded(true);
    }
    controls::TreeNode node(const QString& key) { return pane.getTree()->Nodes().Item(key); }
    void select(const QString& key) { node(key).setSelected(true); }
    // The node's position in the tree viewport's coordinates, the space the mouse helpers below
    // click in.
    QPoint at(const QString& key) { return pane.getTree()->nodePosition(node(key)); }
    void rightClick(const QPoint& p) { QTest::mouseClick(pane.getTree()->viewport(), Qt::RightButton, {}, p); }
    void leftClick(const QString& key) { QTest::mouseClick(pane.getTree()->viewport(), Qt::LeftButton, {}, at(key)); }

    ucLibraryPane pane;
    std::shared_ptr<Flags> flags;
    std::shared_ptr<RecordingPane> commands;
};

// How a case triggers the pane. The three menu kinds rely on MenuSeam returning the case's item.
enum class Act
{
    Switch,
    Modify,
    Open,
    DoubleClick,
    FolderMenu, // right click on the selected node, choose `item`
    FileMenu,
    OperateMenu, // drop-down of Operate, choose `item`
};

struct Case
{
    const char* node;
    Act act;
    const char* item;
    // Copied into the flags before the action. Read-only turns Open into Refresh, disables Modify
    // and suppresses the node menus.
    bool readOnly;
    QStringList calls;
};

// Root and folders behave as folders, and b.xls and a.doc as documents. "none" marks an action
// that must call nothing, and some actions call a second command such as DoClose.
TEST_F(PaneControl, EachButtonAndItemCallsItsCommandsInOrder)
{
    const QStringList none;
    const Case cases[] = {
        {"\\", Act::Switch, "", false, {"DoSwitch", "DoClose"}},
        {"\\", Act::Modify, "", false, {"DoAddFolder"}},
        {"\\F", Act::Modify, "", false, {"DoAdd(excel)"}},
        {"\\b.xls", Act::Modify, "", false, {"DoModify"}},
        {"\\", Act::Open, "", false, {"DoSaveIn"}},
        {"\\F", Act::Open, "", false, {"DoSaveIn"}},
        {"\\F", Act::Open, "", true, {"DoFolderRefresh"}},
        {"\\", Act::Open, "", true, {"DoFolderRefresh"}},
        {"\\F\\a.doc", Act::Open, "", false, {"DoOpen"}},
        {"\\F\\a.doc", Act::Open, "", true, {"DoOpen"}},
        {"\\F\\a.doc", Act::Modify, "", true, none}, // Modify is off in a read-only library
        {"\\F\\a.doc", Act::DoubleClick, "", false, {"DoOpen"}},
        {"\\F", Act::DoubleClick, "", false, none},
        {"\\F", Act::FolderMenu, "miAddFolder", false, {"DoAddFolder"}},
        {"\\F", Act::FolderMenu, "miAddWord", false, {"DoAdd(word)"}},
        {"\\", Act::FolderMenu, "miAddExcel", false, {"DoAdd(excel)"}},
        {"\\F", Act::FolderMenu, "miAddPowerPoint", false, {"DoAdd(ppt)"}},
        {"\\F", Act::FolderMenu, "miModifyFolder", false, {"DoModifyFolder"}},
        {"\\E", Act::FolderMenu, "miDeleteFolder", false, {"DoDeleteFolder"}},
        {"\\F", Act::FolderMenu, "miDeleteFolder", false, none}, // not empty
        {"\\", Act::FolderMenu, "miDeleteFolder", false, none},
        {"\\F", Act::FolderMenu, "miFolderRefresh", false, {"DoFolderRefresh"}},
        {"\\F", Act::FolderMenu, "miAddFolder", true, none}, // no menus in a read-only library
        {"\\b.xls", Act::FileMenu, "miModifyFile", false, {"DoModify"}},
        {"\\b.xls", Act::FileMenu, "miDeleteFile", false, {"DoDelete"}},
        {"\\F", Act::OperateMenu, "miOperateDeploy", false, {"DoDeploy"}},
        {"\\F", Act::OperateMenu, "miOperateSwitch", false, {"DoSwitch", "DoClose"}},
        {"\\F", Act::OperateMenu, "miOperateLock", false, {"DoLock", "DoClose"}},
        {"\\F", Act::OperateMenu, "miOperateAbout", true, {"DoAbout"}},
        {"\\F", Act::OperateMenu, "miOperateClose", false, {"DoClose"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 read-only %4")
                         .arg(c.node)
                         .arg(static_cast<int>(c.act))
                         .arg(c.item)
                         .arg(c.readOnly)
                         .toStdString());
        // Set before select, so the pane sees the case's read-only state when the selection
        // changes.
        flags->readOnly = c.readOnly;
        select(c.node);
        // A fresh seam per case, so a case's chosen item cannot leak into the next case through
        // the chooser.
        MenuSeam menus;
        menus.choice = c.item;
        // Cleared after selecting, so any call the selection change records does not count against
        // the case.
        commands->calls.clear();
        switch (c.act) {
        case Act::Switch:
            pane.btnSwitch->click();
            break;
        case Act::Modify:
            pane.btnModify->click();
            break;
        case Act::Open:
            pane.btnOpen->click();
            break;
        case Act::DoubleClick:
            // A press on the node first, because a double-click opens only where the preceding
            // press was (see DoubleClickOpensOnlyWhereThePressWas).
            leftClick(c.node);
            QTest::mouseDClick(pane.getTree()->viewport(), Qt::LeftButton, {}, at(c.node));
            // The clicks also report the current node. Only the double-click's own effect is
            // compared.
            commands->calls.removeAll("SetCurNode(" + QString(c.node) + ")");
            break;
        case Act::FolderMenu:
        case Act::FileMenu:
            rightClick(at(c.node));
            break;
        case Act::OperateMenu:
            pane.btnOperate->click();
            break;
        }
        EXPECT_EQ(commands->calls, c.calls);
    }
}

TEST_F(PaneControl, NodeClickShowsTheNodesCaptionsAndTellsTheCommands)
{
    struct Row
    {
        const char* node;
        bool readOnly;
        const char* open;
        const char* modify;
        bool modifyEnabled;
    };
    // For example, the root in a read-only library shows "Refresh" and "Add" with Modify disabled,
    // while a.doc shows "Open" and a disabled "Modify".
    const Row rows[] = {
        {"\\", false, "SaveIn", "Add", true},       {"\\F", false, "SaveIn", "Add", true},
        {"\\b.xls", false, "Open", "Modify", true}, {"\\", true, "Refresh", "Add", false},
        {"\\F", true, "Refresh", "Add", false},     {"\\F\\a.doc", true, "Open", "Modify", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.node);
        flags->readOnly = r.readOnly;
        commands->calls.clear();
        select("\\E"); // another node first, so that the click is a click on the selected node
        leftClick(r.node);
        // A click reports exactly one SetCurNode, with the clicked node's key.
        EXPECT_EQ(commands->calls, QStringList{"SetCurNode(" + QString(r.node) + ")"});
        EXPECT_EQ(pane.btnOpen->text(), r.open);
        EXPECT_EQ(pane.btnModify->text(), r.modify);
        EXPECT_EQ(pane.btnModify->isEnabled(), r.modifyEnabled);
        EXPECT_EQ(pane.btnSwitch->text(), "Switch");
    }
}

// Checks that captions and enabled states follow the library from the start, not only after a node
// click.
TEST_F(PaneControl, ReadOnlyLibraryIsReadOnlyFromTheTreesFillingOn)
{
    ucLibraryPane fresh;
    auto readOnly = std::make_shared<Flags>();
    readOnly->readOnly = true;
    auto recorder = std::make_shared<RecordingPane>();
    fresh.setPane(recorder);
    // The library is set before the tree has any nodes, unlike the fixture, which sets it first
    // and fills afterwards.
    fresh.setCurLib(readOnly, readOnly, false);
    // As the add-in's tree filling leaves it: the root selected in code, never clicked.
    fresh.getTree()->Nodes().Add({}, 0, "\\", "Lib", 1).setSelected(true);
    EXPECT_FALSE(fresh.btnModify->isEnabled());
    EXPECT_EQ(fresh.btnOpen->text(), "Refresh");
    // A disabled button's click is not delivered, so the recorder stays empty.
    fresh.btnModify->click();
    EXPECT_TRUE(recorder->calls.isEmpty());
}

TEST_F(PaneControl, MenusShowTheItemsOfTheNodeAndTheLibrary)
{
    MenuSeam menus;
    // PowerPoint is turned off, so miAddPowerPoint must be missing from the shown folder items
    // below.
    flags->ppt = false;
    select("\\F");
    rightClick(at("\\F"));
    ASSERT_EQ(menus.shown.size(), 1u);
    EXPECT_EQ(menus.shown[0].menu, "mnuFolder");
    // Separators such as miFolderS1 count as shown items, in menu order.
    EXPECT_EQ(menus.shown[0].shown(),
              (QStringList{"miAddFolder", "miAddWord", "miAddExcel", "miFolderS1", "miModifyFolder", "miDeleteFolder",
                           "miFolderS2", "miFolderRefresh"}));
    // Disabled because F holds a.doc. Only an empty folder can be deleted.
    EXPECT_FALSE(menus.shown[0].item("miDeleteFolder")->enabled);
    EXPECT_EQ(menus.shown[0].item("miAddWord")->caption, "Add Word");
    // The menu opens at the click point, mapped from viewport coordinates to the pane's.
    EXPECT_EQ(menus.shown[0].at, pane.getTree()->viewport()->mapTo(&pane, at("\\F")));

    select("\\b.xls");
    rightClick(at("\\b.xls"));
    ASSERT_EQ(menus.shown.size(), 2u);
    EXPECT_EQ(menus.shown[1].menu, "mnuFile");
    EXPECT_EQ(menus.shown[1].enabled(), (QStringList{"miModifyFile", "miDeleteFile"}));

    // The Operate menu just below the button's lower left corner: 2090, 380 twips.
    pane.btnOperate->click();
    ASSERT_EQ(menus.shown.size(), 3u);
    EXPECT_EQ(menus.shown[2].menu, "mnuOperate");
    // At 15 twips a pixel, 2090 and 380 twips are 139.3 and 25.3 pixels, giving 139, 25.
    EXPECT_EQ(menus.shown[2].at, QPoint(139, 25));
    EXPECT_EQ(menus.shown[2].shown(), (QStringList{"miOperateDeploy", "miOperateS1", "miOperateSwitch", "miOperateLock",
                                                   "miOperateS3", "miOperateAbout", "miOperateS4", "miOperateClose"}));
    // Not encrypted and passed false as the last argument: Deploy, its separator and Lock all go
    // (compare EachFlagShowsItsOwnItems).
    flags->encrypted = false;
    pane.setCurLib(flags, flags, false);
    pane.btnOperate->click();
    ASSERT_EQ(menus.shown.size(), 4u);
    EXPECT_EQ(menus.shown[3].shown(),
              (QStringList{"miOperateSwitch", "miOperateS3", "miOperateAbout", "miOperateS4", "miOperateClose"}));
}

TEST_F(PaneControl, EachFlagShowsItsOwnItems)
{
    struct Row
    {
        bool word, excel, ppt, encrypted, iscrypt;
        QStringList adds;    // the Add items of the folder menu that are shown
        QStringList operate; // the Operate menu's items that depend on a flag and are shown
    };
    // Each row turns on one kind. Lock follows encrypted, and Deploy with its separator follows
    // the last setCurLib argument.
    const Row rows[] = {
        {true, false, false, false, false, {"miAddWord"}, {}},
        {false, true, false, true, false, {"miAddExcel"}, {"miOperateLock"}},
        {false, false, true, false, true, {"miAddPowerPoint"}, {"miOperateDeploy", "miOperateS1"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.adds.join(',').toStdString());
        flags->word = r.word;
        flags->excel = r.excel;
        flags->ppt = r.ppt;
        flags->encrypted = r.encrypted;
        // Called again so the pane rereads the changed flags.
        pane.setCurLib(flags, flags, r.iscrypt);
        MenuSeam menus;
        select("\\F");
        rightClick(at("\\F"));
        pane.btnOperate->click();
        // The folder menu is shown first and the Operate menu second.
        ASSERT_EQ(menus.shown.size(), 2u);
        QStringList adds;
        for (const QString& name : menus.shown[0].shown())
            if (name.startsWith("miAdd") && name != "miAddFolder")
                adds << name;
        EXPECT_EQ(adds, r.adds);
        QStringList operate;
        for (const char* name : {"miOperateDeploy", "miOperateS1", "miOperateLock"})
            if (menus.shown[1].shown().contains(name))
                operate << name;
        EXPECT_EQ(operate, r.operate);
    }
}

TEST_F(PaneControl, RightClickOpensNoMenuOffTheSelectedNode)
{
    MenuSeam menus;
    select("\\F");
    // A node menu needs a right click on the selected node itself. Each of these four attempts
    // misses one condition, so none opens a menu.
    rightClick(at("\\E"));                                                        // another node
    rightClick(QPoint(5, pane.getTree()->viewport()->height() - 3));              // empty space
    QTest::mouseClick(pane.getTree()->viewport(), Qt::LeftButton, {}, at("\\F")); // not the right button
    flags->readOnly = true;
    rightClick(at("\\F"));
    EXPECT_TRUE(menus.shown.empty());
    // None of the clicks moved the selection off F.
    EXPECT_EQ(pane.getTree()->SelectedItem(), node("\\F"));
}

TEST_F(PaneControl, DeleteFolderFollowsTheFolderAsItIsWhenTheMenuOpens)
{
    MenuSeam menus;
    leftClick("\\E");
    // A document added to the empty folder since the click.
    pane.getTree()->Nodes().Add("\\E", controls::tvwChild, "\\E\\new.doc", "new.doc", 4);
    menus.choice = "miDeleteFolder";
    commands->calls.clear();
    rightClick(at("\\E"));
    ASSERT_EQ(menus.shown.size(), 1u);
    // Enablement is computed from F's children when the menu opens, so the new document disables
    // Delete. Choosing the disabled item calls nothing.
    EXPECT_FALSE(menus.shown[0].item("miDeleteFolder")->enabled);
    EXPECT_TRUE(commands->calls.isEmpty());
}

TEST_F(PaneControl, DoubleClickOpensOnlyWhereThePressWas)
{
    select("\\b.xls");
    commands->calls.clear();
    // The press before the double-click was on another node.
    QTest::mousePress(pane.getTree()->viewport(), Qt::RightButton, {}, at("\\E"));
    emit pane.getTree()->DblClick();
    EXPECT_TRUE(commands->calls.isEmpty());
    QTest::mousePress(pane.getTree()->viewport(), Qt::RightButton, {}, at("\\b.xls"));
    emit pane.getTree()->DblClick();
    // The press was on the selected b.xls, so it opens.
    EXPECT_EQ(commands->calls, QStringList{"DoOpen"});
}

TEST_F(PaneControl, NothingSelectedOrNoCommandsDoNothing)
{
    MenuSeam menus;
    pane.getTree()->clearSelection();
    commands->calls.clear();
    pane.btnModify->click();
    pane.btnOpen->click();
    emit pane.getTree()->DblClick();
    for (const char* item : {"miAddFolder", "miDeleteFolder", "miModifyFile"})
        emit pane.mnuFolder->itemChosen(item);
    EXPECT_TRUE(commands->calls.isEmpty());

    // Without pane commands or a library, every button must be a no-op and the Switch caption
    // keeps its default.
    ucLibraryPane bare; // before setPane and setCurLib
    bare.getTree()->Nodes().Add({}, 0, "\\", "Lib", 1).setSelected(true);
    bare.btnModify->click();
    bare.btnOpen->click();
    bare.btnSwitch->click();
    bare.btnOperate->click();
    EXPECT_EQ(bare.btnSwitch->text(), "Switch");
}

TEST_F(PaneControl, FailingCommandEndsInsideTheHandler)
{
    commands->throwOnOpen = true;
    select("\\b.xls");
    commands->calls.clear();
    // The exception from DoOpen is caught inside the button handler and does not reach the caller
    // of click.
    EXPECT_NO_THROW(pane.btnOpen->click());
    EXPECT_EQ(commands->calls, QStringList{"DoOpen"});
}

// The tree is cleared while the pane is destroyed, which changes its selection: the pane's handler must not run
// on what is left of the pane by then (a member call on a destroyed object, which the sanitizer build reports).
TEST(PaneLifetime, APaneGoesWithANodeSelected)
{
    auto pane = std::make_unique<ucLibraryPane>();
    auto flags = std::make_shared<Flags>();
    pane->setCurLib(flags, flags, false);
    pane->getTree()->Nodes().Add({}, 0, "\\", "Lib", 1).setSelected(true);
    pane->show();
    // Enabled shows that the selection change reached the pane's handler while the pane is alive.
    EXPECT_TRUE(pane->btnModify->isEnabled());
    // Destroying the pane clears the tree and changes the selection mid-destruction.
    pane.reset();
}

TEST_F(PaneControl, ResizeStepsFollowTheControlAndSkipWhatCannotBeDone)
{
    pane.resize(200, 400);
    EXPECT_EQ(pane.Frame1->size(), QSize(200, 400));
    // 6000 twips less the button's 375 and 10 more.
    EXPECT_EQ(pane.getTree()->geometry(), QRect(0, 24, 200, 374));
    const int treeHeight = pane.getTree()->height();
    // The tree step would need a negative height here, so it is skipped and the tree keeps its
    // last size while the other steps still run.
    pane.resize(150, 20); // 300 twips: no room for the tree
    EXPECT_EQ(pane.Frame1->size(), QSize(150, 20));
    EXPECT_EQ(pane.getTree()->size(), QSize(150, treeHeight));
    for (auto* button : {pane.btnSwitch, pane.btnModify, pane.btnOpen, pane.btnOperate})
        EXPECT_EQ(button->y(), 0);
    // 136 + 73 = 209 pixels, the right edge of the Operate button. The button is 375 twips, or 25
    // pixels, high.
    EXPECT_EQ(pane.btnOperate->geometry(), QRect(136, 0, 73, 25));
}

TEST(PaneCaptions, CopyMatchesTheMessageTable)
{
    // Every listed id must have a non-empty built-in caption that matches the resource string
    // table.
    for (int id : panecontrol::paneCaptionIds()) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(panecontrol::paneCaption(id).isEmpty());
        EXPECT_EQ(panecontrol::paneCaption(id), win::LoadResString(id));
    }
}

} // namespace

TEST_F(PaneControl, ThePaneShowsItsButtonsWhole)
{
    // 3135 twips is 209 pixels, exactly the Operate button's right edge, so the narrowest pane
    // that holds all the buttons must clip none of their texts.
    pane.resize(controls::twipsToPixels(3135), 600);
    pane.show();
    EXPECT_EQ(testsupport::cutTexts(&pane), QStringList());
}
