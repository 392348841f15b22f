/*
 * Tests the layer that gives registered QWidgets Windows-style window handles with class names,
 * parents, window procedures, per-window user data and messages. registerWindow ties a widget to a
 * class name and returns its HWND. FindWindowEx, SetParent, SetWindowPos, GetWindowLongPtr and
 * SendMessage then act on the widget through that handle. Two free procedures chain to the
 * procedures they replaced through globals and record in g_seen what reaches them. This lets the
 * subclass test check the order in which they are installed and removed.
 */
#include "TestEnv.h"
#include "win/Windows.h"

#include <QCloseEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace win;

namespace {

// Counts kept by the procedures: the WM_SIZE messages with the last width and height, and how many
// messages the outer procedure passed on.
struct Seen
{
    int sizes = 0;
    int lastWidth = 0;
    int lastHeight = 0;
    int forwarded = 0;
};
Seen g_seen;
// The procedure that recordingProc replaced. It receives every message so the default handling
// still runs.
LONG_PTR g_previous = 0;

LRESULT recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SIZE) {
        ++g_seen.sizes;
        // WM_SIZE carries the width in the low 16 bits of lParam and the height in the high 16
        // bits.
        g_seen.lastWidth = LOWORD(lParam);
        g_seen.lastHeight = HIWORD(lParam);
    }
    return CallWindowProc(g_previous, hwnd, msg, wParam, lParam);
}

LRESULT outerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The procedure that outerProc replaced. The test expects it to be recordingProc, so every message
// goes outer, then recording, then default.
LONG_PTR g_outerPrevious = 0;
LRESULT outerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ++g_seen.forwarded;
    return CallWindowProc(g_outerPrevious, hwnd, msg, wParam, lParam);
}

// A widget whose close can be refused. asked counts the close events, and refuse decides whether
// each one is ignored.
class RefusingWindow : public QWidget
{
public:
    bool refuse = true;
    int asked = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++asked;
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

// Each test keeps its top-level windows apart from those of other test processes on the bus.
class Windows : public testsupport::IsolatedTest
{
};

} // namespace

TEST_F(Windows, FindWindowExWalksChildrenAndTopLevelsInOrder)
{
    auto main1 = std::make_unique<QWidget>();
    auto main2 = std::make_unique<QWidget>();
    const HWND m1 = registerWindow(main1.get(), "XLMAIN");
    const HWND m2 = registerWindow(main2.get(), "XLMAIN"); // newest window is in front
    auto* dockA = new QWidget(main1.get());
    auto* dockB = new QWidget(main1.get());
    const HWND a = registerWindow(dockA, "EXCEL2");
    const HWND b = registerWindow(dockB, "EXCEL2");
    auto* bar = new QWidget(dockB);
    bar->setWindowTitle("Pane");
    const HWND h = registerWindow(bar, "MsoCommandBar");

    // With no parent, top-level windows are searched from the front. Passing the last match
    // continues after it: m2, then m1, then none.
    EXPECT_EQ(FindWindowEx(0, 0, "XLMAIN", QString()), m2);
    EXPECT_EQ(FindWindowEx(0, m2, "XLMAIN", QString()), m1);
    EXPECT_EQ(FindWindowEx(0, m1, "XLMAIN", QString()), 0u);
    // Bringing m1 to the front changes the search order, so the first match is now m1.
    bringToFront(m1);
    EXPECT_EQ(FindWindow("xlmain", QString()), m1); // class names ignore letter case

    EXPECT_EQ(FindWindowEx(m1, 0, "EXCEL2", QString()), a);
    EXPECT_EQ(FindWindowEx(m1, a, "EXCEL2", QString()), b);
    EXPECT_EQ(FindWindowEx(m1, b, "EXCEL2", QString()), 0u);
    EXPECT_EQ(FindWindowEx(a, 0, "MsoCommandBar", "Pane"), 0u);
    EXPECT_EQ(FindWindowEx(b, 0, "MsoCommandBar", "Pane"), h);
    EXPECT_EQ(FindWindowEx(b, 0, "MsoCommandBar", "pane"), 0u); // titles compare exactly
    EXPECT_EQ(FindWindowEx(b, 0, "MsoCommandBar", ""), 0u);     // an empty title is not "any title"
    // With neither class nor title given, any child matches.
    EXPECT_EQ(FindWindowEx(b, 0, QString(), QString()), h);
    EXPECT_EQ(GetParent(h), b);
    EXPECT_EQ(windowClass(h), "MsoCommandBar");

    // Destroying a widget makes its handle invalid and drops it from the search. unregisterWindow
    // does the same for a widget that still exists.
    main2.reset();
    EXPECT_FALSE(IsWindow(m2));
    EXPECT_EQ(FindWindowEx(0, 0, "XLMAIN", QString()), m1);
    unregisterWindow(main1.get());
    EXPECT_EQ(FindWindowEx(0, 0, "XLMAIN", QString()), 0u);
}

