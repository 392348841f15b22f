#pragma once

#include "VPaneBar.h"

#include <memory>

class VWordTaskPaneBar;

// Where the Word bars are registered by the handle of their bar window (VWordPaneControl), as one bar sees it.
class IWordBarRegistry
{
public:
    virtual ~IWordBarRegistry() = default;
    virtual VWordTaskPaneBar* getTaskBar(win::HWND hbar) const = 0;
    virtual void addTaskBar(win::HWND hbar, std::shared_ptr<VWordTaskPaneBar> pnl) = 0;
    virtual void removeTaskBar(win::HWND hbar) = 0;
    virtual bool existTaskBarLong(win::HWND hbar) const = 0;
    // The first bar window of this process titled pnlname in a Word main window, in window order; 0 when none.
    virtual win::HWND getTaskBarLong(const QString& pnlname) const = 0;
};

// The Office 2003 pane bar of one Word main window: its own docked copy of "DossaraPane", its own pane form, and
// the document that was active when it was made. The bar window is found once, at the first attachment, and the
// bar is registered under it in the module's VWordPaneControl.
class VWordTaskPaneBar : public VPaneBar, public std::enable_shared_from_this<VWordTaskPaneBar>
{
public:
    VWordTaskPaneBar(ConnectionState& global, IWordBarRegistry& control);

    // The document of this window's bar, as a reference that fails once the document is gone.
    com::Object doc;
    // The document went into print preview and its pane was not rebuilt since.
    bool printpreviewed = false;
    com::Object pWordApp;

    void initTaskPanel(const QString& panelname) { TaskPanelName = panelname; }
    void CloseTaskPanel() override;

protected:
    win::HWND barWindow() override { return hbar; }
    win::HWND findForAttach() override;
    win::WNDPROC windowProc() const override;
    void prepareNewBar(const com::Object& bar) override;
    void handToForm(frmLibraryPane& form) override;

private:
    IWordBarRegistry& m_control;
};

// The window procedure of every Word bar window: as OfficeBarWndProc, for the bar registered under the window.
win::LRESULT WordBarWndProc(win::HWND hWnd, win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam);
