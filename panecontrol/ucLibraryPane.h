#pragma once

#include "PaneControl.h"

#include <QString>
#include <QWidget>
#include <memory>

class QFrame;

namespace controls {
class PopupMenu;
class PushButton;
class TreeNode;
class TreeView;
} // namespace controls

// The library pane control: the library tree, four buttons and three popup menus. It holds no library logic:
// from the selected node and the library's flags it decides what the user sees, and it sends every command to
// the pane commands. The records' flags are read when a handler needs them.
class ucLibraryPane : public QWidget, public IPaneControl
{
    Q_OBJECT
    Q_INTERFACES(IPaneControl)

public:
    explicit ucLibraryPane(QWidget* parent = nullptr);
    ~ucLibraryPane() override;

    void setPane(std::shared_ptr<MLibraryPane> pane) override;
    void setKind(const QString& kind) override;
    void setCurLib(std::shared_ptr<const IPaneConfig> configVO, std::shared_ptr<const IPaneLibrary> libVO,
                   bool iscrypt) override;
    controls::TreeView* getTree() override { return tree; }

    // The controls, named as the form names them.
    QFrame* Frame1 = nullptr;
    controls::TreeView* tree = nullptr;
    controls::PushButton* btnSwitch = nullptr;
    controls::PushButton* btnModify = nullptr;
    controls::PushButton* btnOpen = nullptr;
    controls::PushButton* btnOperate = nullptr;
    controls::PopupMenu* mnuOperate = nullptr;
    controls::PopupMenu* mnuFolder = nullptr;
    controls::PopupMenu* mnuFile = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadPaneCaptions();
    // What the selected node decides of the buttons and the Delete item of the folder menu.
    void showNodeState(const controls::TreeNode& node);

    void btnSwitch_Click();
    void btnModify_Click();
    void btnOpen_Click();
    void btnOperate_DropDown();
    void menuItem(const QString& name);
    void tree_NodeClick(const controls::TreeNode& node);
    void tree_MouseDown(int button, int shift, double x, double y);
    void tree_MouseUp(int button, int shift, double x, double y);
    void tree_DblClick();

    bool readOnly() const;

    std::shared_ptr<MLibraryPane> mPane;
    QString mKind;
    std::shared_ptr<const IPaneConfig> mConfigVO;
    std::shared_ptr<const IPaneLibrary> mLibVO;
    bool mIsCrypt = false;
    qint32 mX = 0;
    qint32 mY = 0;
};
