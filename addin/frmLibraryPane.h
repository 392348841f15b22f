#pragma once

#include "HostInterfaces.h"
#include "controls/Form.h"

#include <QString>
#include <functional>
#include <memory>

class ConnectionState;
class CLibraryPane;
class QFrame;

namespace controls {
class PushButton;
class SideBar;
class TaskPanel;
class TaskPanelItem;
class TreeNode;
class TreeView;
} // namespace controls

// The Office 2003 library pane: the library tree and the Switch, Modify, Open and Operate buttons in a task-panel
// item of a side bar, placed by its pane bar inside the bar's window. It makes its own pane commands and fills
// its tree; its popup menus belong to frmHidden. Unloading it puts the bar window's procedure back.
class frmLibraryPane : public controls::Form, public IPaneBarForm
{
public:
    explicit frmLibraryPane(ConnectionState& global);
    ~frmLibraryPane() override;

    // The pane commands of this pane (null when the add-in has none to give).
    std::shared_ptr<CLibraryPane> pTree;

    // Closes the bar that hosts the form (a Word bar also clears the pane's shown flag).
    void DoClose() override;
    // The pane bar that hosts the form, as the form sees it: how the bar closes, and how the bar window gets its
    // previous window procedure back when the form unloads.
    struct HostBar
    {
        std::function<void()> close;
        std::function<void()> formUnloading;
    };
    void setExcelPane(HostBar bar) { m_excelBar = std::move(bar); }
    void setWordPane(HostBar bar) { m_wordBar = std::move(bar); }
    // Lays the frame, the tree and the task-panel item out for a pane h pixels high.
    void ResizePane(int h);
    // What unloading does before the form goes: the bar window's procedure back, no menu acting for it any more.
    void Form_Unload();
    void showTaskPanel();

    controls::SideBar* CommandBars1 = nullptr;
    QWidget* Picture1 = nullptr;
    controls::TaskPanel* TaskPanel1 = nullptr;
    controls::TaskPanelItem* taskItem = nullptr;
    QFrame* Frame1 = nullptr;
    controls::PushButton* btnSwitch = nullptr;
    controls::PushButton* btnModify = nullptr;
    controls::PushButton* btnOpen = nullptr;
    controls::PushButton* btnOperate = nullptr;
    controls::TreeView* tree = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadPaneCaptions();
    void SetupPaneControls();
    void clientResized(int left, int top, int right, int bottom);
    void showNodeState(const controls::TreeNode& node);
    bool readOnly() const;

    void btnSwitch_Click();
    void btnModify_Click();
    void btnOpen_Click();
    void btnOperate_DropDown();
    void tree_NodeClick(const controls::TreeNode& node);
    void tree_MouseUp(int button, double x, double y);
    void tree_DblClick();

    ConnectionState& m_global;
    HostBar m_excelBar;
    HostBar m_wordBar;
    qint32 mX = 0;
    qint32 mY = 0;
};
