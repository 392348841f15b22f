#pragma once

#include "VPaneBar.h"

// The Office 2003 pane bar of Excel and PowerPoint: one per connection, the command bar "DossaraPane" docked at
// the left of the main window with the add-in's one pane form inside. Its window is searched for again at each
// use (Excel: "XLMAIN" > "EXCEL2" > "MsoCommandBar"; PowerPoint: "PP<version>FrameClass" > "MsoCommandBarDock" >
// "MsoCommandBar"), titled with the bar's name.
class VOfficeTaskPaneBar : public VPaneBar
{
public:
    explicit VOfficeTaskPaneBar(ConnectionState& global);

    void initTaskPanel(const QString& panelname, win::WNDPROC tfa, int tpp);
    // The search of this host; 0 in any other host.
    win::HWND getTaskPanelBarLong();
    win::HWND getPowerPointTaskPanelBarLong();
    win::HWND getExcelTaskPanelBarLong();

protected:
    win::HWND barWindow() override { return getTaskPanelBarLong(); }
    win::WNDPROC windowProc() const override { return TaskPanelWndProc; }
    void prepareNewBar(const com::Object& bar) override;
    void handToForm(frmLibraryPane& form) override;

private:
    win::HWND search(const QString& mainClass, const QString& dockClass);

    win::WNDPROC TaskPanelWndProc = nullptr;
};

// The window procedure of the Excel and PowerPoint bar window: WM_SIZE with a changed client height sizes the pane
// form again; every message goes on to the previous procedure. It never fails.
win::LRESULT OfficeBarWndProc(win::HWND hWnd, win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam);
