#include "VOfficeTaskPaneBar.h"

#include "CAddinObject.h"
#include "CGlobal.h"
#include "frmLibraryPane.h"

VOfficeTaskPaneBar::VOfficeTaskPaneBar(CGlobal& global) : VPaneBar(global, QString(), 0) {}

void VOfficeTaskPaneBar::initTaskPanel(const QString& panelname, win::WNDPROC tfa, int tpp)
{
    TaskPanelName = panelname;
    TaskPanelWndProc = tfa;
    TaskPanelPosition = tpp;
}

void VOfficeTaskPaneBar::handToForm(frmLibraryPane& form)
{
    form.setExcelPane(this);
}

void VOfficeTaskPaneBar::prepareNewBar(const com::Object&)
{
    // The spacers are sized from the active window, so there must be one.
    CAddinObject::ensureDocument(m_global);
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
    win::HWND main = 0;
    do {
        main = win::FindWindowEx(0, main, mainClass, QString());
        win::HWND dock = 0;
        do {
            dock = win::FindWindowEx(main, dock, dockClass, QString());
            const win::HWND found = win::FindWindowEx(dock, 0, QStringLiteral("MsoCommandBar"), TaskPanelName);
            // A bar window of another process is not ours to take.
            if (found != 0 && win::windowFromHandle(found)) {
                hbar = found;
                return found;
            }
        } while (dock != 0);
    } while (main != 0);
    hbar = 0;
    return 0;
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
