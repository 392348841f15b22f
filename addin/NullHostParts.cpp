#include "CGlobal.h"
#include "HostInterfaces.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcParts, "dossara.addin.parts", QtInfoMsg)

// Stands for a pane until the task pane with the pane control exists: it keeps the shown state the module and
// the ribbon rely on, and is listed like a real pane.
class NullPaneView : public ILibraryPaneView
{
public:
    explicit NullPaneView(CGlobal& global) : m_global(global) {}
    void ShowPane() override
    {
        if (!m_listed) {
            m_listed = true;
            m_global.gCtpPanes.push_back(m_self.lock());
        }
        m_visible = true;
        m_global.gPaneShown = true;
        qCInfo(lcParts) << "library pane shown";
    }
    void HidePane() override { m_visible = false; }
    void DoClose() override { HidePane(); }
    bool isVisible() override { return m_visible; }
    bool isTaskPane(const com::Object&) override { return m_listed; }
    std::shared_ptr<MLibraryPane> pPane() override { return nullptr; }
    std::weak_ptr<NullPaneView> m_self;

private:
    CGlobal& m_global;
    bool m_listed = false;
    bool m_visible = false;
};

} // namespace

std::shared_ptr<ILibraryPaneView> newCtpLibraryPane(CGlobal& global)
{
    auto pane = std::make_shared<NullPaneView>(global);
    pane->m_self = pane;
    return pane;
}
