/*
 * Shared behaviour of the Office 2003 pane bars. ShowTaskPanel runs the steps in a fixed order: it
 * may hide Office's own task pane, adds the command bar if it is missing, shows the bar, attaches
 * the form as a child of the bar window, and sizes the form. While the form is attached, the bar
 * window is subclassed, with this bar stored in the window's user-data slot so that barWindowProc
 * can find it. Closing hides the bar, unloads the form, shows the Office task pane again if it was
 * hidden, and restores the window procedure. The destructor unloads the form and restores the
 * procedure too.
 */
#include "VPaneBar.h"

#include "Logging.h"

#include "CDocumentControl.h"
#include "ConnectionState.h"
#include "frmLibraryPane.h"
#include "win/Swallowed.h"

#include <QLoggingCategory>

namespace {

constexpr const char* kStepGoesOn = "the bar goes on without this step";

const QString kOfficeTaskPane = QStringLiteral("Task Pane");

} // namespace

VPaneBar::VPaneBar(ConnectionState& global, QString name, int position)
    : TaskPanelName(std::move(name)), m_global(global), TaskPanelPosition(position)
{
}

VPaneBar::~VPaneBar()
{
    // The unload runs inside a guard, so a failure is only logged and RestoreWindowProc still
    // runs. This matters because a window left subclassed would read a dead bar through its
    // user-data slot.
    win::guard(lcBar(), "releasing a pane bar", kStepGoesOn, [this] { UnloadTaskPanelForm(); });
    RestoreWindowProc();
}

frmLibraryPane& VPaneBar::loadTaskForm()
{
    // The QPointer turns null once the form is deleted, so a later call builds a new form and
    // calls handToForm again.
    if (!m_form) {
        m_form = new frmLibraryPane(m_global);
        handToForm(*m_form);
    }
    return *m_form;
}

com::Object VPaneBar::getCommandBars() const
{
    return m_global.hostApp().getObject(QStringLiteral("CommandBars"));
}

com::Object VPaneBar::bar() const
{
    return getCommandBars().getObject(QStringLiteral("Item"), {TaskPanelName});
}

bool VPaneBar::isOwnWindow(win::HWND hwnd)
{
    return hwnd != 0 && win::windowFromHandle(hwnd) != nullptr;
}

VPaneBar* VPaneBar::ofWindow(win::HWND hwnd)
{
    // The value is null when the slot was never set, or after RestoreWindowProc has cleared it.
    return reinterpret_cast<VPaneBar*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
}

win::HWND VPaneBar::findBarWindow(const QString& mainClass, const QString& dockClass, const QString& barName)
{
    // The outer loop walks each main window of mainClass, and the inner loop walks each dock of
    // dockClass under it. Each loop ends when FindWindowEx returns 0.
    win::HWND main = 0;
    do {
        main = win::FindWindowEx(0, main, mainClass, QString());
        win::HWND dock = 0;
        do {
            dock = win::FindWindowEx(main, dock, dockClass, QString());
            const win::HWND found = win::FindWindowEx(dock, 0, QStringLiteral("MsoCommandBar"), barName);
            // A bar window of another process is not ours to take.
            if (found != 0 && win::windowFromHandle(found))
                return found;
        } while (dock != 0);
    } while (main != 0);
    return 0;
}

void VPaneBar::ShowTaskPanel()
{
    TaskPanelShown = true;
    // With position 2, Office's own "Task Pane" bar is hidden first. RestoreOfficeTaskPane shows
    // it again when the bar closes.
    if (TaskPanelPosition == 2)
        HideOfficeTaskPane();
    if (!existTaskPanelBar())
        CreateTaskPanelBar();
    ShowTaskPanelBar();
    AttachPaneForm();
    PaintTaskPanel();
}

bool VPaneBar::existTaskPanelBar()
{
    for (const QVariant& item : getCommandBars().items()) {
        if (com::toObject(item).get(QStringLiteral("Name")).toString() == TaskPanelName)
            return true;
    }
    return false;
}

void VPaneBar::CreateTaskPanelBar()
{
    const com::Object newBar =
        getCommandBars().callObject(QStringLiteral("Add"), {TaskPanelName, TaskPanelPosition, QVariant(), true});
    prepareNewBar(newBar);
    // The spacer height depends on the active window's height, and the same height is used as each
    // spacer's width. For example, h = 500 gives a spacer height of 235, and h = 600 gives 220.
    const int h = m_global.hostApp().getObject(QStringLiteral("ActiveWindow")).get(QStringLiteral("Height")).toInt();
    const int size = h < 540 ? 235 : 220;
    // The bar stays hidden while its three disabled spacers are added, and is shown at the end.
    newBar.put(QStringLiteral("Visible"), false);
    newBar.put(QStringLiteral("Enabled"), true);
    const com::Object controls = newBar.getObject(QStringLiteral("Controls"));
    for (int i = 0; i < 3; ++i) {
        const com::Object spacer =
            controls.callObject(QStringLiteral("Add"), {QVariant(), QVariant(), QVariant(), QVariant(), true});
        spacer.put(QStringLiteral("Height"), size);
        spacer.put(QStringLiteral("Width"), h);
        spacer.put(QStringLiteral("Enabled"), false);
    }
    newBar.put(QStringLiteral("Visible"), true);
    newBar.put(QStringLiteral("Enabled"), true);
}

void VPaneBar::ShowTaskPanelBar()
{
    bar().put(QStringLiteral("Visible"), true);
}

void VPaneBar::HideTaskPanelBar()
{
    bar().put(QStringLiteral("Visible"), false);
}

bool VPaneBar::isTaskPanelBarVisible()
{
    return bar().get(QStringLiteral("Visible")).toBool();
}

