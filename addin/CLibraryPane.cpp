#include "CLibraryPane.h"

#include "CGlobal.h"
#include "TLibraryBO.h"
#include "TLockBO.h"
#include "modMessages.h"

#include "controls/MessageBox.h"
#include "controls/TreeView.h"

namespace {

// Runs a command under the trap every pane command has: no exception goes back into the pane control, and a
// failure shows `failMessage` (0: nothing).
template <class F> void trapped(CGlobal* g, int failMessage, F&& body)
{
    try {
        if (g && g->servicesReady())
            body(*g);
        return;
    } catch (...) {
    }
    if (failMessage == 0 || !g || !g->gConfigBO)
        return;
    try {
        controls::MsgBox(LoadResString(failMessage), controls::MsgButtons::OK, g->gConfigBO->getCaption());
    } catch (...) {
    }
}

} // namespace

CLibraryPane::CLibraryPane(const std::shared_ptr<CGlobal>& global) : m_global(global) {}

void CLibraryPane::DoFolderRefresh()
{
    trapped(m_global.lock().get(), 0, [this](CGlobal& g) {
        const controls::TreeNode node = tree->SelectedItem();
        if (!node) {
            g.gLibraryBO->LoadTree(*tree);
            return;
        }
        while (node.Children() > 0)
            tree->Nodes().Remove(node.Child().Key());
        g.gLibraryBO->LoadTreeNode(*tree, node.Key());
    });
}

void CLibraryPane::DoAddFolder()
{
    trapped(m_global.lock().get(), 0, [this](CGlobal& g) {
        QString name;
        if (!g.nameForm->inputName(name))
            return;
        const controls::TreeNode node = tree->SelectedItem();
        g.gLibraryBO->AddFolder(node.Key(), name);
        tree->Nodes().Add(node.Key(), 4, node.Key() + name + QLatin1Char('\\'), name, TLibraryBO::kImageFolder);
    });
}

void CLibraryPane::DoModifyFolder()
{
    trapped(m_global.lock().get(), 2501, [this](CGlobal& g) {
        controls::TreeNode node = tree->SelectedItem();
        QString name = node.Text();
        if (!g.nameForm->inputName(name))
            return;
        const QString parent = node.Parent().Key();
        g.gLibraryBO->ModifyFolder(parent, node.Text(), name);
        node.setText(name);
        node.setKey(parent + name + QLatin1Char('\\'));
    });
}

void CLibraryPane::DoDeleteFolder()
{
    trapped(m_global.lock().get(), 2503, [this](CGlobal& g) {
        if (controls::MsgBox(LoadResString(2502), controls::MsgButtons::YesNo, g.gConfigBO->getCaption()) !=
            controls::MsgResult::Yes)
            return;
        const controls::TreeNode node = tree->SelectedItem();
        g.gLibraryBO->DeleteFolder(node.Parent().Key(), node.Text());
        tree->Nodes().Remove(node.Key());
    });
}

void CLibraryPane::DoModify()
{
    trapped(m_global.lock().get(), 2501, [this](CGlobal& g) {
        controls::TreeNode node = tree->SelectedItem();
        QString name = node.Text();
        if (!g.nameForm->inputName(name))
            return;
        if (!name.contains(QLatin1Char('.')))
            name += node.Image() == TLibraryBO::kImageWorkbook       ? QStringLiteral(".xls")
                    : node.Image() == TLibraryBO::kImagePresentation ? QStringLiteral(".ppt")
                                                                     : QStringLiteral(".doc");
        const QString parent = node.Parent().Key();
        g.gLibraryBO->ModifyFile(parent, node.Text(), name);
        node.setText(name);
        node.setKey(parent + name);
    });
}

void CLibraryPane::DoDelete()
{
    trapped(m_global.lock().get(), 2503, [this](CGlobal& g) {
        if (controls::MsgBox(LoadResString(2502), controls::MsgButtons::YesNo, g.gConfigBO->getCaption()) !=
            controls::MsgResult::Yes)
            return;
        const controls::TreeNode node = tree->SelectedItem();
        g.gLibraryBO->DeleteFile(node.Parent().Key(), node.Text());
        tree->Nodes().Remove(node.Key());
    });
}

void CLibraryPane::DoLock()
{
    trapped(m_global.lock().get(), 0, [](CGlobal& g) {
        g.gLockBO->DoLock();
        g.gLockBO->LockOthers();
    });
}

void CLibraryPane::DoClose()
{
    trapped(m_global.lock().get(), 0, [](CGlobal& g) { g.ClosePanes(); });
}

void CLibraryPane::DoAbout()
{
    if (const auto g = m_global.lock(); g && g->gConfigBO)
        g->aboutForm->showModal();
}

void CLibraryPane::SetCurNode(const QString& key)
{
    if (const auto g = m_global.lock(); g && g->gLibraryBO)
        g->gLibraryBO->SelectedKey = key;
}
