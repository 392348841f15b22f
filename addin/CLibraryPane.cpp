#include "CLibraryPane.h"

#include "Logging.h"

#include "ConnectionState.h"
#include "PaneTree.h"
#include "TConfigBO.h"
#include "TConfigLibVO.h"
#include "TConfigVO.h"
#include "TLibraryBO.h"
#include "TLockBO.h"
#include "modMessages.h"

#include "controls/MessageBox.h"
#include "controls/TreeView.h"
#include "win/ShownName.h"
#include "win/Swallowed.h"

#include <QDir>
#include <QFileInfo>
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

// Said when the pane's library was changed or removed by another program: the pane shows it anew instead.
const QString kLibraryChanged = QStringLiteral(
    "The library shown in this pane was changed or removed by another program. The pane now shows the library "
    "as it is; nothing was done. Please choose again.");

const QString kLibraryRemoved = QStringLiteral(
    "The library shown in this pane was removed by another program; nothing was done. Please choose again.");

// "Fail to Delete!" for a folder, and when the storage kept it for what it holds, what that is.
QString folderNotDeleted(const TFolderKept& kept)
{
    QString text = LoadResString(2503);
    if (kept.items.empty())
        return text;
    text += QStringLiteral("\r\n\r\nThe folder holds files that the library does not show or may not delete, so "
                           "it was kept with everything in it:");
    for (const TFolderKept::Item& item : kept.items) {
        text += QStringLiteral("\r\n    ") + win::shownName(item.path);
        switch (item.reason) {
        case TFolderKept::Reason::NotShown:
            break;
        case TFolderKept::Reason::ReadOnly:
            text += QStringLiteral(" (read-only)");
            break;
        case TFolderKept::Reason::Link:
            text += QStringLiteral(" (a link)");
            break;
        case TFolderKept::Reason::NotAFile:
            text += QStringLiteral(" (not a plain file)");
            break;
        case TFolderKept::Reason::Unreadable:
            text += QStringLiteral(" (cannot be read)");
            break;
        }
    }
    if (kept.more)
        text += QStringLiteral("\r\n    and more");
    return text;
}

constexpr int kMsgSaveFailed = 2501;
constexpr int kMsgRootNotExist = 1534;

// Why `name` was not made below the folder key `parent`, or `oldName` there not renamed to it, as far as the pane
// can tell (after reloading that folder, for a new folder).
QString whyNotDone(const TConfigLibVO& lib, const QString& parent, const QString& name,
                   const controls::TreeView& tree, const QString& oldName = {})
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return QStringLiteral("\"%1\" cannot be a name in the library: it may not be \".\" or \"..\", nor hold \\ "
                              "or /.")
            .arg(name);
    if (tree.Nodes().Exists(parent + name + QLatin1Char('\\')) || tree.Nodes().Exists(parent + name))
        return QStringLiteral("A folder or document named \"%1\" is there already.").arg(name);
    if (lib.isFtp())
        return QStringLiteral("The server %1 did not do it, or could not be reached.").arg(lib.ftpServer());
    if (!QFileInfo(lib.rootFolder()).isDir())
        return LoadResString(kMsgRootNotExist) + QStringLiteral("\r\n    ") +
               QDir::toNativeSeparators(lib.rootFolder());
    const QString folder = lib.rootFolder() + QString(parent).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("The folder it is in is not there any more.");
    if (QFileInfo::exists(folder + name) || QFileInfo(folder + name).isSymLink())
        return QStringLiteral("Something named \"%1\" is there already.").arg(name);
    if (!oldName.isEmpty() && !QFileInfo::exists(folder + oldName))
        return QStringLiteral("\"%1\" is not there any more.").arg(oldName);
    return QStringLiteral("The folder %1 takes no changes.").arg(QDir::toNativeSeparators(folder));
}

QString failedBecause(int message, const QString& reason)
{
    return LoadResString(message) + QStringLiteral("\r\n\r\n") + reason;
}

