#include "CGlobal.h"
#include "HostInterfaces.h"
#include "VCtpLibraryPane.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcParts, "dossara.addin.parts", QtInfoMsg)

class NullDocumentControl : public IDocumentControl
{
public:
    void DoOpen(const QString& key) override { qCInfo(lcParts).noquote() << "no document handler opens" << key; }
    void DoSave(const com::Object&) override {}
    bool DoSaveAs(const QString&, const com::Object&) override { return false; }
    void enableCommandBar(bool) override {}
};

class NullEventSink : public IHostEventSink
{
public:
    void setApplication(const com::Object&) override {}
};

} // namespace

std::unique_ptr<IDocumentControl> newDocumentControl(CGlobal&)
{
    return std::make_unique<NullDocumentControl>();
}

std::unique_ptr<IHostEventSink> newEventSink(CGlobal&)
{
    return std::make_unique<NullEventSink>();
}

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
