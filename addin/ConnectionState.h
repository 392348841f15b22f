#pragma once

#include "AddinForms.h"
#include "HostFacts.h"
#include "HostInterfaces.h"
#include "LibraryServices.h"
#include "PaneState.h"
#include "controls/FormInstance.h"

#include <functional>
#include <memory>
#include <vector>

class CLibraryPane;
class frmHidden;
class frmLibraryPane;

// What one connection to one Office application holds for its parts, and nothing of the parts themselves: the
// host's facts and references, the library services, the small forms, the pane state, the host's document
// handler and event sink, and the roads that only the connection can take (it owns the panes and bars they
// need). The connection (ConnectionState) is made of it and fills the roads; the parts are given it by reference.
// Objects that may outlive the connection (the automation object, pane commands held by a pane control) hold it
// weakly (weak_from_this).
class ConnectionState : public std::enable_shared_from_this<ConnectionState>,
                        public HostFacts,
                        public LibraryServices,
                        public AddinForms,
                        public PaneState
{
public:
    explicit ConnectionState(QString appPath = {});
    ConnectionState(const ConnectionState&) = delete;
    ConnectionState& operator=(const ConnectionState&) = delete;

    // The host's document handler and event sink (active hosts only).
    std::unique_ptr<IDocumentControl> documentControl;
    std::unique_ptr<IHostEventSink> eventSink;

    // The enablement test of start-up, shut-down and the ribbon markup.
    bool isAddinEnabled() const { return LibraryServices::isAddinEnabled(*this); }
    void InitBusinessObjects() { LibraryServices::InitBusinessObjects(*this, passwordForm); }

    // Closes every library pane of this host and clears gPaneShown; errors are ignored pane by pane.
    void ClosePanes() { m_roads.closePanes(); }
    // Shows the Office 2003 pane of the host (Word: of the active window) with the node of the library's
    // SelectedKey selected, and counts the pane as shown; its form, or null when no bar window took it.
    frmLibraryPane* ShowPane2003() { return m_roads.showPane2003(); }
    // The Office 2003 panes' shared menus (the hidden form, loaded on first use).
    controls::FormInstance<frmHidden>& paneMenus() { return m_roads.paneMenus(); }
    // Packages the active document through the packaging dialog, kept between uses.
    void DoDeploy() { m_roads.deploy(); }
    // The pane commands of every library pane of this host: the task panes' and the Office 2003 bars' forms'.
    std::vector<std::shared_ptr<CLibraryPane>> paneCommands() const
    {
        return m_roads.paneCommands ? m_roads.paneCommands() : std::vector<std::shared_ptr<CLibraryPane>>{};
    }

protected:
    struct Roads
    {
        std::function<void()> closePanes;
        std::function<frmLibraryPane*()> showPane2003;
        std::function<controls::FormInstance<frmHidden>&()> paneMenus;
        std::function<void()> deploy;
        std::function<std::vector<std::shared_ptr<CLibraryPane>>()> paneCommands;
    };
    Roads m_roads;
};
