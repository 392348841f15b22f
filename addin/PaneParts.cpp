#include "CGlobal.h"
#include "CLibraryPane.h"
#include "HostInterfaces.h"
#include "VCtpLibraryPane.h"

std::shared_ptr<ILibraryPaneView> newCtpLibraryPane(CGlobal& global)
{
    return VCtpLibraryPane::create(global);
}

// The module state is always held by its connection's shared pointer; a pane being made outside one is a fault
// of the caller, which the pane's maker reports (bad_weak_ptr).
std::shared_ptr<MLibraryPane> newLibraryPane(CGlobal& global, std::weak_ptr<ILibraryPaneView> container,
                                             controls::TreeView& tree)
{
    auto pane = std::make_shared<CLibraryPane>(global.shared_from_this());
    pane->tree = &tree;
    pane->pContainer = std::move(container);
    return pane;
}
