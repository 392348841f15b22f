/*
 * Owns one custom task pane in the host and the library view inside it. ShowPane makes the pane on
 * first use: CreatePane builds the task pane, checks its content control, builds and fills the
 * tree and hooks VisibleStateChange. The pane then joins the connection's pane list once; a later
 * ShowPane refills it when the current library changed, and every successful ShowPane makes it
 * visible and sets the shown flag. isGone tells a pane Office already deleted by the
 * disconnected-object error of a property read.
 */
#include "VCtpLibraryPane.h"

#include "Logging.h"

#include "CLibraryPane.h"
#include "ConnectionState.h"
#include "PaneRecords.h"
#include "TConfigLibVO.h"
#include "TConfigVO.h"
#include "PaneTree.h"
#include "TLibraryBO.h"
#include "controls/MessageBox.h"
#include "controls/TreeView.h"
#include "win/Error.h"
#include "win/Swallowed.h"

#include <QLoggingCategory>
#include <algorithm>

namespace {

const QString kPaneProgId = QStringLiteral("DossaraPane.ucLibraryPane");
constexpr int kPaneWidth = 215;
constexpr int kDockLeft = 0;
constexpr int kDockRestrictNoChange = 1;

} // namespace

std::shared_ptr<VCtpLibraryPane> VCtpLibraryPane::create(ConnectionState& global)
{
    // m_self must be set before any use: ShowPane and CreatePane lock it to hand shared pointers
    // to the list and the view, and the hooks capture it weakly.
    std::shared_ptr<VCtpLibraryPane> pane(new VCtpLibraryPane(global));
    pane->m_self = pane;
    return pane;
}

VCtpLibraryPane::~VCtpLibraryPane()
{
    m_visibleHook.disconnect();
}

void VCtpLibraryPane::ShowPane()
{
    if (!pCustomPane) {
        if (!CreatePane())
            return;
        if (!m_listed) {
            m_listed = true;
            // Office deletes a task pane with its window: the panes of closed windows leave the list.
            auto& panes = m_global.gCtpPanes;
            // Entry 0 is skipped when the list is not empty, keeping the empty first slot; empty
            // entries stay, and panes whose task pane is disconnected are removed before this one
            // is appended.
            panes.erase(std::remove_if(panes.begin() + (panes.empty() ? 0 : 1), panes.end(),
                                       [](const auto& pane) { return pane && pane->isGone(); }),
                        panes.end());
            panes.push_back(m_self.lock());
        }
    } else if (m_global.gConfigBO && (m_global.gConfigBO->curLib() != m_filledWith || !m_pane->library())) {
        // The current library changed since the pane was filled (a lock password opened another one), or the
        // pane shows nothing (a lock that was not given then).
        fill();
    }
    // Reached for an existing pane as well as after creation; a failed creation returned above
    // without touching the flag.
    pCustomPane.put(QStringLiteral("Visible"), true);
    m_global.setPaneShown(true);
}

