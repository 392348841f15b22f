#include "VWordTaskPaneBar.h"

#include "frmLibraryPane.h"

VWordTaskPaneBar::VWordTaskPaneBar(ConnectionState& global, IWordBarRegistry& control)
    : VPaneBar(global, QString(), 0), m_control(control)
{
}

win::HWND VWordTaskPaneBar::findForAttach()
{
    if (hbar == 0)
        hbar = m_control.getTaskBarLong(TaskPanelName);
    // Never under a null window: a bar without a window is not registered at all.
    if (hbar != 0 && !m_control.existTaskBarLong(hbar))
        m_control.addTaskBar(hbar, shared_from_this());
    return m_control.getTaskBar(hbar) == this ? hbar : 0;
}

win::WNDPROC VWordTaskPaneBar::windowProc() const
{
    return &WordBarWndProc;
}

void VWordTaskPaneBar::prepareNewBar(const com::Object& bar)
{
    bar.put(QStringLiteral("Protection"), 0);
}

void VWordTaskPaneBar::handToForm(frmLibraryPane& form)
{
    form.setWordPane({[this] { CloseTaskPanel(); },
                      [this] {
                          if (hbar != 0)
                              RestoreWindowProc();
                      }});
}

void VWordTaskPaneBar::CloseTaskPanel()
{
    // The registration keeps this object alive; it goes only after this call.
    const auto self = shared_from_this();
    VPaneBar::CloseTaskPanel();
    m_control.removeTaskBar(hbar);
}

win::LRESULT WordBarWndProc(win::HWND hWnd, win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam)
{
    return VPaneBar::barWindowProc(hWnd, uMsg, wParam, lParam);
}
