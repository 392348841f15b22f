#pragma once

#include "controls/Form.h"
#include "frmLibraryPane.h"

#include <QPointer>
#include <QTimer>
#include <memory>

class CGlobal;
class MLibraryPane;

namespace controls {
class PopupMenu;
}

// The hidden form of the Office 2003 panes: the three popup menus every pane form of the process shares, and the
// 10 ms watch of Word's print preview. Never shown. The menus act for the pane that last opened the Operate menu
// or released the pointer over its tree; a pane that went meanwhile is no pane at all.
class frmHidden : public controls::Form
{
public:
    explicit frmHidden(CGlobal& global);
    ~frmHidden() override;

    // The pane commands of the pane that last opened a menu.
    std::weak_ptr<MLibraryPane> pTree;
    // The pane form that last opened the Operate menu.
    QPointer<frmLibraryPane> TaskForm;

    controls::PopupMenu* mnuOperate = nullptr;
    controls::PopupMenu* mnuFolder = nullptr;
    controls::PopupMenu* mnuFile = nullptr;
    QTimer timerWordPreview;

    // One tick of the print-preview watch (the timer's, and tests').
    void timerWordPreview_Timer();

private:
    void LoadMenuCaptions();
    void menuItem(const QString& name);

    CGlobal& m_global;
};
