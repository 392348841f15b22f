// The Office 2003 road inside simulated applications of version 11.0 in the test process: the Library button,
// the docked pane bars with the pane form, the print-preview and Save As hooks, and what stays behind when the
// add-in goes.
#include "AddinNames.h"
#include "CGlobal.h"
#include "DossaraConnector.h"
#include "Install.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "TMemoryBO.h"
#include "TestEnv.h"
#include "VCommandBarControl.h"
#include "VOfficeTaskPaneBar.h"
#include "VWordPaneControl.h"
#include "VWordTaskPaneBar.h"
#include "com/Creation.h"
#include "controls/MessageBox.h"
#include "controls/PopupMenu.h"
#include "controls/PushButton.h"
#include "controls/SideBar.h"
#include "controls/TreeView.h"
#include "frmHidden.h"
#include "frmLibraryPane.h"
#include "TextFit.h"
#include "controls/TaskPanel.h"

#include <QTest>
#include "modSpecialFolder.h"
#include "office/AddInHost.h"
#include "office/COMAddIns.h"
#include "office/CommandBar.h"
#include "office/CommandBarControl.h"
#include "office/CommandBarControls.h"
#include "office/CommandBars.h"
#include "office/Document.h"
#include "office/DocumentWindow.h"
#include "office/Documents.h"
#include "office/ExcelApplication.h"
#include "office/FileDialog.h"
#include "office/MainFrame.h"
#include "office/PasswordEnvelope.h"
#include "office/PowerPointApplication.h"
#include "office/WordApplication.h"
#include "win/Windows.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using namespace office;
using win::HWND;

