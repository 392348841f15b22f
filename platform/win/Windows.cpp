/*
 * Emulates Win32 window calls over QWidgets. Each widget keeps its handle, class, window procedure
 * and user value as dynamic properties, and qApp keeps the handle counter, the front-to-back order
 * of top-level windows and the theme setting. A handle with the remote bit stands for another
 * process's window and is answered through the session-bus helpers of detail. Messages go through
 * the stored procedure, or DefWindowProc when there is none. Once a procedure is set, resizes
 * reach it as WM_SIZE.
 */
#include "win/Windows.h"

#include "win/CodePage.h"
#include "win/WindowExport.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QVariant>
#include <QWidget>
#include <climits>

namespace win {

namespace {

// Widget and application properties that carry the window state (see the header for why not statics).
const char* const kHandle = "_win_hwnd";
const char* const kClass = "_win_class";
const char* const kProc = "_win_proc";
const char* const kUserData = "_win_userdata";
const char* const kFiltered = "_win_filtered";
const char* const kNextHandle = "_win_next_hwnd";
// Handles of top-level windows, front first; it may still hold handles of windows that have since
// become children, which topLevelInOrder skips.
const char* const kOrder = "_win_order";
// Stored as the opposite of the setting, so that an unset property reads false and themes are on.
const char* const kUnthemed = "_win_unthemed";

// Turns resizes into WM_SIZE for windows whose procedure was replaced.
class SizeWatcher : public QObject
{
public:
    // Returning false lets the widget still handle the resize. An 800 by 600 resize sends lParam
    // 0x02580320: 800 (0x320) in the low word and 600 (0x258) in the high word.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            SendMessage(handleOf(widget), WM_SIZE, 0, MAKELPARAM(size.width(), size.height()));
        }
        return false;
    }
};

SizeWatcher* sizeWatcher()
{
    static SizeWatcher* watcher = [] {
        auto* w = new SizeWatcher;
        w->setParent(qApp);
        return w;
    }();
    return watcher;
}

void watchSize(QWidget* widget)
{
    // The flag is on the widget, so a second subclassing, or another copy of this code with its
    // own watcher, never adds a second filter that would double each WM_SIZE.
    if (widget->property(kFiltered).toBool())
        return;
    widget->installEventFilter(sizeWatcher());
    widget->setProperty(kFiltered, true);
}

QVariantList order()
{
    return qApp ? qApp->property(kOrder).toList() : QVariantList();
}

void setOrder(const QVariantList& list)
{
    if (qApp)
        qApp->setProperty(kOrder, list);
}

// Windows from the order list come first, skipping any that are gone, now have a parent, or
// repeat; top-level widgets with a handle but missing from the list follow in Qt's order.
QList<QWidget*> topLevelInOrder()
{
    QList<QWidget*> result;
    for (const QVariant& h : order()) {
        QWidget* w = windowFromHandle(h.value<HWND>());
        if (w && !w->parentWidget() && !result.contains(w))
            result << w;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!result.contains(w) && !w->property(kHandle).isNull())
            result << w;
    }
    return result;
}

// A null class or title matches anything; the class is compared without case, the title exactly.
bool matches(QWidget* w, const QString& cls, const QString& title)
{
    if (!cls.isNull() && w->property(kClass).toString().compare(cls, Qt::CaseInsensitive) != 0)
        return false;
    return title.isNull() || w->windowTitle() == title;
}

// A null text stays null, so that "match any" survives the round trip through the ANSI code page.
QString throughAnsi(const QString& text)
{
    return text.isNull() ? text : fromAnsi(toAnsi(text));
}

} // namespace

HWND handleOf(QWidget* widget)
{
    if (!widget)
        return 0;
    const QVariant h = widget->property(kHandle);
    if (!h.isNull())
        return h.value<HWND>();
    // An unregistered widget never gets a new handle, so its old one stays dead.
    if (widget->property("_win_gone").toBool())
        return 0;
    // Handles start above small numbers so that 0 and truthy flags never pass for a window.
    const HWND next = qMax<HWND>(qApp->property(kNextHandle).value<HWND>(), 0x100) + 4;
    // The first handle is 0x104 (the unset counter reads 0, is raised to 0x100, and 4 is added);
    // the next is 0x108.
    qApp->setProperty(kNextHandle, QVariant::fromValue(next));
    widget->setProperty(kHandle, QVariant::fromValue(next));
    if (!widget->parentWidget()) {
        QVariantList list = order();
        list.prepend(QVariant::fromValue(next));
        setOrder(list);
    }
    return next;
}

