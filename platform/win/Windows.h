#pragma once

#include "win/WinExport.h"

#include <QString>
#include <QtGlobal>

class QWidget;
class QRect;

// Window functions over our own windows. A window is a QWidget; its handle is a small number handed out the first
// time the widget is asked for one, and its window class is a name given by whoever makes it ("OpusApp",
// "MsoCommandBar", ...). Everything a window carries (handle, class, window procedure) is kept on the widget and
// on the application object, not in this module's own statics, so that every module of a process that links its
// own copy of this code sees the same windows.
namespace win {

using HWND = quintptr;
using UINT = quint32;
using WPARAM = quintptr;
using LPARAM = qintptr;
using LRESULT = qintptr;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using LONG_PTR = qintptr;

struct WIN_EXPORT RECT
{
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;
};

inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_CLOSE = 0x0010;

inline constexpr int GWL_WNDPROC = -4;
inline constexpr int GWLP_WNDPROC = -4;
// One value of the window's own for whoever subclasses it (0 until set), so that a window procedure finds its
// object from the window instead of a table of its module.
inline constexpr int GWL_USERDATA = -21;
inline constexpr int GWLP_USERDATA = -21;

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr HWND HWND_TOP = 0;

inline LPARAM MAKELPARAM(int low, int high)
{
    return static_cast<LPARAM>((static_cast<quint32>(low) & 0xFFFF) | ((static_cast<quint32>(high) & 0xFFFF) << 16));
}
inline int LOWORD(LPARAM value)
{
    return static_cast<int>(value & 0xFFFF);
}
inline int HIWORD(LPARAM value)
{
    return static_cast<int>((value >> 16) & 0xFFFF);
}

// Makes a widget a window of the given class; returns its handle. A top-level window goes to the front of the
// window order.
WIN_EXPORT HWND registerWindow(QWidget* widget, const QString& windowClass);
// Takes a window out of the tree before it goes (FindWindowEx no longer finds it, its handle no longer works).
WIN_EXPORT void unregisterWindow(QWidget* widget);
// The handle of a widget (one is given when it has none); 0 for null.
WIN_EXPORT HWND handleOf(QWidget* widget);
// The widget of a handle; null when the window is gone or the handle was never given.
WIN_EXPORT QWidget* windowFromHandle(HWND hwnd);
WIN_EXPORT QString windowClass(HWND hwnd);
// Puts a top-level window at the front of the window order (activation does this too).
WIN_EXPORT void bringToFront(HWND hwnd);

WIN_EXPORT bool IsWindow(HWND hwnd);
// parent 0: the top-level windows, front first; after 0: from the first one. A null class or title matches any.
WIN_EXPORT HWND FindWindowEx(HWND parent, HWND after, const QString& windowClass, const QString& title);
WIN_EXPORT HWND FindWindow(const QString& windowClass, const QString& title);
// The same with texts that pass through the ANSI code page (characters it cannot hold become "?").
WIN_EXPORT HWND FindWindowExA(HWND parent, HWND after, const QString& windowClass, const QString& title);
WIN_EXPORT HWND GetParent(HWND hwnd);
// Makes child a child window of newParent (0: a top-level window); returns the previous parent. A visible child
// stays visible.
WIN_EXPORT HWND SetParent(HWND child, HWND newParent);
WIN_EXPORT bool GetClientRect(HWND hwnd, RECT* rect);
WIN_EXPORT bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// Moves and sizes a widget; a hidden one hears of its new size at once too (WM_SIZE), as a window would.
WIN_EXPORT void setWindowGeometry(QWidget* widget, const QRect& geometry);
WIN_EXPORT bool SetWindowText(HWND hwnd, const QString& text);
WIN_EXPORT bool SetWindowTextA(HWND hwnd, const QString& text);
WIN_EXPORT QString GetWindowText(HWND hwnd);

// Window procedures. Every window starts with DefWindowProc; subclassing replaces it and keeps the previous one,
// which the new procedure passes messages on to through CallWindowProc. A resize of the widget arrives as WM_SIZE
// (width and height in the low and high word of lParam). GWLP_USERDATA reads and writes the window's user value;
// Set returns the previous value. A window procedure cannot be set to 0.
WIN_EXPORT LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
WIN_EXPORT LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
inline LONG_PTR GetWindowLong(HWND hwnd, int index)
{
    return GetWindowLongPtr(hwnd, index);
}
inline LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value)
{
    return SetWindowLongPtr(hwnd, index, value);
}
WIN_EXPORT LRESULT CallWindowProc(LONG_PTR proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Default handling: WM_CLOSE closes the widget (its own close handling may refuse), WM_SETTEXT sets its title.
WIN_EXPORT LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Delivers a message through the window's current procedure and waits for its result.
WIN_EXPORT LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The same with a bound: a window of another process that has not handled the message within timeoutMs is given
// up on. Non-zero when the message was handled (its result in *result); 0 on a time-out or a window that is gone.
// A window of this process handles it at once. Another process's window hears only WM_CLOSE.
inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
WIN_EXPORT LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                                      LRESULT* result);

// Visual styles: a setting of the process, on by default.
WIN_EXPORT int IsThemeActive();
WIN_EXPORT int IsAppThemed();
WIN_EXPORT void setThemed(bool themed);

} // namespace win