namespace {

const QString kBin = QStringLiteral(DOSSARA_BIN_DIR);
// Open password of the encrypted "Secret" library; the Save As test also puts it into the trailer
// of the document it encrypts.
const QString kLock = QStringLiteral("P4ss");
// Address of the default window procedure as a window-long value; a bar window whose GWL_WNDPROC
// equals it carries no procedure of the add-in.
const win::LONG_PTR kDefaultProc = reinterpret_cast<win::LONG_PTR>(&win::DefWindowProc);

// Deletions the add-in left to the event loop.
void settle()
{
    // Deferred deletions run first, so that QPointer checks and paneForms() counts right after
    // settle() already see forms the add-in released with deleteLater; processEvents then handles
    // whatever those deletions posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// One simulated application of version 11.0 with the add-in connected.
struct Host
{
    // Any kind other than Word or Excel gets a PowerPoint application, all at version 11.0. The
    // add-in is connected before the constructor returns, so start() always gives a connected
    // host.
    Host(AppKind kind, const QString& programFolder) : program(programFolder)
    {
        if (kind == AppKind::Word)
            app = std::make_unique<WordApplication>("11.0");
        else if (kind == AppKind::Excel)
            app = std::make_unique<ExcelApplication>("11.0");
        else
            app = std::make_unique<PowerPointApplication>("11.0");
        addIns = new AddInHost(app.get());
        connect();
    }
    // Quits only if the test has not already quit the application. settle() then deletes the pane
    // forms left to the event loop, so a later test's paneForms() count does not include them.
    ~Host()
    {
        if (!app->hasQuit())
            app->Quit();
        settle();
    }
    // Each call makes a new connector, so the add-in state after disconnect() and connect() is
    // new. The field drops its reference to the previous connector.
    void connect()
    {
        connector = std::make_shared<DossaraConnector>(program);
        addIns->connectAddIn(addin::kProgId, QString(), com::Object(connector));
    }
    // The connector stays referenced by this struct, so global() still works after disconnection
    // until the test resets the connector itself.
    void disconnect() { connector->OnDisconnection(0, {}); }
    CGlobal& global() { return *connector->global(); }
    CommandBars& bars() { return *app->commandBars(); }
    // Returns the first control on any command bar with the add-in's tag (id 0 in findAll), or
    // null when the add-in has added none.
    CommandBarControl* libraryButton()
    {
        const auto found = bars().findAll(0, QStringLiteral("tagDossara"));
        return found.isEmpty() ? nullptr : found.first();
    }
    void clickLibrary()
    {
        // A fatal assertion in a void helper returns from this helper only, so the calling test
        // goes on even when the button is missing.
        ASSERT_NE(libraryButton(), nullptr);
        libraryButton()->Execute();
    }
    // Returns the first control with this id, or null through value(0) when no bar has one.
    CommandBarControl* control(int id) { return bars().findAll(id, QString()).value(0); }

    QString program;
    std::unique_ptr<OfficeApplication> app;
    AddInHost* addIns = nullptr;
    std::shared_ptr<DossaraConnector> connector;
};

// The first bar window titled "DossaraPane" as the add-in searches it.
HWND paneBarWindow(const QString& mainClass, const QString& dockClass)
{
    HWND main = 0;
    do {
        main = win::FindWindowEx(0, main, mainClass, QString());
        HWND dock = 0;
        do {
            dock = win::FindWindowEx(main, dock, dockClass, QString());
            if (HWND bar = win::FindWindowEx(dock, 0, "MsoCommandBar", "DossaraPane"))
                return bar;
        } while (dock != 0);
    } while (main != 0);
    return 0;
}

// Counts live widgets named frmLibraryPane, so that tests can show that a form was neither
// duplicated nor left behind. Forms released with deleteLater still count until settle() has run.
int paneForms()
{
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        n += w->objectName() == QLatin1String("frmLibraryPane") ? 1 : 0;
    return n;
}

class Office2003 : public testsupport::IsolatedTest
{
protected:
    Office2003()
    {
        // Each test gets a private program folder linked to the built binaries, including
        // Dossaros.exe. The Plain library holds one document, the Secret folder starts empty, and
        // My Documents must exist because the Save As hook offers a path inside it.
        m_program = testsupport::linkedProgramFolder(kBin, work() + "program", {"Dossaros.exe"});
        QDir().mkpath(work() + "plain/Reports");
        testsupport::writeFile(work() + "plain/Reports/Q1.doc", "q1");
        QDir().mkpath(work() + "secret");
        QDir().mkpath(modSpecialFolder::GetMyDocumentsFolder());
        saveConfig(1);
    }

    // The user's libraries, the current one by its index from 1.
    void saveConfig(int current)
    {
        // The program folder is copied into the lambda, so the config's path source does not
        // depend on the fixture object. Index 1 makes Plain current and index 2 makes Secret
        // current. The ribbon name comes back as the button's tooltip and as the pane's caption.
        const QString program = m_program;
        TConfigBO config({[program] { return program; }, {}});
        auto vo = config.getConfigVO()->clone();
        auto plain = std::make_shared<TConfigLibVO>();
        plain->setName("Plain");
        plain->setRootFolder(work() + "plain");
        auto secret = std::make_shared<TConfigLibVO>();
        secret->setName("Secret");
        secret->setRootFolder(work() + "secret");
        secret->setIsEncrypted(true);
        secret->setOpenPassword(kLock);
        vo->setLibList({plain, secret});
        vo->setLibIndex(current);
        vo->setRibbonName("Bibliothek");
        config.saveConfigVO(vo);
    }

    std::unique_ptr<Host> start(AppKind kind) { return std::make_unique<Host>(kind, m_program); }

    QString m_program;
    // Records each message box shown during the test. Tests compare the number of boxes before and
    // after a step, so earlier boxes do not count.
    controls::MessageBoxAnswers m_boxes;
};

// The window classes paneBarWindow() searches for each application. Word is not listed because it
// gives each document window its own bar.
struct BarCase
{
    AppKind kind;
    const char* mainClass;
    const char* dockClass;
};

class EachBarHost : public Office2003, public ::testing::WithParamInterface<BarCase>
{
};

} // namespace

TEST_F(Office2003, LibraryButtonIsAddedOnceAcrossReconnectsAndShowsThePaneInTheBar)
{
    auto host = start(AppKind::Excel);
    // A second connection on the same application must reuse the button the first one added, so
    // exactly one tagged control is expected.
    host->disconnect();
    host->connect();
    const auto buttons = host->bars().findAll(0, QStringLiteral("tagDossara"));
    ASSERT_EQ(buttons.size(), 1);
    CommandBarControl* button = buttons.first();
    EXPECT_EQ(button->bar()->Name(), "Standard");
    EXPECT_EQ(host->bars().bar("Standard")->controls()->list().first(), button);
    EXPECT_EQ(button->Style(), 1);
    EXPECT_EQ(button->TooltipText(), "Bibliothek");
    EXPECT_EQ(button->Picture().value<QImage>().size(), QSize(16, 16));
    EXPECT_EQ(button->Mask().value<QImage>().size(), QSize(16, 16));
    // The pane bar is created only by the first click, not when the add-in connects.
    EXPECT_FALSE(host->bars().bar("DossaraPane"));

    host->clickLibrary();
    CommandBar* pane = host->bars().bar("DossaraPane");
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->Visible());
    EXPECT_EQ(pane->Position(), msoBarLeft);
    EXPECT_TRUE(host->global().gPaneShown);
    const HWND hbar = paneBarWindow("XLMAIN", "EXCEL2");
    ASSERT_NE(hbar, 0u);
    frmLibraryPane* form = host->global().gOfficeTaskPaneBar->TaskForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(win::GetParent(win::handleOf(form)), hbar);
    // The bar window's procedure differs from the default one, which shows that the add-in
    // subclassed it.
    EXPECT_NE(win::GetWindowLong(hbar, win::GWL_WNDPROC), kDefaultProc);
    EXPECT_EQ(form->tree->Nodes().Item(1).Key(), "\\");
    EXPECT_EQ(form->CommandBars1->caption(), "Bibliothek");