HWND registerWindow(QWidget* widget, const QString& cls)
{
    // The class is set before the handle is given; top-level windows are then offered on the
    // session bus.
    widget->setProperty(kClass, cls);
    const HWND h = handleOf(widget);
    if (!widget->parentWidget())
        detail::exportWindows();
    return h;
}

namespace detail {

QList<quint64> localTopLevel()
{
    QList<quint64> result;
    for (QWidget* w : topLevelInOrder())
        result << handleOf(w);
    return result;
}

// Returns a pointer into list, so callers keep the list in a local while they use it.
const RemoteWindow* findRemote(const QList<RemoteWindow>& list, HWND hwnd)
{
    for (const RemoteWindow& r : list) {
        if (r.handle == hwnd)
            return &r;
    }
    return nullptr;
}

} // namespace detail

void unregisterWindow(QWidget* widget)
{
    if (!widget)
        return;
    // Dropping the handle from the order hides it from topLevelInOrder; _win_gone stops handleOf
    // from issuing a fresh one.
    const QVariant h = widget->property(kHandle);
    if (!h.isNull()) {
        QVariantList list = order();
        list.removeAll(h);
        setOrder(list);
    }
    widget->setProperty(kHandle, QVariant());
    widget->setProperty(kClass, QVariant());
    widget->setProperty("_win_gone", true);
}

QWidget* windowFromHandle(HWND hwnd)
{
    if (hwnd == 0 || !qApp)
        return nullptr;
    for (QWidget* w : QApplication::allWidgets()) {
        const QVariant h = w->property(kHandle);
        if (!h.isNull() && h.value<HWND>() == hwnd)
            return w;
    }
    return nullptr;
}

QString windowClass(HWND hwnd)
{
    // For another process's window, this asks every peer on the bus for its list.
    if (detail::isRemote(hwnd)) {
        const auto list = detail::remoteTopLevel();
        const detail::RemoteWindow* r = detail::findRemote(list, hwnd);
        return r ? r->windowClass : QString();
    }
    QWidget* w = windowFromHandle(hwnd);
    return w ? w->property(kClass).toString() : QString();
}

void bringToFront(HWND hwnd)
{
    // Removing first keeps each handle in the list only once; the handle itself is not checked.
    QVariantList list = order();
    list.removeAll(QVariant::fromValue(hwnd));
    list.prepend(QVariant::fromValue(hwnd));
    setOrder(list);
}

bool IsWindow(HWND hwnd)
{
    if (detail::isRemote(hwnd))
        return detail::findRemote(detail::remoteTopLevel(), hwnd) != nullptr;
    return windowFromHandle(hwnd) != nullptr;
}

HWND findLocal(HWND parent, HWND after, const QString& cls, const QString& title);

// A walk runs through the local top-level windows first and then the remote ones. When findLocal
// has no match after a local handle, the first matching remote window is returned, and a remote
// after continues past it.
HWND FindWindowEx(HWND parent, HWND after, const QString& cls, const QString& title)
{
    // Top-level windows of other processes come after this process's own.
    if (parent == 0 && detail::isRemote(after)) {
        const auto list = detail::remoteTopLevel();
        bool past = false;
        for (const detail::RemoteWindow& r : list) {
            if (past && (cls.isNull() || r.windowClass.compare(cls, Qt::CaseInsensitive) == 0) &&
                (title.isNull() || r.title == title))
                return r.handle;
            // past is set only after the test, so after itself is never returned; an after missing
            // from the list yields 0.
            past = past || r.handle == after;
        }
        return 0;
    }
    if (parent == 0) {
        const HWND local = findLocal(parent, after, cls, title);
        // A local match ends the search, and so does an after that is neither local nor remote.
        if (local != 0 || (after != 0 && !windowFromHandle(after)))
            return local;
        for (const detail::RemoteWindow& r : detail::remoteTopLevel()) {
            if ((cls.isNull() || r.windowClass.compare(cls, Qt::CaseInsensitive) == 0) &&
                (title.isNull() || r.title == title))
                return r.handle;
        }
        return 0;
    }
    return findLocal(parent, after, cls, title);
}

