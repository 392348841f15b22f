#pragma once

#include "controls/Form.h"

#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class HostFacts;
class IPrintPreviewPanes;
class MLibraryPane;

namespace controls {
class PopupMenu;
class TreeView;
} // namespace controls

// The hidden form of the Office 2003 panes: the three popup menus every pane form of the process shares, and the
// 10 ms watch of Word's print preview. Never shown. The menus act for the pane that last opened the Operate menu
// or released the pointer over its tree; a pane that went meanwhile is no pane at all.
class frmHidden : public controls::Form
{
public:
    // wordPanes: Word's pane bars for the watch (null when there are none).
    frmHidden(const HostFacts& host, std::function<IPrintPreviewPanes*()> wordPanes);
    ~frmHidden() override;

    // The pane commands of the pane that last opened a menu, and its tree (whose selection the folder and file
    // items act on).
    std::weak_ptr<MLibraryPane> pTree;
    QPointer<controls::TreeView> menuTree;
    // The pane form (an IPaneBarForm) that last opened the Operate menu.
    QPointer<QWidget> TaskForm;

    controls::PopupMenu* mnuOperate = nullptr;
    controls::PopupMenu* mnuFolder = nullptr;
    controls::PopupMenu* mnuFile = nullptr;
    QTimer timerWordPreview;

    // One tick of the print-preview watch (the timer's, and tests').
    void timerWordPreview_Timer();

private:
    void menuItem(const QString& name);

    const HostFacts& m_host;
    std::function<IPrintPreviewPanes*()> m_wordPanes;
};
