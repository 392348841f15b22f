/*
 * Checks that the simulated applications build the native window tree an add-in walks with window
 * functions: main window classes, docks holding command bar windows, one Word main window per
 * document window, PowerPoint's frame class per version with its MDI document windows, and what a
 * close message does. findBar searches the tree the way an add-in does, addPaneBar makes a
 * left-docked bar sized by three disabled spacers, and barProc, swapped in as the bar's window
 * procedure, counts resize messages before passing every message on to the procedure it replaced.
 */
#include "TestEnv.h"
#include "office/CommandBar.h"
#include "office/CommandBarControl.h"
#include "office/CommandBarControls.h"
#include "office/CommandBars.h"
#include "office/Document.h"
#include "office/DocumentWindow.h"
#include "office/Documents.h"
#include "office/ExcelApplication.h"
#include "office/MainFrame.h"
#include "office/PowerPointApplication.h"
#include "office/WordApplication.h"
#include "win/Windows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace office;
using namespace win;

namespace {

// The bar search of an add-in: every main window, every dock in it, the first bar window of that title.
HWND findBar(const QString& mainClass, const QString& dockClass, const QString& title)
{
    // Returns the first bar found, or 0; each loop ends when FindWindowEx returns 0 after the last
    // sibling.
    HWND main = 0;
    do {
        main = FindWindowEx(0, main, mainClass, QString());
        HWND dock = 0;
        do {
            dock = FindWindowEx(main, dock, dockClass, QString());
            // A bar is matched by class "MsoCommandBar" and by its exact title.
            if (HWND bar = FindWindowEx(dock, 0, "MsoCommandBar", title))
                return bar;
        } while (dock != 0);
    } while (main != 0);
    return 0;
}

CommandBar* addPaneBar(OfficeApplication& app)
{
    // The name "LibraryPane" becomes the bar window's title that findBar searches for.
    auto* bar = qobject_cast<CommandBar*>(app.commandBars()->Add("LibraryPane", msoBarLeft, QVariant(), true));
    for (int i = 0; i < 3; ++i) {
        auto* spacer = qobject_cast<CommandBarControl*>(
            bar->controls()->Add(QVariant(), QVariant(), QVariant(), QVariant(), true));
        spacer->setHeight(235);
        spacer->setWidth(500);
        spacer->setEnabled(false);
    }
    bar->setVisible(true);
    return bar;
}

// Counts WM_SIZE messages while barProc is installed.
int g_sizes = 0;
// Holds the replaced procedure, which barProc calls and the test puts back.
LONG_PTR g_previous = 0;
LRESULT barProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SIZE)
        ++g_sizes;
    // Every message, WM_SIZE included, still reaches the previous procedure, so the bar keeps its
    // own handling.
    return CallWindowProc(g_previous, hwnd, msg, wParam, lParam);
}

class WindowTree : public testsupport::IsolatedTest
{
};

} // namespace

TEST_F(WindowTree, PaneBarWindowsAreFoundAsInOffice2003)
{
    ExcelApplication excel("11.0");
    excel.setVisible(true);
    excel.documents()->Add();
    // No bar before one is added, so the later find is surely the new bar.
    EXPECT_EQ(findBar("XLMAIN", "EXCEL2", "LibraryPane"), 0u);
    CommandBar* bar = addPaneBar(excel);
    const HWND hbar = findBar("XLMAIN", "EXCEL2", "LibraryPane");
    ASSERT_NE(hbar, 0u);
    EXPECT_EQ(GetWindowText(GetParent(hbar)), "MsoDockLeft");

    // The bar is as wide as its widest control, and as tall as the dock.
    RECT rect;
    GetClientRect(hbar, &rect);
    EXPECT_EQ(rect.right, 235);
    // The height is kept to check the later growth against it.
    const int tall = rect.bottom;
    EXPECT_GT(tall, 300);

    // A form placed in the bar follows the bar window's size through the subclassed procedure.
    auto form = std::make_unique<QWidget>();
    form->show();
    // The form's native window is reparented into the bar window.
    SetParent(handleOf(form.get()), hbar);
    g_sizes = 0;
    // The procedure is swapped before the resize and restored afterwards, so barProc sees only
    // messages from this step.
    g_previous = SetWindowLong(hbar, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&barProc));
    MainFrame* frame = excel.frames().first();
    // Growing the frame by 60 must reach the bar as at least one WM_SIZE and make it exactly 60
    // taller.
    frame->resize(frame->width(), frame->height() + 60);
    EXPECT_GE(g_sizes, 1);
    GetClientRect(hbar, &rect);
    EXPECT_EQ(rect.bottom, tall + 60);
    SetWindowLong(hbar, GWL_WNDPROC, g_previous);

    // Hiding and showing the bar keeps its window (and the form in it).
    bar->setVisible(false);
    // While hidden, the bar is still the same window under the same dock.
    EXPECT_EQ(FindWindowEx(GetParent(hbar), 0, "MsoCommandBar", "LibraryPane"), hbar);
    EXPECT_FALSE(windowFromHandle(hbar)->isVisible());
    bar->setVisible(true);
    EXPECT_EQ(findBar("XLMAIN", "EXCEL2", "LibraryPane"), hbar);
    EXPECT_EQ(form->parentWidget(), windowFromHandle(hbar));

    // Deleting the bar hands the form back instead of destroying it.
    bar->Delete();
    // Delete defers the destruction; sending the posted deferred-delete events carries it out
    // before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(findBar("XLMAIN", "EXCEL2", "LibraryPane"), 0u);
    EXPECT_EQ(form->parentWidget(), nullptr);
}

