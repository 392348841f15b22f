#pragma once

#include "ConnectionState.h"
#include "controls/FormInstance.h"
#include "frmDeploy.h"
#include "frmHidden.h"

#include <memory>

class VCommandBarControl;
class VOfficeTaskPaneBar;
class VRibbonControl;
class VWordPaneControl;

// The composition root of one connection to one Office application, held by the connector: the state that the
// parts are given (ConnectionState) and the parts the connection makes for its host, which only it reaches. One
// object per connection (never globals), so that several applications may load the add-in into one process.
class CGlobal : public ConnectionState
{
public:
    explicit CGlobal(QString appPath = {});
    ~CGlobal();

    // Office 2007 and later: the ribbon callbacks' logic.
    std::unique_ptr<VRibbonControl> gRibbonControl;

    // Office 2003: the Library button and command hooks, and the pane bar of Excel and PowerPoint or the pane bars
    // of Word.
    std::unique_ptr<VCommandBarControl> gCommandBarControl;
    std::unique_ptr<VOfficeTaskPaneBar> gOfficeTaskPaneBar;
    std::unique_ptr<VWordPaneControl> gWordPaneControl;
    // The Office 2003 panes' menus and print-preview watch, loaded on first use.
    controls::FormInstance<frmHidden> hiddenForm;
    // Makes the Office 2003 objects of the host (connection start-up).
    void LoadOffice2003();
    // Closes and releases them (shut-down).
    void UnloadOffice2003();

    // The packaging dialog, kept between uses for its folder and passwords.
    controls::FormInstance<frmDeploy> deployForm;

    // Unloads every form, each on its own: one that fails is logged by name and the others still go.
    void UnloadForms();

private:
    void closePanes();
    frmLibraryPane* showPane2003();
    std::vector<std::shared_ptr<CLibraryPane>> paneCommands() const;
};
