#include "CGlobal.h"
#include "HostInterfaces.h"
#include "VCtpLibraryPane.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcParts, "dossara.addin.parts", QtInfoMsg)

} // namespace

std::shared_ptr<ILibraryPaneView> newCtpLibraryPane(CGlobal& global)
{
    return VCtpLibraryPane::create(global);
}

// No pane commands yet: the control's buttons and menus do nothing, and callers that need the commands are told.
std::shared_ptr<MLibraryPane> newLibraryPane(CGlobal&, std::weak_ptr<ILibraryPaneView>, controls::TreeView&)
{
    qCInfo(lcParts) << "the library pane has no commands";
    return nullptr;
}