HWND findLocal(HWND parent, HWND after, const QString& cls, const QString& title)
{
    QList<QWidget*> candidates;
    // Under a parent, only its direct widget children are searched, in children() order.
    if (parent == 0) {
        candidates = topLevelInOrder();
    } else {
        QWidget* p = windowFromHandle(parent);
        if (!p)
            return 0;
        for (QObject* child : p->children()) {
            if (child->isWidgetType())
                candidates << static_cast<QWidget*>(child);
        }
    }
    int start = 0;
    if (after != 0) {
        QWidget* a = windowFromHandle(after);
        const int index = candidates.indexOf(a);
        // An after that is not among the candidates ends the search with 0 rather than starting
        // over.
        if (index < 0)
            return 0;
        start = index + 1;
    }
    for (int i = start; i < candidates.size(); ++i) {
        if (matches(candidates[i], cls, title))
            return handleOf(candidates[i]);
    }
    return 0;
}

HWND FindWindow(const QString& cls, const QString& title)
{
    return FindWindowEx(0, 0, cls, title);
}

HWND FindWindowExA(HWND parent, HWND after, const QString& cls, const QString& title)
{
    return FindWindowEx(parent, after, throughAnsi(cls), throughAnsi(title));
}

HWND GetParent(HWND hwnd)
{
    QWidget* w = windowFromHandle(hwnd);
    return w ? handleOf(w->parentWidget()) : 0;
}

HWND SetParent(HWND child, HWND newParent)
{
    QWidget* c = windowFromHandle(child);
    if (!c)
        return 0;
    QWidget* p = windowFromHandle(newParent);
    if (newParent != 0 && !p)
        return 0;
    const HWND previous = handleOf(c->parentWidget());
    const bool visible = !c->isHidden();
    // A child keeps its position in the new parent; a former top-level window starts at 0,0.
    const QPoint pos = c->parentWidget() ? c->pos() : QPoint(0, 0);
    c->setParent(p, p ? Qt::Widget : Qt::Window);
    c->move(pos);
    // setParent hides the widget, so a visible one is shown again.
    if (visible)
        c->show();
    // The window has become top-level, so it goes to the front of the order.
    if (!p)
        bringToFront(child);
    return previous;
}

bool GetClientRect(HWND hwnd, RECT* rect)
{
    QWidget* w = windowFromHandle(hwnd);
    if (!w || !rect)
        return false;
    *rect = RECT{0, 0, w->width(), w->height()};
    return true;
}

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    QWidget* w = windowFromHandle(hwnd);
    if (!w)
        return false;
    QRect geometry = w->geometry();
    if (!(flags & SWP_NOMOVE))
        geometry.moveTo(x, y);
    if (!(flags & SWP_NOSIZE))
        geometry.setSize(QSize(qMax(cx, 0), qMax(cy, 0)));
    setWindowGeometry(w, geometry);
    // Only HWND_TOP changes the order; any other insertAfter leaves it as it is.
    if (!(flags & SWP_NOZORDER) && insertAfter == HWND_TOP) {
        w->raise();
        if (!w->parentWidget())
            bringToFront(hwnd);
    }
    // Show runs before hide, so with both flags the window ends hidden.
    if (flags & SWP_SHOWWINDOW)
        w->show();
    if (flags & SWP_HIDEWINDOW)
        w->hide();
    return true;
}

void setWindowGeometry(QWidget* widget, const QRect& geometry)
{
    const QSize old = widget->size();
    widget->setGeometry(geometry);
    // A hidden widget only notes the resize for later; a window is told at once, as its procedure expects.
    if (!widget->isVisible() && old != geometry.size()) {
        // Clearing the pending flag keeps Qt from sending the same resize again when the widget is
        // shown.
        widget->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent event(geometry.size(), old);
        QCoreApplication::sendEvent(widget, &event);
    }
}