bool confirmDelete(ConnectionState& g)
{
    return controls::MsgBox(LoadResString(2502), controls::MsgButtons::YesNo, g.gConfigBO->getCaption()) ==
           controls::MsgResult::Yes;
}

} // namespace

bool CLibraryPane::samePlace(const TConfigLibVO& a, const TConfigLibVO& b)
{
    return a.name() == b.name() && a.isFtp() == b.isFtp() && a.rootFolder() == b.rootFolder() &&
           (!a.isFtp() || (a.ftpServer() == b.ftpServer() && a.ftpUser() == b.ftpUser()));
}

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

bool CLibraryPane::Fill(ConnectionState& g, std::shared_ptr<TConfigLibVO> lib)
{
    m_filled = true;
    if (!lib)
        lib = g.gConfigBO->curLib();
    // Nothing of a library that is not in the list (none is current) or whose lock was not passed: the tree
    // shows nothing, and the next command fills it anew.
    if (!g.gConfigBO->getConfigVO()->libList().contains(lib) || g.gLockBO->IsLockedByForm(lib)) {
        m_library.reset();
        m_filledAs.reset();
        if (tree)
            tree->Nodes().Clear();
        return false;
    }
    m_library = lib;
    m_filledAs = lib->clone();
    if (onFilled)
        onFilled(lib);
    if (tree)
        LoadTree(*g.gLibraryBO, *lib, *tree);
    return true;
}

std::shared_ptr<TConfigLibVO> CLibraryPane::boundLibrary(ConnectionState& g)
{
    const TConfigLibList& list = g.gConfigBO->getConfigVO()->libList();
    if (!m_library && m_filled) { // the pane shows nothing: it is filled, and the command ends
        Fill(g);
        return nullptr;
    }
    if (!m_library) { // never filled: the current library, as before any fill
        const auto lib = g.gConfigBO->curLib();
        if (!list.contains(lib) || g.gLockBO->IsLockedByForm(lib))
            return nullptr;
        m_library = lib;
        m_filledAs = lib->clone();
        return lib;
    }
    std::shared_ptr<TConfigLibVO> found;
    if (list.contains(m_library) && samePlace(*m_library, *m_filledAs))
        found = m_library;
    // A save of another program may give the same library a new record.
    for (qsizetype i = 0; !found && i < list.size(); ++i) {
        if (samePlace(*list[i], *m_filledAs))
            found = list[i];
    }
    if (found) {
        // Its lock may have changed since the fill, or been taken back.
        if (g.gLockBO->IsLockedByForm(found))
            return nullptr;
        m_library = found;
        return found;
    }
    const bool changed = list.contains(m_library);
    g.ShowMessage(changed ? kLibraryChanged : kLibraryRemoved);
    // A record changed in place is still this pane's library; one that is gone leaves the current one, behind
    // its own lock.
    Fill(g, changed ? m_library : nullptr);
    return nullptr;
}

void CLibraryPane::ReloadFolder(ConnectionState& g, const controls::TreeNode& node)
{
    while (node.Children() > 0)
        tree->Nodes().Remove(node.Child().Key());
    LoadTreeNode(*g.gLibraryBO, *m_library, *tree, node.Key());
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
        const auto lib = boundLibrary(g);
        if (!lib)
            return;
        const controls::TreeNode node = tree->SelectedItem();
        if (!node) {
            LoadTree(*g.gLibraryBO, *lib, *tree);
            return;
        }
        ReloadFolder(g, node);
    });
}

