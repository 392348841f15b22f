#pragma once

#include "CLibraryPane.h"
#include "HostInterfaces.h"
#include "com/Events.h"
#include "com/Object.h"

#include <memory>

class ConnectionState;
class IPaneControl;
class TConfigLibVO;

// One library pane of Office 2007 and later: a custom task pane of the active window holding the pane control,
// wired to pane commands of its own and filled with the current library.
class VCtpLibraryPane : public ILibraryPaneView
{
public:
    static std::shared_ptr<VCtpLibraryPane> create(ConnectionState& global);
    ~VCtpLibraryPane() override;

    std::shared_ptr<MLibraryPane> pPane() override { return m_pane; }
    void ShowPane() override;
    void HidePane() override;
    bool isVisible() override;
    bool isTaskPane(const com::Object& window) override;
    void DoClose() override { HidePane(); }
    bool isGone() override;

private:
    explicit VCtpLibraryPane(ConnectionState& global) : m_global(global) {}
    // Makes and wires the task pane; false (the reason shown, nothing left behind) when it could not be made.
    bool CreatePane();
    // Hands the control the current records and fills its tree with the current library.
    void fill();
    // Hands the control the configuration's and that library's records.
    void showRecords(const std::shared_ptr<TConfigLibVO>& library);
    void pCustomPane_VisibleStateChange();

    ConnectionState& m_global;
    std::weak_ptr<VCtpLibraryPane> m_self;
    com::Object pCustomPane;
    com::Object m_controlRef;
    IPaneControl* pControl = nullptr;
    std::shared_ptr<CLibraryPane> m_pane;
    std::shared_ptr<TConfigLibVO> m_filledWith;
    com::EventConnection m_visibleHook;
    bool m_listed = false;
};
