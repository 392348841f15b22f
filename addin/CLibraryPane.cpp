#include "CLibraryPane.h"

#include "Logging.h"

#include "ConnectionState.h"
#include "PaneTree.h"
#include "TConfigBO.h"
#include "TLibraryBO.h"
#include "TLockBO.h"
#include "modMessages.h"

#include "controls/MessageBox.h"
#include "controls/TreeView.h"
#include "win/Swallowed.h"

#include <QLoggingCategory>
#include <QStringList>

namespace {

// The name of the file or folder a node stands for, from its key: the text of a node is only what it shows.
QString nameOf(const controls::TreeNode& node, const QString& parentKey)
{
    QString name = node.Key().mid(parentKey.size());
    if (name.endsWith(QLatin1Char('\\')))
        name.chop(1);
    return name;
}

// The keys of every node below `node`, sorted.
QStringList keysBelow(const controls::TreeNode& node)
{
    QStringList keys;
    for (controls::TreeNode child = node.Child(); child; child = child.Next()) {
        keys << child.Key();
        keys << keysBelow(child);
    }
    keys.sort();
    return keys;
}

bool confirmDelete(ConnectionState& g)
{
    return controls::MsgBox(LoadResString(2502), controls::MsgButtons::YesNo, g.gConfigBO->getCaption()) ==
           controls::MsgResult::Yes;
}

} // namespace

CLibraryPane::CLibraryPane(const std::shared_ptr<ConnectionState>& global) : m_global(global) {}

void CLibraryPane::run(const QLoggingCategory& category, const char* command, int failMessage,
                       const std::function<void(ConnectionState&)>& body)
{
    const std::shared_ptr<ConnectionState> g = m_global.lock();
    if (!g || !g->servicesReady())
        return;
    if (win::guard(category, command, "a pane command ends at its first error", [&] { body(*g); }))
        return;
    if (failMessage != 0 && g->gConfigBO) {
        win::guard(category, command, "the failure message could not be shown",
                   [&] { g->ShowMessage(LoadResString(failMessage)); });
    }
}

void CLibraryPane::runOnTree(const QLoggingCategory& category, const char* command, int failMessage,
                             const std::function<void(ConnectionState&)>& body)
{
    if (tree)
        run(category, command, failMessage, body);
}

std::shared_ptr<CLibraryPane> CLibraryPane::make(ConnectionState& global, std::weak_ptr<ILibraryPaneView> container,
                                                 controls::TreeView& tree)
{
    auto pane = std::make_shared<CLibraryPane>(global.shared_from_this());
    pane->tree = &tree;
    pane->pContainer = std::move(container);
    return pane;
}

void CLibraryPane::ReloadFolder(ConnectionState& g, const controls::TreeNode& node)
{
    while (node.Children() > 0)
        tree->Nodes().Remove(node.Child().Key());
    LoadTreeNode(*g.gLibraryBO, *g.gConfigBO->curLib(), *tree, node.Key());
}

bool CLibraryPane::Rekey(ConnectionState& g, controls::TreeNode& node, const QString& text, const QString& key)
{
    // The node a whole-tree load selects follows the renamed document or folder.
    const QString oldKey = node.Key();
    QString& selected = g.gLibraryBO->SelectedKey;
    if (selected == oldKey || (oldKey.endsWith(QLatin1Char('\\')) && selected.startsWith(oldKey)))
        selected = key + selected.mid(oldKey.size());
    // A node the tree still holds under the new key stands for nothing on disk any more (the storage renamed
    // onto a free name): the parent's listing tells what is there.
    if (tree->Nodes().Exists(key) && !(tree->Nodes().Item(key) == node)) {
        ReloadFolder(g, node.Parent());
        return false;
    }
    node.setText(text);
    node.setKey(key);
    return true;
}

void CLibraryPane::DoFolderRefresh()
{
    runOnTree(lcCommands(), "DoFolderRefresh", 0, [this](ConnectionState& g) {
        const controls::TreeNode node = tree->SelectedItem();
        if (!node) {
            LoadTree(*g.gLibraryBO, *g.gConfigBO->curLib(), *tree);
            return;
        }
        ReloadFolder(g, node);
    });
}

void CLibraryPane::DoAddFolder()
{
    runOnTree(lcCommands(), "DoAddFolder", 0, [this](ConnectionState& g) {
        QString name;
        if (!g.nameForm->inputName(name))
            return;
        const controls::TreeNode node = tree->SelectedItem();
        const QString key = node.Key() + name + QLatin1Char('\\');
        // A folder that was not made (a name taken, a server out of reach) gets no node: the folder's listing
        // shows what is there instead.
        if (g.gLibraryBO->AddFolder(*g.gConfigBO->curLib(), node.Key(), name) && !tree->Nodes().Exists(key))
            tree->Nodes().Add(node.Key(), controls::tvwChild, key, name, TLibraryBO::kImageFolder);
        else
            ReloadFolder(g, node);
    });
}