void CLibraryPane::DoAddFolder()
{
    runOnTree(lcCommands(), "DoAddFolder", 0, [this](ConnectionState& g) {
        if (!boundLibrary(g))
            return;
        QString name;
        if (!g.nameForm->inputName(name))
            return;
        // The prompt let the user wait: the library is asked again.
        const auto lib = boundLibrary(g);
        if (!lib)
            return;
        const controls::TreeNode node = tree->SelectedItem();
        if (!node)
            return; // no folder chosen
        const QString key = node.Key() + name + QLatin1Char('\\');
        // A folder that was not made (a name taken, a server out of reach) gets no node: the folder's listing
        // shows what is there instead, and the message says why.
        const bool made = g.gLibraryBO->AddFolder(*lib, node.Key(), name);
        if (made && !tree->Nodes().Exists(key)) {
            tree->Nodes().Add(node.Key(), controls::tvwChild, key, name, TLibraryBO::kImageFolder);
            return;
        }
        ReloadFolder(g, node);
        if (!made)
            g.ShowMessage(failedBecause(kMsgSaveFailed, whyNotDone(*lib, node.Key(), name, *tree)));
    });
}

void CLibraryPane::DoModifyFolder()
{
    runOnTree(lcCommands(), "DoModifyFolder", 2501, [this](ConnectionState& g) {
        if (!boundLibrary(g))
            return;
        controls::TreeNode node = tree->SelectedItem();
        QString name = node.Text();
        if (!g.nameForm->inputName(name))
            return;
        const auto lib = boundLibrary(g);
        if (!lib)
            return;
        const QString parent = node.Parent().Key();
        const QString oldName = nameOf(node, parent);
        if (name == oldName)
            return; // nothing to rename (a server would refuse it as a taken name)
        if (!g.gLibraryBO->ModifyFolder(*lib, parent, oldName, name)) {
            g.ShowMessage(failedBecause(kMsgSaveFailed, whyNotDone(*lib, parent, name, *tree, oldName)));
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
        if (!boundLibrary(g) || !confirmDelete(g) || !boundLibrary(g))
            return;
        const controls::TreeNode node = tree->SelectedItem();
        const QString parent = node.Parent().Key();
        // What the user was shown is all that may go: content that came since the last load keeps the folder,
        // and so does content the tree never shows (the storage's rule).
        const QStringList shown = keysBelow(node);
        ReloadFolder(g, node);
        const bool asShown = keysBelow(node) == shown;
        TFolderKept kept;
        if (asShown && g.gLibraryBO->DeleteFolder(*m_library, parent, nameOf(node, parent), &kept)) {
            tree->Nodes().Remove(node.Key());
            return;
        }
        if (asShown)
            ReloadFolder(g, node); // what kept it, as far as the tree shows it
        g.ShowMessage(folderNotDeleted(kept));
    });
}

void CLibraryPane::DoModify()
{
    runOnTree(lcCommands(), "DoModify", 2501, [this](ConnectionState& g) {
        if (!boundLibrary(g))
            return;
        controls::TreeNode node = tree->SelectedItem();
        QString name = node.Text();
        if (!g.nameForm->inputName(name))
            return;
        const auto lib = boundLibrary(g);
        if (!lib)
            return;
        if (!name.contains(QLatin1Char('.')))
            name += node.Image() == TLibraryBO::kImageWorkbook       ? QStringLiteral(".xls")
                    : node.Image() == TLibraryBO::kImagePresentation ? QStringLiteral(".ppt")
                                                                     : QStringLiteral(".doc");
        const QString parent = node.Parent().Key();
        const QString oldName = nameOf(node, parent);
        if (name == oldName)
            return;
        if (!g.gLibraryBO->ModifyFile(*lib, parent, oldName, name)) {
            g.ShowMessage(failedBecause(kMsgSaveFailed, whyNotDone(*lib, parent, name, *tree, oldName)));
            return;
        }
        Rekey(g, node, name, parent + name);
    });
}

void CLibraryPane::DoDelete()
{
    runOnTree(lcCommands(), "DoDelete", 2503, [this](ConnectionState& g) {
        if (!boundLibrary(g) || !confirmDelete(g) || !boundLibrary(g))
            return;
        const controls::TreeNode node = tree->SelectedItem();
        const QString parent = node.Parent().Key();
        if (!g.gLibraryBO->DeleteFile(*m_library, parent, nameOf(node, parent))) {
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
