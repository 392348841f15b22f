#include "CAddinObject.h"

#include "Logging.h"

#include "ConnectionState.h"
#include "MLibraryPane.h"
#include "TConfigBO.h"
#include "TConfigLibVO.h"
#include "TLibraryBO.h"
#include "TLockBO.h"
#include "VCtpLibraryPane.h"
#include "com/Errors.h"
#include "frmLibraryPane.h"
#include "win/Swallowed.h"

#include <QLoggingCategory>

std::shared_ptr<ConnectionState> CAddinObject::connected() const
{
    auto global = m_global.lock();
    if (!global || !global->servicesReady())
        throw win::Error(com::kErrObjectNotSet, QStringLiteral("Object variable not set"));
    return global;
}

void CAddinObject::DoLock()
{
    // Called by the launcher and the other applications to lock every pane: it never fails its caller.
    win::guard(lcAutomation(), "DoLock", "the caller only asks; the lock is taken as far as it goes", [this] {
        auto global = m_global.lock();
        if (!global || !global->servicesReady())
            return;
        global->gLockBO->DoLock();
        global->ClosePanes();
    });
}

bool CAddinObject::stillLocked(ConnectionState& global, qint16 libIndex, const QString& lockPassword)
{
    // The library shown before, as this connection holds it: the caller may have saved its choice already.
    const auto before = global.gConfigBO->curLib();
    if (global.gLockBO->IsLockPassword(libIndex, lockPassword))
        return true;
    const auto now = global.gConfigBO->curLib();
    if (!now->samePlace(*before) && global.gPaneShown)
        global.ClosePanes();
    // The pane about to show it gets the Library button's root check.
    global.gLibraryBO->checkRootExist(*now);
    return false;
}

void CAddinObject::DoUnlock(qint16 libIndex, const QString& lockPassword)
{
    auto global = connected();
    try {
        global->gLockBO->DoUnlock(libIndex, lockPassword);
    } catch (...) {
        global->ClosePanes();
        throw;
    }
    global->ClosePanes();
}

void CAddinObject::showPane(ConnectionState& global)
{
    if (global.is2003) {
        global.ShowPane2003();
        return;
    }
    if (global.gPaneShown)
        return;
    VCtpLibraryPane::create(global)->ShowPane();
}

void CAddinObject::DoLibrary(qint16 libIndex, const QString& lockPassword)
{
    auto global = connected();
    if (stillLocked(*global, libIndex, lockPassword))
        return;
    global->ensureDocument();
    global->gLibraryBO->SelectedKey = QStringLiteral("\\");
    showPane(*global);
}

void CAddinObject::DoOpen(const QString& Key, qint16 libIndex, const QString& lockPassword)
{
    auto global = connected();
    if (stillLocked(*global, libIndex, lockPassword))
        return;
    global->gLibraryBO->SelectedKey = Key;
    if (global->documentControl)
        global->documentControl->DoOpen(Key);
    if (global->is2003)
        global->ensureDocument();
    showPane(*global);
}

void CAddinObject::DoAdd(const QString& path, const QString& name, qint16 libIndex, const QString& lockPassword)
{
    auto global = connected();
    if (stillLocked(*global, libIndex, lockPassword))
        return;
    global->gLibraryBO->SelectedKey = path;
    global->ensureDocument();
    if (global->is2003) {
        // The document is made through the pane of the host in every case.
        frmLibraryPane* form = global->ShowPane2003();
        if (!form || !form->pTree)
            throw win::Error(com::kErrObjectNotSet, QStringLiteral("The library pane has no commands"));
        form->pTree->AddFile(global->getKind(), path, name);
        return;
    }
    // The document is made through a pane in every case: a new one when none is shown, else the active
    // window's (or any shown) pane.
    std::shared_ptr<ILibraryPaneView> target;
    if (global->gPaneShown) {
        com::Object window;
        try {
            window = global->hostApp().getObject(QStringLiteral("ActiveWindow"));
        } catch (const win::Error&) {
            win::logSwallowed(lcAutomation(), "CAddinObject", "without an active window any shown pane serves");
        }
        for (const auto& pane : global->gCtpPanes) {
            if (pane && pane->pPane() && pane->isVisible() && (!target || (window && pane->isTaskPane(window))))
                target = pane;
        }
    }
    if (!target) {
        target = VCtpLibraryPane::create(*global);
        target->ShowPane();
    }
    const auto commands = target->pPane();
    if (!commands)
        throw win::Error(com::kErrObjectNotSet, QStringLiteral("The library pane has no commands"));
    commands->AddFile(global->getKind(), path, name);
}
