#pragma once

#include "AddinForms.h"
#include "HostFacts.h"
#include "HostInterfaces.h"
#include "LibraryServices.h"
#include "PaneState.h"
#include "controls/FormInstance.h"
#include "frmDeploy.h"
#include "frmHidden.h"

#include <memory>

class VCommandBarControl;
class VOfficeTaskPaneBar;
class VRibbonControl;
class VWordPaneControl;

// The composition root of one connection to one Office application, held by the connector: the host's facts and
// references, the library services, the small forms and the pane state (each a piece of its own, which the parts
// are given), and the parts the connection makes for its host. One object per connection (never globals), so
// that several applications may load the add-in into one process. Objects that may outlive the connection (the
// automation object, pane commands held by a pane control) hold it weakly (weak_from_this).
class CGlobal : public std::enable_shared_from_this<CGlobal>,
                public HostFacts,
                public LibraryServices,
                public AddinForms,
                public PaneState
{
public:
    explicit CGlobal(QString appPath = {});
    ~CGlobal();

    // The host's document handler and event sink (active hosts only).
    std::unique_ptr<IDocumentControl> documentControl;
    std::unique_ptr<IHostEventSink> eventSink;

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
    // Shows the Office 2003 pane of the host (Word: of the active window) with the node of the library's
    // SelectedKey selected, and counts the pane as shown; its form, or null when no bar window took it.
    frmLibraryPane* ShowPane2003();

    // The packaging dialog, kept between uses for its folder and passwords.
    controls::FormInstance<frmDeploy> deployForm;

    // The enablement test of start-up, shut-down and the ribbon markup.
    bool isAddinEnabled() const { return LibraryServices::isAddinEnabled(*this); }
    void InitBusinessObjects() { LibraryServices::InitBusinessObjects(*this, passwordForm); }
    // Unloads every form, each on its own: one that fails is logged by name and the others still go.
    void UnloadForms();
    // Closes every library pane of this host and clears gPaneShown; errors are ignored pane by pane.
    void ClosePanes();
};