TEST_F(WindowTree, WordHasAMainWindowPerDocumentWindow)
{
    WordApplication word("11.0");
    // Even with no document, Word 11.0 has a main window titled "Microsoft Word".
    EXPECT_NE(FindWindow("OpusApp", "Microsoft Word"), 0u); // the empty main window
    auto* d1 = qobject_cast<Document*>(word.documents()->Add());
    auto* d2 = qobject_cast<Document*>(word.documents()->Add());
    addPaneBar(word);
    const HWND first = FindWindowEx(0, 0, "OpusApp", QString());
    EXPECT_EQ(GetWindowText(first), "Document2 - Microsoft Word"); // the active window is in front
    const HWND second = FindWindowEx(0, first, "OpusApp", QString());
    EXPECT_EQ(GetWindowText(second), "Document1 - Microsoft Word");
    // Exactly two OpusApp windows, with the active document's window first.
    EXPECT_EQ(FindWindowEx(0, second, "OpusApp", QString()), 0u);
    // Each window has its own copy of the bar.
    const HWND bar2 = findBar("OpusApp", "MsoCommandBarDock", "LibraryPane");
    d1->Activate();
    const HWND bar1 = findBar("OpusApp", "MsoCommandBarDock", "LibraryPane");
    // After d1 is activated the search finds a different bar, the copy under Document1's main
    // window.
    EXPECT_NE(bar1, bar2);
    EXPECT_EQ(GetParent(GetParent(bar1)), second);

    d2->ActiveWindow()->setProperty("Caption", "Budget.doc");
    EXPECT_EQ(GetWindowText(first), "Budget.doc - Microsoft Word");
    // WM_CLOSE on a document's main window closes that document.
    SendMessage(first, WM_CLOSE, 0, 0);
    EXPECT_EQ(word.documents()->Count(), 1);
    EXPECT_FALSE(IsWindow(first));
}

TEST_F(WindowTree, PowerPointDocumentWindowsAndFrameClass)
{
    struct Case
    {
        const char* version;
        const char* frameClass;
    };
    // Versions 14.0 and 16.0 share the class "PPTFrameClass".
    for (const Case& c : {Case{"11.0", "PP11FrameClass"}, Case{"12.0", "PP12FrameClass"}, Case{"14.0", "PPTFrameClass"},
                          Case{"16.0", "PPTFrameClass"}}) {
        PowerPointApplication ppt(c.version);
        EXPECT_EQ(ppt.frameClassName(), c.frameClass);
        EXPECT_NE(FindWindow(c.frameClass, QString()), 0u) << c.version;
    }

    PowerPointApplication ppt("11.0");
    ppt.documents()->Add(-1);
    ppt.documents()->Add(-1);
    const HWND frame = FindWindow("PP11FrameClass", QString());
    const HWND client = FindWindowEx(frame, 0, "MDIClient", QString());
    ASSERT_NE(client, 0u);
    const QString caption = ppt.ActiveWindow()->property("Caption").toString();
    EXPECT_EQ(caption, "Presentation2");
    // Document windows under the MDI client have class "mdiClass" and the window's caption as
    // title.
    const HWND doc = FindWindowEx(client, 0, "mdiClass", caption);
    ASSERT_NE(doc, 0u);
    EXPECT_NE(FindWindowEx(client, 0, "mdiClass", "Presentation1"), 0u);
    // The title set through the window functions is the window's caption.
    SetWindowTextA(doc, "Report.ppt");
    EXPECT_EQ(ppt.ActiveWindow()->property("Caption").toString(), "Report.ppt");
    SetWindowTextA(frame, "Microsoft PowerPoint");
    EXPECT_EQ(GetWindowText(frame), "Microsoft PowerPoint");
}

TEST_F(WindowTree, CloseMessageQuitsExcelUnlessAWorkbookRefuses)
{
    ExcelApplication excel("11.0");
    int quits = 0;
    QObject::connect(&excel, &OfficeApplication::quitted, [&] { ++quits; });
    auto* wb = qobject_cast<Document*>(excel.documents()->Add());
    bool refuse = true;
    // The handler cancels exactly while refuse is true.
    QObject::connect(&excel, &ExcelApplication::WorkbookBeforeClose, [&](QObject*, bool& cancel) { cancel = refuse; });
    wb->setContent("x");
    const HWND main = FindWindow("XLMAIN", QString());
    SendMessage(main, WM_CLOSE, 0, 0);
    // A refused close sends no quit and keeps the main window.
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(FindWindow("XLMAIN", QString()), main);
    refuse = false;
    SendMessage(main, WM_CLOSE, 0, 0);
    // The second close quits once and destroys the main window.
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(excel.hasQuit());
    EXPECT_EQ(FindWindow("XLMAIN", QString()), 0u);
}