bool VPaneBar::isTaskPanelVisible()
{
    // The bar window is checked first, so no COM call is made when there is no window.
    return barWindow() != 0 && existTaskPanelBar() && isTaskPanelBarVisible();
}

void VPaneBar::AttachPaneForm()
{
    const win::HWND window = findForAttach();
    if (!isOwnWindow(window))
        return;
    frmLibraryPane& form = loadTaskForm();
    // Placed first, then shown: it never appears as a window of its own.
    win::SetParent(win::handleOf(&form), window);
    form.showModeless();
    // A window is subclassed only once. Nothing happens if a previous procedure is already kept or
    // the window already carries a bar. The user-data slot is set before the procedure is swapped,
    // so the first message routed to the new procedure finds its bar. m_subclassed records which
    // window RestoreWindowProc must undo.
    if (PreWinProc == 0 && ofWindow(window) == nullptr) {
        win::SetWindowLongPtr(window, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
        PreWinProc = win::SetWindowLongPtr(window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(windowProc()));
        m_subclassed = window;
    }
}

void VPaneBar::PaintTaskPanel()
{
    // Nothing is painted before ShowTaskPanel. The rectangle is stored even when there is no form,
    // so GetTaskPanelBarSizeChanged compares against the latest size.
    if (!TaskPanelShown)
        return;
    const win::HWND window = barWindow();
    win::RECT rect;
    if (!win::GetClientRect(window, &rect))
        return;
    TaskPanelRect = rect;
    if (!m_form)
        return;
    m_form->showTaskPanel();
    // The form fills the client area. right and bottom serve as width and height because a client
    // rectangle starts at 0,0.
    win::SetWindowPos(win::handleOf(m_form), 0, 0, 0, rect.right, rect.bottom, win::SWP_NOACTIVATE);
}

void VPaneBar::CloseTaskPanel()
{
    if (isTaskPanelVisible()) {
        HideTaskPanelBar();
        UnloadTaskPanelForm();
        RestoreOfficeTaskPane();
    }
    // Whatever the form did, the window does not keep this bar's procedure.
    RestoreWindowProc();
}

void VPaneBar::UnloadTaskPanelForm()
{
    if (!m_form)
        return;
    try {
        frmLibraryPane* form = m_form;
        // The pointer is cleared before Form_Unload. A call back into this method during the
        // unload therefore finds no form and returns.
        m_form.clear();
        form->Form_Unload();
        // Later: the form may be the one whose button closes it.
        form->hide();
        form->deleteLater();
    } catch (...) {
        win::logSwallowed(lcBar(), "VPaneBar::UnloadTaskPanelForm", "the bar goes without its form");
    }
}

void VPaneBar::HideOfficeTaskPane()
{
    // TaskPaneVisible set to true means this bar has already hidden the Office pane, so a second
    // call does nothing. Otherwise it records whether the pane was visible and hides it only in
    // that case.
    if (TaskPaneVisible)
        return;
    const com::Object pane = getCommandBars().getObject(QStringLiteral("Item"), {kOfficeTaskPane});
    TaskPaneVisible = pane.get(QStringLiteral("Visible")).toBool();
    if (TaskPaneVisible)
        pane.put(QStringLiteral("Visible"), false);
}

void VPaneBar::RestoreOfficeTaskPane()
{
    // Only what this bar hid comes back; a task pane the user has open stays as it is.
    if (!TaskPaneVisible)
        return;
    getCommandBars().getObject(QStringLiteral("Item"), {kOfficeTaskPane}).put(QStringLiteral("Visible"), true);
    TaskPaneVisible = false;
}

qint16 VPaneBar::GetTaskPanelBarSizeChanged()
{
    win::RECT rect;
    win::GetClientRect(barWindow(), &rect);
    qint16 result = 0;
    // The rectangle is stored as soon as the height differs, so the width test that follows
    // compares equal values. For example, a change from 300×400 to 350×500 returns 1, while
    // 300×400 to 350×400 returns 2.
    if (rect.bottom != TaskPanelRect.bottom) {
        TaskPanelRect = rect;
        result = 1;
    }
    if (rect.right != TaskPanelRect.right) {
        TaskPanelRect = rect;
        result = 2;
    }
    return result;
}

void VPaneBar::RestoreWindowProc()
{
    if (PreWinProc == 0)
        return;
    // The procedure is restored only while the window still exists and still names this bar. In
    // every case PreWinProc is reset, so a later attachment can subclass again.
    if (win::IsWindow(m_subclassed) && ofWindow(m_subclassed) == this) {
        win::SetWindowLongPtr(m_subclassed, win::GWLP_WNDPROC, PreWinProc);
        win::SetWindowLongPtr(m_subclassed, win::GWLP_USERDATA, 0);
    }
    PreWinProc = 0;
    m_subclassed = 0;
}

void VPaneBar::onBarSized()
{
    // Only a change in height repaints the form. A change in width alone is recorded but not
    // redrawn.
    if (barWindow() != 0 && GetTaskPanelBarSizeChanged() == 1)
        PaintTaskPanel();
}

win::LRESULT VPaneBar::barWindowProc(win::HWND hWnd, win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam)
{
    VPaneBar* bar = ofWindow(hWnd);
    // The previous procedure is read before the WM_SIZE handling, and every message is passed on
    // to it.
    const win::LONG_PTR previous = bar ? bar->PreWinProc : 0;
    if (uMsg == win::WM_SIZE && bar) {
        // A window procedure: nothing may go back into the bar window.
        win::guard(lcBar(), "VPaneBar::barWindowProc", "the form keeps its size until the next WM_SIZE",
                   [bar] { bar->onBarSized(); });
    }
    return win::CallWindowProc(previous, hWnd, uMsg, wParam, lParam);
}