TEST_F(Windows, SetParentKeepsVisibilityAndPositionsInClientArea)
{
    QWidget bar;
    bar.resize(235, 480);
    bar.show();
    const HWND hbar = registerWindow(&bar, "MsoCommandBar");
    auto form = std::make_unique<QWidget>();
    form->show();
    const HWND hform = handleOf(form.get());

    // SetParent returns the previous parent, which is none for a top-level form.
    EXPECT_EQ(SetParent(hform, hbar), 0u);
    EXPECT_EQ(form->parentWidget(), &bar);
    EXPECT_TRUE(form->isVisible());
    RECT rect;
    ASSERT_TRUE(GetClientRect(hbar, &rect));
    EXPECT_EQ(rect.right, 235);
    EXPECT_EQ(rect.bottom, 480);
    ASSERT_TRUE(SetWindowPos(hform, 0, 0, 0, rect.right, rect.bottom, SWP_NOACTIVATE));
    EXPECT_EQ(form->geometry(), QRect(0, 0, 235, 480));
    // SWP_NOSIZE ignores the zero size given and only moves the form to 7,9.
    ASSERT_TRUE(SetWindowPos(hform, 0, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_EQ(form->geometry(), QRect(7, 9, 235, 480));

    EXPECT_EQ(SetParent(hform, 0), hbar);
    EXPECT_EQ(form->parentWidget(), nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(SetParent(hform, 0x7fffff0), 0u); // no such window: nothing changes
    EXPECT_EQ(form->parentWidget(), nullptr);
    EXPECT_FALSE(GetClientRect(0x7fffff0, &rect));
}

TEST_F(Windows, SubclassSeesResizeAsSizeMessageAndForwards)
{
    QWidget bar; // hidden: a window still hears of its new size at once
    const HWND h = registerWindow(&bar, "MsoCommandBar");
    g_seen = {};
    // A newly registered window's procedure is DefWindowProc.
    EXPECT_EQ(GetWindowLong(h, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&DefWindowProc));
    // Each SetWindowLong returns the procedure it replaced, which is kept for forwarding. The
    // second call therefore hands back recordingProc.
    g_previous = SetWindowLong(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&recordingProc));
    g_outerPrevious = SetWindowLong(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&outerProc));
    EXPECT_EQ(g_outerPrevious, reinterpret_cast<LONG_PTR>(&recordingProc));

    // A resize through SetWindowPos arrives as one WM_SIZE that passes through the outer procedure
    // and then the inner one.
    SetWindowPos(h, 0, 0, 0, 230, 500, SWP_NOMOVE);
    EXPECT_EQ(g_seen.sizes, 1);
    EXPECT_EQ(g_seen.forwarded, 1); // the outer procedure passed it on to the inner one
    EXPECT_EQ(g_seen.lastWidth, 230);
    EXPECT_EQ(g_seen.lastHeight, 500);

    bar.show();
    // A resize made on the widget itself also reaches the procedures as WM_SIZE.
    bar.resize(230, 520);
    EXPECT_EQ(g_seen.sizes, 2);
    EXPECT_EQ(g_seen.lastHeight, 520);

    // Putting the previous procedures back ends the subclassing.
    SetWindowLong(h, GWL_WNDPROC, g_outerPrevious);
    SetWindowLong(h, GWL_WNDPROC, g_previous);
    bar.resize(200, 200);
    EXPECT_EQ(g_seen.sizes, 2);
}

TEST_F(Windows, UserDataIsPerWindowAndGoesWithIt)
{
    auto first = std::make_unique<QWidget>();
    QWidget second;
    const HWND a = registerWindow(first.get(), "MsoCommandBar");
    const HWND b = registerWindow(&second, "MsoCommandBar");
    EXPECT_EQ(GetWindowLongPtr(a, GWLP_USERDATA), 0);
    // SetWindowLongPtr returns the previous user data, which is 0 on a new window, and each window
    // keeps its own value.
    EXPECT_EQ(SetWindowLongPtr(a, GWLP_USERDATA, 0x1234), 0);
    EXPECT_EQ(SetWindowLongPtr(b, GWLP_USERDATA, 0x5678), 0);
    EXPECT_EQ(GetWindowLongPtr(a, GWLP_USERDATA), 0x1234);
    EXPECT_EQ(GetWindowLongPtr(b, GWLP_USERDATA), 0x5678);
    // Setting the value does not touch the window procedure; clearing it gives the old value back.
    EXPECT_EQ(GetWindowLong(a, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&DefWindowProc));
    // GWL_USERDATA reaches the same slot as GWLP_USERDATA.
    EXPECT_EQ(SetWindowLongPtr(a, GWL_USERDATA, 0), 0x1234);
    EXPECT_EQ(GetWindowLongPtr(a, GWLP_USERDATA), 0);
    SetWindowLongPtr(a, GWLP_USERDATA, 0x1234);
    first.reset();
    // Once its widget is destroyed, the handle reads 0 and a set returns 0, so no value outlives
    // the window.
    EXPECT_EQ(GetWindowLongPtr(a, GWLP_USERDATA), 0);
    EXPECT_EQ(SetWindowLongPtr(a, GWLP_USERDATA, 1), 0);
}

TEST_F(Windows, TextAndCloseGoThroughTheWindowProcedure)
{
    RefusingWindow window;
    window.show();
    const HWND h = registerWindow(&window, "OpusApp");
    ASSERT_TRUE(SetWindowTextA(h, QString::fromUtf8("Budget \xE2\x82\xAC \xE4\xB8\xAD.doc")));
    EXPECT_EQ(GetWindowText(h), QString::fromUtf8("Budget \xE2\x82\xAC ?.doc")); // the code page has no CJK
    // SetWindowText sets the title unchanged, unlike the narrow variant above.
    SetWindowText(h, QString::fromUtf8("\xE4\xB8\xAD"));
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("\xE4\xB8\xAD"));

    // WM_CLOSE reaches the widget's closeEvent. The first one is refused, so the window stays
    // shown until refuse is cleared.
    SendMessage(h, WM_CLOSE, 0, 0);
    EXPECT_EQ(window.asked, 1);
    EXPECT_TRUE(window.isVisible()); // its own close handling refused
    window.refuse = false;
    SendMessage(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(Windows, ThemeQueriesFollowTheSetting)
{
    EXPECT_NE(IsThemeActive(), 0);
    EXPECT_NE(IsAppThemed(), 0);
    // The theme setting is global, so the test turns it back on before it ends.
    setThemed(false);
    EXPECT_EQ(IsThemeActive(), 0);
    EXPECT_EQ(IsAppThemed(), 0);
    setThemed(true);
}