    // Showing again sizes the same form again: one form, subclassed once.
    host->clickLibrary();
    EXPECT_EQ(host->global().gOfficeTaskPaneBar->TaskForm(), form);
    // The previous procedure the add-in saved is still the default one. If the bar had been
    // subclassed a second time, the saved procedure would be the add-in's own.
    EXPECT_EQ(host->global().gOfficeTaskPaneBar->PreWinProc, kDefaultProc);
    EXPECT_EQ(paneForms(), 1);

    // A control that carries the tag but another description does nothing.
    form->DoClose();
    button->setDescriptionText("Something else");
    button->Execute();
    EXPECT_FALSE(pane->Visible());
}

TEST_P(EachBarHost, PaneFollowsTheBarsHeightAndClosesCleanly)
{
    // Runs once with Office's own Task Pane hidden and once with it shown. At the end its
    // visibility must be restored to the state it had before the Library pane opened.
    for (const bool officePaneOpen : {false, true}) {
        auto host = start(GetParam().kind);
        host->bars().bar("Task Pane")->setVisible(officePaneOpen);
        host->clickLibrary();
        const HWND hbar = paneBarWindow(GetParam().mainClass, GetParam().dockClass);
        ASSERT_NE(hbar, 0u);
        frmLibraryPane* form = host->global().gOfficeTaskPaneBar->TaskForm();
        ASSERT_NE(form, nullptr);
        win::RECT rect;
        ASSERT_TRUE(win::GetClientRect(hbar, &rect));
        EXPECT_EQ(form->size(), QSize(rect.right, rect.bottom));
        EXPECT_GT(form->tree->height(), 100);

        MainFrame* frame = host->app->frames().first();
        // Resizing the frame to 1024 by 900 changes the height of the docked bar, and the form
        // follows that height.
        win::setWindowGeometry(frame, QRect(frame->pos(), QSize(1024, 900)));
        ASSERT_TRUE(win::GetClientRect(hbar, &rect));
        EXPECT_EQ(form->height(), rect.bottom);
        const int treeHeight = form->tree->height();
        // Only wider: the form stays as it was.
        win::SetWindowPos(hbar, 0, 0, 0, rect.right + 30, rect.bottom, win::SWP_NOMOVE | win::SWP_NOZORDER);
        // rect still holds the width from before the 30-pixel widening, so the form kept its old
        // width and the tree kept its height. Only a change of height resizes the pane.
        EXPECT_EQ(form->width(), rect.right);
        EXPECT_EQ(form->tree->height(), treeHeight);

        form->DoClose();
        settle();
        EXPECT_FALSE(host->bars().bar("DossaraPane")->Visible());
        // Closing the pane puts the default procedure back on the bar window and deletes the form,
        // once settle() has run.
        EXPECT_EQ(win::GetWindowLong(hbar, win::GWL_WNDPROC), kDefaultProc);
        EXPECT_EQ(host->bars().bar("Task Pane")->Visible(), officePaneOpen);
        EXPECT_EQ(paneForms(), 0);
    }
}

