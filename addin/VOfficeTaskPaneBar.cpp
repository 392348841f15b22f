/*
 * Excel and PowerPoint version of the pane bar. initTaskPanel stores the bar's name, window
 * procedure and position, and each lookup of the bar window searches again by the host's window
 * classes, keeping the result in hbar. The pane form gets two callbacks: one closes the bar, the
 * other puts the window procedure back. OfficeBarWndProc passes every message to the shared bar
 * procedure.
 */
#include "VOfficeTaskPaneBar.h"

#include "ConnectionState.h"
#include "frmLibraryPane.h"

// The name and position start empty and 0; initTaskPanel sets them before the bar is used.
VOfficeTaskPaneBar::VOfficeTaskPaneBar(ConnectionState& global) : VPaneBar(global, QString(), 0) {}

void VOfficeTaskPaneBar::initTaskPanel(const QString& panelname, win::WNDPROC tfa, int tpp)
{
    TaskPanelName = panelname;
    TaskPanelWndProc = tfa;
    TaskPanelPosition = tpp;
}

// Both callbacks hold this bar by pointer, so they must not run after the bar is gone. The hbar
// check skips the restore when no bar window was ever found.
void VOfficeTaskPaneBar::handToForm(frmLibraryPane& form)
{
    form.setExcelPane({[this] { CloseTaskPanel(); },
                       [this] {
                           if (hbar != 0)
                               RestoreWindowProc();
                       }});
}

void VOfficeTaskPaneBar::prepareNewBar(const com::Object&)
{
    // The spacers are sized from the active window, so there must be one.
    m_global.ensureDocument();
}

win::HWND VOfficeTaskPaneBar::getTaskPanelBarLong()
{
    if (m_global.isExcel())
        return getExcelTaskPanelBarLong();
    if (m_global.isPowerPoint())
        return getPowerPointTaskPanelBarLong();
    return 0;
}

win::HWND VOfficeTaskPaneBar::search(const QString& mainClass, const QString& dockClass)
{
    // Each search overwrites hbar, so hbar always holds the latest result and is 0 after a search
    // that found nothing.
    hbar = findBarWindow(mainClass, dockClass, TaskPanelName);
    return hbar;
}

win::HWND VOfficeTaskPaneBar::getExcelTaskPanelBarLong()
{
    return search(QStringLiteral("XLMAIN"), QStringLiteral("EXCEL2"));
}

win::HWND VOfficeTaskPaneBar::getPowerPointTaskPanelBarLong()
{
    // The version's leading number, whatever the locale's decimal sign.
    return search(QStringLiteral("PP%1FrameClass").arg(m_global.majorVersion), QStringLiteral("MsoCommandBarDock"));
}

win::LRESULT OfficeBarWndProc(win::HWND hWnd, win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam)
{
    return VPaneBar::barWindowProc(hWnd, uMsg, wParam, lParam);
}