bool SetWindowText(HWND hwnd, const QString& text)
{
    if (!IsWindow(hwnd))
        return false;
    // The text travels as a pointer to the QString, and a procedure handling WM_SETTEXT must read
    // lParam that way.
    SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(&text));
    return true;
}

bool SetWindowTextA(HWND hwnd, const QString& text)
{
    return SetWindowText(hwnd, throughAnsi(text));
}

QString GetWindowText(HWND hwnd)
{
    if (detail::isRemote(hwnd)) {
        const auto list = detail::remoteTopLevel();
        const detail::RemoteWindow* r = detail::findRemote(list, hwnd);
        return r ? r->title : QString();
    }
    QWidget* w = windowFromHandle(hwnd);
    return w ? w->windowTitle() : QString();
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    QWidget* w = windowFromHandle(hwnd);
    if (w && index == GWLP_USERDATA)
        return w->property(kUserData).value<LONG_PTR>();
    if (!w || index != GWLP_WNDPROC)
        return 0;
    // An unset procedure reads as DefWindowProc's address, so the first subclasser's saved
    // previous procedure chains to the default handling.
    const LONG_PTR proc = w->property(kProc).value<LONG_PTR>();
    return proc ? proc : reinterpret_cast<LONG_PTR>(&DefWindowProc);
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    QWidget* w = windowFromHandle(hwnd);
    if (w && index == GWLP_USERDATA) {
        const LONG_PTR previous = w->property(kUserData).value<LONG_PTR>();
        w->setProperty(kUserData, QVariant::fromValue(value));
        return previous;
    }
    // Any other index, an unknown or remote handle, or a procedure of 0 changes nothing and
    // returns 0.
    if (!w || index != GWLP_WNDPROC || value == 0)
        return 0;
    const LONG_PTR previous = GetWindowLongPtr(hwnd, index);
    w->setProperty(kProc, QVariant::fromValue(value));
    // From here on, resizes reach the procedure as WM_SIZE.
    watchSize(w);
    return previous;
}

LRESULT CallWindowProc(LONG_PTR proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (proc == 0)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    return reinterpret_cast<WNDPROC>(proc)(hwnd, msg, wParam, lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    QWidget* w = windowFromHandle(hwnd);
    if (!w)
        return 0;
    if (msg == WM_CLOSE)
        w->close();
    else if (msg == WM_SETTEXT && lParam)
        w->setWindowTitle(*reinterpret_cast<const QString*>(lParam));
    return 0;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Another process's window hears only WM_CLOSE.
    if (detail::isRemote(hwnd)) {
        // The remote close waits without a time-out, and the result is 0 whatever happened.
        if (msg == WM_CLOSE)
            detail::closeRemote(hwnd);
        return 0;
    }
    if (!IsWindow(hwnd))
        return 0;
    return CallWindowProc(GetWindowLongPtr(hwnd, GWLP_WNDPROC), hwnd, msg, wParam, lParam);
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           LRESULT* result)
{
    if (result)
        *result = 0;
    // Flags are ignored. For a remote window the time-out is capped at INT_MAX, closeRemote raises
    // 0 to 1 ms, and *result stays 0.
    if (detail::isRemote(hwnd))
        return msg == WM_CLOSE && detail::closeRemote(hwnd, int(qMin<UINT>(timeoutMs, INT_MAX))) ? 1 : 0;
    if (!IsWindow(hwnd))
        return 0;
    // A local window is handled at once, whatever the time-out, and counts as handled.
    const LRESULT handled = SendMessage(hwnd, msg, wParam, lParam);
    if (result)
        *result = handled;
    return 1;
}

int IsThemeActive()
{
    return qApp && qApp->property(kUnthemed).toBool() ? 0 : 1;
}

int IsAppThemed()
{
    return IsThemeActive();
}

void setThemed(bool themed)
{
    if (qApp)
        qApp->setProperty(kUnthemed, !themed);
}

} // namespace win