void CLibraryPane::DoModifyFolder()
{
    runOnTree(lcCommands(), "DoModifyFolder", 2501, [this](ConnectionState& g) {
        controls::TreeNode node = tree->SelectedItem();
        QString name = node.Text();
        if (!g.nameForm->inputName(name))
            return;
        const QString parent = node.Parent().Key();
        const QString oldName = nameOf(node, parent);
        if (name == oldName)
            return; // nothing to rename (a server would refuse it as a taken name)
        if (!g.gLibraryBO->ModifyFolder(*g.gConfigBO->curLib(), parent, oldName, name)) {
            g.ShowMessage(LoadResString(2501));
            return;
        }
        // The children's keys named the old folder.
        if (Rekey(g, node, name, parent + name + QLatin1Char('\\')))
            ReloadFolder(g, node);
    });
}

void CLibraryPane::DoDeleteFolder()
{
    runOnTree(lcCommands(), "DoDeleteFolder", 2503, [this](ConnectionState& g) {
        if (!confirmDelete(g))
            return;
        const controls::TreeNode node = tree->SelectedItem();
        const QString parent = node.Parent().Key();
        // What the user was shown is all that may go: content that came since the last load keeps the folder,
        // and so does content the tree never shows (the storage's rule).
        const QStringList shown = keysBelow(node);
        ReloadFolder(g, node);
        const bool asShown = keysBelow(node) == shown;
        if (asShown && g.gLibraryBO->DeleteFolder(*g.gConfigBO->curLib(), parent, nameOf(node, parent))) {
            tree->Nodes().Remove(node.Key());
            return;
        }
        if (asShown)
            ReloadFolder(g, node); // what kept it, as far as the tree shows it
        g.ShowMessage(LoadResString(2503));
    });
}

void CLibraryPane::DoModify()
{
    runOnTree(lcCommands(), "DoModify", 2501, [this](ConnectionState& g) {
        controls::TreeNode node = tree->SelectedItem();
        QString name = node.Text();
        if (!g.nameForm->inputName(name))
            return;
        if (!name.contains(QLatin1Char('.')))
            name += node.Image() == TLibraryBO::kImageWorkbook       ? QStringLiteral(".xls")
                    : node.Image() == TLibraryBO::kImagePresentation ? QStringLiteral(".ppt")
                                                                     : QStringLiteral(".doc");
        const QString parent = node.Parent().Key();
        const QString oldName = nameOf(node, parent);
        if (name == oldName)
            return;
        if (!g.gLibraryBO->ModifyFile(*g.gConfigBO->curLib(), parent, oldName, name)) {
            g.ShowMessage(LoadResString(2501));
            return;
        }
        Rekey(g, node, name, parent + name);
    });
}

void CLibraryPane::DoDelete()
{
    runOnTree(lcCommands(), "DoDelete", 2503, [this](ConnectionState& g) {
        if (!confirmDelete(g))
            return;
        const controls::TreeNode node = tree->SelectedItem();
        const QString parent = node.Parent().Key();
        if (!g.gLibraryBO->DeleteFile(*g.gConfigBO->curLib(), parent, nameOf(node, parent))) {
            g.ShowMessage(LoadResString(2503));
            return;
        }
        tree->Nodes().Remove(node.Key());
    });
}

void CLibraryPane::DoLock()
{
    run(lcCommands(), "DoLock", 0, [](ConnectionState& g) {
        g.gLockBO->DoLock();
        g.gLockBO->LockOthers();
    });
}

void CLibraryPane::DoSwitch()
{
    run(lcCommands(), "DoSwitch", 0, [](ConnectionState& g) {
        // Locked here and in the other applications before the launcher can make another library current.
        g.gLockBO->DoLock();
        g.gLockBO->LockOthers();
        g.StartLauncher();
    });
}

void CLibraryPane::DoClose()
{
    run(lcCommands(), "DoClose", 0, [](ConnectionState& g) { g.ClosePanes(); });
}

void CLibraryPane::DoAbout()
{
    try {
        if (const auto g = m_global.lock(); g && g->gConfigBO)
            g->aboutForm->showModal();
    } catch (...) {
        win::logSwallowed(lcCommands(), "DoAbout", "no error goes back into the pane control");
    }
}

void CLibraryPane::SetCurNode(const QString& key)
{
    if (const auto g = m_global.lock(); g && g->gLibraryBO)
        g->gLibraryBO->SelectedKey = key;
}

void CLibraryPane::DoDeploy()
{
    const auto g = m_global.lock();
    if (!g || !g->servicesReady())
        return;
    try {
        g->DoDeploy();
    } catch (...) {
        win::logSwallowed(lcDeploy(), "CLibraryPane::DoDeploy", "the pane command ends quietly on errors");
    }
}
