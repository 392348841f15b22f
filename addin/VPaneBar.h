#pragma once

#include "com/Object.h"
#include "win/Windows.h"

#include <QPointer>
#include <QString>

class ConnectionState;
class frmLibraryPane;

// What the Office 2003 pane bars share (VOfficeTaskPaneBar for Excel and PowerPoint, VWordTaskPaneBar for each
// Word window): a temporary command bar docked at the left whose window gets the pane form as a child, sized to
// its client area, and is subclassed so that the form follows the bar's height.
//
// The bar window finds its bar through the window's own user-data slot. Whoever subclassed a window puts the
// previous procedure back: the pane form when it unloads, and the bar itself when it closes or goes, so that no
// window keeps a procedure of an add-in that is gone.
class VPaneBar
{
public:
    virtual ~VPaneBar();
    VPaneBar(const VPaneBar&) = delete;
    VPaneBar& operator=(const VPaneBar&) = delete;

    QString TaskPanelName;
    // The bar window; 0 while it was not found.
    win::HWND hbar = 0;
    // The bar window's previous window procedure; 0 while it is not subclassed.
    win::LONG_PTR PreWinProc = 0;

    // The pane form of this bar, loaded on first use (null while unloaded).
    frmLibraryPane* TaskForm() const { return m_form; }
    frmLibraryPane& loadTaskForm();

    void ShowTaskPanel();
    void PaintTaskPanel();
    virtual void CloseTaskPanel();
    bool isTaskPanelVisible();
    // Unloads the pane form (restoring the window procedure first); errors are ignored.
    void UnloadTaskPanelForm();
    void CreateTaskPanelBar();
    void ShowTaskPanelBar();
    void HideTaskPanelBar();
    // 1: the client height changed; 2: only the width did; 0: neither. A changed rectangle is kept.
    qint16 GetTaskPanelBarSizeChanged();
    // Puts the previous window procedure back when one was kept and the window still exists.
    void RestoreWindowProc();
    // What the window procedures do with WM_SIZE.
    void onBarSized();
    // The window procedures of both kinds of bar: WM_SIZE with a changed client height sizes the pane form again,
    // and every message goes on to the previous procedure. Nothing leaves it.
    static win::LRESULT barWindowProc(win::HWND hWnd, win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam);
    // The bar of a subclassed window (null for any other window).
    static VPaneBar* ofWindow(win::HWND hwnd);
    // The first "MsoCommandBar" window titled barName in a dock of class dockClass under a main window of class
    // mainClass, among this process's windows; 0 when there is none.
    static win::HWND findBarWindow(const QString& mainClass, const QString& dockClass, const QString& barName);

protected:
    VPaneBar(ConnectionState& global, QString name, int position);

    // The window of the bar: searched again (Excel, PowerPoint) or the one found at the first attachment (Word).
    virtual win::HWND barWindow() = 0;
    virtual win::HWND findForAttach() { return barWindow(); }
    virtual win::WNDPROC windowProc() const = 0;
    // Office's own steps for a bar just added, before its spacers.
    virtual void prepareNewBar(const com::Object& bar) = 0;
    // A form loaded for this bar learns its bar.
    virtual void handToForm(frmLibraryPane& form) = 0;

    void AttachPaneForm();
    void HideOfficeTaskPane();
    void RestoreOfficeTaskPane();
    bool isTaskPanelBarVisible();
    bool existTaskPanelBar();
    com::Object getCommandBars() const;
    com::Object bar() const;
    // Only a window of this process, and still there, takes the pane form.
    static bool isOwnWindow(win::HWND hwnd);

    ConnectionState& m_global;
    int TaskPanelPosition = 0;
    win::RECT TaskPanelRect;
    bool TaskPanelShown = false;
    bool TaskPaneVisible = false;

private:
    QPointer<frmLibraryPane> m_form;
    // The window that got this bar's procedure.
    win::HWND m_subclassed = 0;
};