bool VCtpLibraryPane::CreatePane()
{
    try {
        const QString ribbonName = m_global.gConfigBO->getConfigVO()->ribbonName();
        const QString title = ribbonName.isEmpty() ? QStringLiteral("Library") : ribbonName;
        pCustomPane = m_global.gCtpFactory.callObject(QStringLiteral("CreateCTP"), {kPaneProgId, title});
        pCustomPane.put(QStringLiteral("DockPosition"), kDockLeft);
        pCustomPane.put(QStringLiteral("DockPositionRestrict"), kDockRestrictNoChange);
        pCustomPane.put(QStringLiteral("Width"), kPaneWidth);
        m_controlRef = pCustomPane.getObject(QStringLiteral("ContentControl"));
        // The content must be this add-in's own in-process control; anything else raises a
        // type-mismatch error and runs the cleanup below.
        pControl = qobject_cast<IPaneControl*>(m_controlRef.local());
        if (!pControl)
            throw win::Error(com::kErrTypeMismatch,
                             QStringLiteral("%1 is not the library pane control.").arg(kPaneProgId));
        // Cleared while the new pane is still hidden; ShowPane sets it again after making the pane
        // visible.
        m_global.setPaneShown(false);
        controls::TreeView* tree = pControl->getTree();
        if (!tree)
            throw win::Error(com::kErrObjectNotSet, QStringLiteral("The library pane control has no tree."));
        m_pane = CLibraryPane::make(m_global, m_self.lock(), *tree);
        // Every fill, also a refill after the library changed elsewhere, gives the control that library's flags.
        std::weak_ptr<VCtpLibraryPane> owner = m_self;
        m_pane->onFilled = [owner](const std::shared_ptr<TConfigLibVO>& library) {
            if (auto pane = owner.lock())
                pane->showRecords(library);
        };
        pControl->setPane(m_pane);
        pControl->setKind(m_global.getKind());
        fill();
        std::weak_ptr<VCtpLibraryPane> self = m_self;
        // The hook holds only a weak pointer, so an event after the pane is destroyed does
        // nothing.
        m_visibleHook = com::connectEvent(pCustomPane, QStringLiteral("VisibleStateChange"), [self](QVariantList&) {
            if (auto pane = self.lock())
                pane->pCustomPane_VisibleStateChange();
        });
        return true;
    } catch (...) {
        const QString description = win::currentErrorDescription();
        qCWarning(lcCtp).noquote() << "the library pane was not made:" << description;
        // Nothing half-made stays: no task pane without its wired control.
        m_visibleHook.disconnect();
        // A failing Delete is only logged; the fields are cleared in any case, so the next
        // ShowPane tries a fresh creation.
        if (pCustomPane) {
            try {
                pCustomPane.call(QStringLiteral("Delete"));
            } catch (...) {
                win::logSwallowed(lcCtp(), "CreatePane", "the task pane goes with its host");
            }
        }
        pCustomPane = {};
        m_controlRef = {};
        pControl = nullptr;
        m_pane.reset();
        m_filledWith.reset();
        QString caption;
        try {
            caption = m_global.gConfigBO->getCaption();
        } catch (...) {
            win::logSwallowed(lcCtp(), "CreatePane", "the reason is shown without the product caption");
        }
        // The reason is shown even when the caption could not be read, then with an empty title.
        controls::MsgBox(description, controls::MsgButtons::OK, caption);
        return false;
    }
}

void VCtpLibraryPane::fill()
{
    m_pane->Fill(m_global);
}

void VCtpLibraryPane::showRecords(const std::shared_ptr<TConfigLibVO>& library)
{
    // The configuration flags come from the record as read now, the library flags from the library
    // the fill used.
    auto config = m_global.gConfigBO->getConfigVO();
    pControl->setCurLib(std::make_shared<PaneConfigFlags>(config), std::make_shared<PaneLibraryFlags>(library),
                        config->isCrypt());
    m_filledWith = library;
}

void VCtpLibraryPane::HidePane()
{
    // A pane never made, or deleted with its window, is not touched.
    if (pCustomPane && !isGone())
        pCustomPane.put(QStringLiteral("Visible"), false);
}

bool VCtpLibraryPane::isVisible()
{
    if (isGone())
        return false;
    return pCustomPane && pCustomPane.get(QStringLiteral("Visible")).toBool();
}

bool VCtpLibraryPane::isGone()
{
    // A pane never made counts as not gone.
    if (!pCustomPane)
        return false;
    try {
        // Any property read serves as the probe; only the disconnected-object error means Office
        // deleted the pane, and every other error reaches the caller.
        pCustomPane.get(QStringLiteral("Title"));
        return false;
    } catch (const win::Error& e) {
        if (e.number() != com::kErrObjectDisconnected)
            throw;
        return true;
    }
}

bool VCtpLibraryPane::isTaskPane(const com::Object& window)
{
    // The window itself, not its caption: two windows of documents with the same name are two windows.
    try {
        return pCustomPane && window && pCustomPane.getObject(QStringLiteral("Window")) == window;
    } catch (...) {
        win::logSwallowed(lcCtp(), "isTaskPane", "a window that cannot be compared is another window");
        return false;
    }
}

void VCtpLibraryPane::pCustomPane_VisibleStateChange()
{
    try {
        // Word 2010 and later keep the flag whatever the pane of one window does.
        if (m_global.isWord() && m_global.majorVersion > 12)
            return;
        // The flag stays set while the pane has no window or is visible; e.g. a pane hidden in its
        // window clears it.
        m_global.setPaneShown(!pCustomPane.getObject(QStringLiteral("Window")) ||
                              pCustomPane.get(QStringLiteral("Visible")).toBool());
    } catch (...) {
        win::logSwallowed(lcCtp(), "VisibleStateChange", "the flag keeps its value; Office's close goes on");
    }
}