TEST_P(EachBarHost, DisconnectionAfterTheUserHidTheBarLeavesNoProcedureBehind)
{
    auto host = start(GetParam().kind);
    host->clickLibrary();
    const HWND hbar = paneBarWindow(GetParam().mainClass, GetParam().dockClass);
    ASSERT_NE(hbar, 0u);
    // The user hides the bar before the add-in goes. Releasing the connector here drops this
    // test's last reference to it before the event loop runs.
    host->bars().bar("DossaraPane")->setVisible(false);
    host->disconnect();
    host->connector.reset();
    settle();
    EXPECT_EQ(win::GetWindowLong(hbar, win::GWL_WNDPROC), kDefaultProc);
    // The user data the add-in kept on the bar window is cleared to 0, as well as its procedure.
    EXPECT_EQ(win::GetWindowLongPtr(hbar, win::GWLP_USERDATA), 0);
    // Later messages reach the default procedure only.
    host->bars().bar("DossaraPane")->setVisible(true);
    win::SetWindowPos(hbar, 0, 0, 0, 240, 333, win::SWP_NOMOVE);
    MainFrame* frame = host->app->frames().first();
    win::setWindowGeometry(frame, QRect(frame->pos(), QSize(800, 500)));
    EXPECT_EQ(paneForms(), 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, EachBarHost,
                         ::testing::Values(BarCase{AppKind::Excel, "XLMAIN", "EXCEL2"},
                                           BarCase{AppKind::PowerPoint, "PP11FrameClass", "MsoCommandBarDock"}),
                         [](const auto& param) {
                             // Names each instance after its application, so test names read
                             // Hosts/EachBarHost.X/Excel or .../PowerPoint.
                             return param.param.kind == AppKind::Excel ? std::string("Excel") : "PowerPoint";
                         });

TEST_F(Office2003, FirstPaneInAnEmptyExcelMakesAWorkbookAndSizesTheSpacersByItsWindow)
{
    auto host = start(AppKind::Excel);
    EXPECT_EQ(host->app->documents()->Count(), 0);
    // The click adds a workbook when Excel has none open.
    host->clickLibrary();
    EXPECT_EQ(host->app->documents()->Count(), 1);
    const int height = host->app->activeWindow()->Height();
    // Spacer height depends on the active window's height: 500 gives 235 and 600 gives 220. Each
    // of the three disabled spacers also takes the window height as its width.
    const int expected = height < 540 ? 235 : 220;
    const auto spacers = host->bars().bar("DossaraPane")->controls()->list();
    ASSERT_EQ(spacers.size(), 3);
    for (CommandBarControl* spacer : spacers) {
        EXPECT_EQ(spacer->Height(), expected);
        EXPECT_EQ(spacer->Width(), height);
        EXPECT_FALSE(spacer->Enabled());
    }
}

TEST_F(Office2003, ExcelPrintPreviewRebuildsAShownPaneAtTheNextUpdate)
{
    auto host = start(AppKind::Excel);
    host->clickLibrary();
    QPointer<frmLibraryPane> before = host->global().gOfficeTaskPaneBar->TaskForm();
    // Control 109 is executed as print preview. After settle() the pending flag is clear, the old
    // form is deleted and a new form is parented to the same bar, whose procedure is subclassed
    // again.
    host->control(109)->Execute();
    settle();
    EXPECT_FALSE(host->global().gCommandBarControl->pPrintPreviewPending);
    EXPECT_TRUE(before.isNull());
    frmLibraryPane* after = host->global().gOfficeTaskPaneBar->TaskForm();
    ASSERT_NE(after, nullptr);
    const HWND hbar = paneBarWindow("XLMAIN", "EXCEL2");
    EXPECT_EQ(win::GetParent(win::handleOf(after)), hbar);
    EXPECT_NE(win::GetWindowLong(hbar, win::GWL_WNDPROC), kDefaultProc);

    // With the bar hidden only the pending flag goes.
    after->DoClose();
    settle();
    host->control(109)->Execute();
    EXPECT_FALSE(host->global().gCommandBarControl->pPrintPreviewPending);
    EXPECT_EQ(host->global().gOfficeTaskPaneBar->TaskForm(), nullptr);
}

TEST_F(Office2003, PrintPreviewOutsideWordRunsNoTimer)
{
    auto host = start(AppKind::PowerPoint);
    host->clickLibrary();
    host->control(109)->Execute();
    // Print preview in PowerPoint does not start the Word preview timer.
    EXPECT_FALSE(host->global().hiddenForm->timerWordPreview.isActive());
    // A tick without Word switches the watch off.
    host->global().hiddenForm->timerWordPreview.start();
    host->global().hiddenForm->timerWordPreview_Timer();
    EXPECT_FALSE(host->global().hiddenForm->timerWordPreview.isActive());
}

TEST_F(Office2003, WordGivesEachWindowItsBarAndFollowsPrintPreview)
{
    auto host = start(AppKind::Word);
    // With no document open, the click adds one, so one document exists afterwards.
    host->clickLibrary(); // no document: one is made first
    ASSERT_EQ(host->app->documents()->Count(), 1);
    Document* first = host->app->documents()->list().first();
    host->app->documents()->Add();
    Document* second = host->app->activeDocument();
    host->clickLibrary();
    VWordPaneControl& panes = *host->global().gWordPaneControl;
    ASSERT_EQ(panes.panes.size(), 2u);
    QList<HWND> frames;
    // Each Word bar is keyed by the decimal text of its window handle. The grandparent windows of
    // the two bars differ, so each document window has its own bar.
    for (const auto& [key, bar] : panes.panes) {
        ASSERT_NE(bar->TaskForm(), nullptr);
        EXPECT_EQ(win::GetParent(win::handleOf(bar->TaskForm())), bar->hbar);
        EXPECT_EQ(key, QString::number(bar->hbar));
        frames << win::GetParent(win::GetParent(bar->hbar));
    }
    EXPECT_NE(frames[0], frames[1]);
    EXPECT_EQ(paneForms(), 2);

    // The active window's pane again: the same bar and form.
    const frmLibraryPane* shown = panes.ShowTemplatePane();
    EXPECT_EQ(panes.panes.size(), 2u);
    EXPECT_EQ(paneForms(), 2);
    EXPECT_EQ(panes.ShowTemplatePane(), shown);

    // Print preview and back: the pane of that document is rebuilt once, then the watch stops.
    frmHidden& hidden = host->global().hiddenForm.get();
    host->control(109)->Execute();
    // After print preview the active view's type reads 4, and the timer is watching. The first
    // tick happens while the preview is still on.
    EXPECT_EQ(host->app->activeWindow()->view()->Type(), 4);
    EXPECT_TRUE(hidden.timerWordPreview.isActive());
    hidden.timerWordPreview_Timer();
    // Another document in front: the marked bar waits for its own.
    first->windows().first()->Activate();
    // With the first document in front, the tick does not rebuild any pane and the timer keeps
    // running.
    hidden.timerWordPreview_Timer();
    EXPECT_TRUE(hidden.timerWordPreview.isActive());
    second->windows().first()->Activate();
    // Changing the view type from 4 to 3 on the marked document lets the next tick rebuild that
    // document's pane once: the old form is deleted, a new one replaces it, and the timer stops.
    host->app->activeWindow()->view()->setType(3);
    QPointer<const frmLibraryPane> old = shown;
    hidden.timerWordPreview_Timer();
    settle();
    EXPECT_TRUE(old.isNull());
    EXPECT_FALSE(hidden.timerWordPreview.isActive());
    EXPECT_EQ(panes.panes.size(), 2u);
    EXPECT_EQ(paneForms(), 2);

    // Closing the other document takes its bar out; closing one in print preview stops the watch.
    first->Close();
    // Closing the first document removes its bar, leaving one pane.
    settle();
    EXPECT_EQ(panes.panes.size(), 1u);
    host->control(109)->Execute();
    hidden.timerWordPreview_Timer();
    // The second document is closed while its preview is still being watched. The next tick stops
    // the timer, and no bar or form is left.
    second->Close();
    settle();
    hidden.timerWordPreview_Timer();
    EXPECT_FALSE(hidden.timerWordPreview.isActive());
    EXPECT_TRUE(panes.panes.empty());
    EXPECT_EQ(paneForms(), 0);
}

TEST_F(Office2003, CloseItemClosesOnlyThePaneWhoseMenuWasOpened)
{
    auto host = start(AppKind::Word);
    host->app->documents()->Add();
    host->clickLibrary();
    Document* first = host->app->activeDocument();
    host->app->documents()->Add();
    host->clickLibrary();
    VWordPaneControl& panes = *host->global().gWordPaneControl;
    ASSERT_EQ(panes.panes.size(), 2u);
    VWordTaskPaneBar* keep = nullptr;
    frmLibraryPane* closing = nullptr;
    for (const auto& [key, bar] : panes.panes) {
        // Picks out the form of the first document's pane to close and the bar of the other
        // document to keep.
        if (bar->doc.local() == first)
            closing = bar->TaskForm();
        else
            keep = bar.get();
    }
    ASSERT_NE(closing, nullptr);
    ASSERT_NE(keep, nullptr);
    QStringList offered;
    // The chooser stands in for the user. It records the items the menu offered and picks the
    // Close item. It is reset right after the menu returns, so later menus are not answered
    // automatically.
    controls::PopupMenu::setChooser([&](const controls::PopupRecord& record) {
        offered = record.shown();
        return QStringLiteral("miOperateClose");
    });
    emit closing->btnOperate->DropDown();
    controls::PopupMenu::setChooser({});
    settle();
    EXPECT_TRUE(offered.contains("miOperateDeploy")); // always offered here
    EXPECT_FALSE(offered.contains("miOperateLock"));  // the library is not encrypted
    ASSERT_EQ(panes.panes.size(), 1u);
    // Only the pane whose operate menu was opened has gone; the remaining entry is the bar of the
    // other document.
    EXPECT_EQ(panes.panes.begin()->second.get(), keep);
    EXPECT_FALSE(host->global().gPaneShown);
    // The menu no longer acts for the pane that went.
    EXPECT_TRUE(host->global().hiddenForm->TaskForm.isNull());
}

TEST_F(Office2003, FolderItemsActOnlyOnASelectedNode)
{
    QDir().mkpath(work() + "plain/Empty");
    auto host = start(AppKind::Excel);
    host->clickLibrary();
    frmLibraryPane* form = host->global().gOfficeTaskPaneBar->TaskForm();
    ASSERT_NE(form, nullptr);
    const controls::TreeNode empty = form->tree->Nodes().Item(QStringLiteral("\\Empty\\"));
    // The left click selects the Empty folder node, which is the state a right-click menu needs.
    QTest::mouseClick(form->tree->viewport(), Qt::LeftButton, {}, form->tree->nodePosition(empty));
    // The selection goes while the menu is open (the tree was filled again, say): Delete has no folder to act on.
    int chosen = 0;
    // The chooser clears the selection while the menu is open before returning Delete. chosen must
    // then be 1, which shows the menu opened exactly once.
    controls::PopupMenu::setChooser([&](const controls::PopupRecord&) {
        ++chosen;
        form->tree->clearSelection();
        return QStringLiteral("miDeleteFolder");
    });
    QTest::mouseClick(form->tree->viewport(), Qt::RightButton, {}, form->tree->nodePosition(empty));
    controls::PopupMenu::setChooser({});
    settle();
    ASSERT_EQ(chosen, 1);
    EXPECT_TRUE(m_boxes.shown().isEmpty()); // no "delete this folder?" for no folder
    EXPECT_TRUE(QFileInfo::exists(work() + "plain/Empty"));
}

TEST_F(Office2003, SaveAsOfAWorkingCopyExportsAPlainCopyAndNeverRunsTheBuiltIn)
{
    const QString outFolder = work() + "out/";
    QDir().mkpath(outFolder);
    // Each case sets whether the dialog is confirmed, which target it returns, whether the file
    // must then exist, and whether one failure box must show. The failing target lies in folders
    // that do not exist.
    const struct
    {
        const char* name;
        bool confirm;
        QString target;
        bool written;
        bool failureShown;
    } cases[] = {
        {"cancelled", false, QString(), false, false},
        {"confirmed", true, outFolder + "Copy.doc", true, false},
        {"failing", true, work() + "missing/folder/Copy.doc", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 2 makes the encrypted Secret library current, so the opened document becomes a
        // working copy.
        saveConfig(2);
        auto host = start(AppKind::Word);
        CGlobal& g = host->global();
        TCryptVO trailer;
        trailer.islibrary = true;
        trailer.password = "DOCPASSWORDX";
        trailer.openPassword = trailer.decryptPassword = kLock;
        testsupport::writeFile(work() + "plain.bin", "library text");
        // The document is encrypted into the Secret library with the library's lock as its open
        // password. It is then opened through its library key, and the memory business object must
        // report its path as a virtual file.
        TCryptBO().EncryptFile(work() + "plain.bin", work() + "secret/Report.doc", trailer);
        g.documentControl->DoOpen("\\Report.doc");
        Document* doc = host->app->activeDocument();
        ASSERT_NE(doc, nullptr);
        const QString workingCopy = doc->FullName();
        ASSERT_TRUE(g.gMemoryBO->isVirtualFile(workingCopy));
        // The document password the working copy is saved with.
        const QString password = QStringLiteral("DOCPASSWORDX");
        doc->setPassword(password);

        QString initial;
        // Records the name the dialog proposes, returns the case's target as the selection, and
        // confirms or cancels the dialog as the case says.
        host->app->setFileDialogHandler([&](FileDialog& dialog) {
            initial = dialog.InitialFileName();
            dialog.setSelected({c.target});
            return c.confirm;
        });
        const int boxes = m_boxes.shown().size();
        CommandBarControl* saveAs = host->control(748);
        ASSERT_NE(saveAs, nullptr);
        // Office's Save As is off for a working copy: the hook hears it as Office would raise it.
        bool cancel = false;
        // The Click signal is emitted with cancel passed by reference, as Office raises it. The
        // hook sets cancel, and the bars never record command 748 as executed.
        emit saveAs->Click(saveAs, cancel);
        EXPECT_TRUE(cancel);
        EXPECT_FALSE(host->bars().executedCommands.contains(748));
        EXPECT_EQ(initial, QDir(modSpecialFolder::GetMyDocumentsFolder()).filePath("Report.doc"));
        EXPECT_EQ(QFileInfo::exists(c.target), c.written);
        if (c.written) {
            // The exported copy is not sealed with a password envelope, and the open document now
            // carries the target's name.
            EXPECT_FALSE(PasswordEnvelope::isSealed(testsupport::readFile(c.target)));
            EXPECT_EQ(doc->FullName(), c.target);
        } else {
            // On cancel or failure the document keeps the working copy's name and its password.
            EXPECT_EQ(doc->FullName(), workingCopy);
            EXPECT_EQ(doc->Password(), password);
        }
        EXPECT_EQ(m_boxes.shown().size() - boxes, c.failureShown ? 1 : 0);
    }
}

TEST_F(Office2003, SaveAsOfOtherDocumentsIsLeftToOffice)
{
    auto host = start(AppKind::Word);
    host->app->documents()->Add();
    bool cancel = false;
    CommandBarControl* saveAs = host->control(748);
    emit saveAs->Click(saveAs, cancel);
    // For a document that is not a working copy, the hook leaves cancel false, so Office goes on
    // with its own Save As.
    EXPECT_FALSE(cancel);
}

TEST_F(Office2003, AutomationShowsTheBarPaneAtTheNode)
{
    for (const AppKind kind : {AppKind::Word, AppKind::Excel}) {
        auto host = start(kind);
        // Calls DoLibrary through the object the add-in exposes to automation. The pane shows with
        // its root node selected, and exactly one form exists in both Word and Excel.
        const com::Object automation = com::toObject(host->app->addIns()->list().first()->Object());
        automation.call("DoLibrary", {1, QString()});
        EXPECT_TRUE(host->global().gPaneShown);
        frmLibraryPane* form = kind == AppKind::Word
                                   ? host->global().gWordPaneControl->panes.begin()->second->TaskForm()
                                   : host->global().gOfficeTaskPaneBar->TaskForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->tree->SelectedItem().Key(), "\\");
        EXPECT_EQ(paneForms(), 1);
    }
}

TEST_F(Office2003, LibraryButtonWithoutAValidLibraryStartsTheLauncherAndShowsNothing)
{
    const QString record = work() + "launcher-args";
    // Dossaros.exe is replaced by a program that records its arguments, and the library list is
    // emptied only in the config held in memory. The click then starts the launcher with "ppt" and
    // creates neither pane nor bar.
    testsupport::recordingProgram(m_program + "Dossaros.exe", record);
    auto host = start(AppKind::PowerPoint);
    host->global().gConfigBO->getConfigVO()->setLibList({});
    host->clickLibrary();
    EXPECT_EQ(testsupport::recordedArguments(record), "ppt\n");
    EXPECT_FALSE(host->global().gPaneShown);
    EXPECT_FALSE(host->bars().bar("DossaraPane"));
}

TEST_F(Office2003, LowPaneKeepsTheSizesOfWhatDoesNotFit)
{
    auto host = start(AppKind::Excel);
    host->clickLibrary();
    frmLibraryPane* form = host->global().gOfficeTaskPaneBar->TaskForm();
    ASSERT_NE(form, nullptr);
    // At 400 the frame is 42 less than the pane and the tree 27 less than the frame. The cases
    // that follow are traced from that start.
    form->ResizePane(400);
    ASSERT_EQ(form->Frame1->height(), 358);
    ASSERT_EQ(form->tree->height(), 331);
    const struct
    {
        int h;
        int frame;
        int tree;
    } cases[] = {{300, 258, 231}, {60, 18, 231}, {41, 18, 231}, {69, 27, 0}};
    for (const auto& c : cases) {
        form->ResizePane(c.h);
        EXPECT_EQ(form->Frame1->height(), c.frame) << c.h;
        EXPECT_EQ(form->tree->height(), c.tree) << c.h;
    }
}

TEST_F(Office2003, ThePaneShowsItsButtonsWholeInsideItsGroup)
{
    auto host = start(AppKind::Excel);
    host->clickLibrary();
    frmLibraryPane* form = host->global().gOfficeTaskPaneBar->TaskForm();
    ASSERT_NE(form, nullptr);
    // The bar sizes the pane's parts once its window is shown and has its size.
    form->window()->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->TaskPanel1->pos() == QPoint(0, 0); }));
    EXPECT_EQ(testsupport::cutTexts(form), QStringList());
}
