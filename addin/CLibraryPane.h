#pragma once

#include "MLibraryPane.h"
#include "controls/TreeView.h"

#include <QLoggingCategory>
#include <QPointer>
#include <functional>
#include <memory>

namespace com {
class Object;
}

class ConnectionState;
class ILibraryPaneView;
class TConfigLibVO;
namespace controls {
class TreeNode;
} // namespace controls

// The pane commands of one library pane. Holds the module state weakly: a pane control that outlives the
// connection gets commands that do nothing.
//
// The commands are bound to the library the tree was filled from, not to the configuration's current library:
// another program (the launcher's Add, a row click saved later) may make another library current without this
// pane's knowledge. Only a fill binds another library (the pane's owner fills when the Library button, Switch or
// the launcher's DoLibrary show it). When the bound library was changed (another place under its name) or
// removed elsewhere, the next command that works on the library says so and refills instead of acting. Every
// fill and every command first asks the lock of its library (TLockBO::IsLockedByForm): nothing of an encrypted
// library is shown, opened or saved into before its lock password was given in this connection.
class CLibraryPane : public MLibraryPane
{
public:
    // Fills the tree with lib (null: the configuration's current library) and binds the commands to it, after
    // telling onFilled. A library that is not in the list, or whose lock password is asked and not given, is
    // not shown: the tree is emptied, nothing is bound, and false is returned. Raises what reading the
    // configuration raises; the fill itself ends quietly.
    bool Fill(ConnectionState& g, std::shared_ptr<TConfigLibVO> lib = {});
    // The library the commands act on; null before the first fill.
    std::shared_ptr<TConfigLibVO> library() const { return m_library; }
    // The owner's part of a fill (the pane control's records); may be empty.
    std::function<void(const std::shared_ptr<TConfigLibVO>&)> onFilled;

    explicit CLibraryPane(const std::shared_ptr<ConnectionState>& global);
    // The pane commands of one pane: its tree, and the pane that holds them (weakly: the pane owns the commands).
    // The state is always held by its connection's shared pointer; a pane being made outside one is a fault of
    // the caller, reported as bad_weak_ptr.
    static std::shared_ptr<CLibraryPane> make(ConnectionState& global, std::weak_ptr<ILibraryPaneView> container,
                                              controls::TreeView& tree);

    // Guarded: the commands may outlive the control that shows the tree.
    QPointer<controls::TreeView> tree;
    // The pane that owns these commands (weakly: it holds them); no command reads it.
    std::weak_ptr<ILibraryPaneView> pContainer;

    void DoFolderRefresh() override;
    void DoAddFolder() override;
    void DoModifyFolder() override;
    void DoDeleteFolder() override;
    void DoModify() override;
    void DoDelete() override;
    // Open, save into and new documents (CLibraryPaneOpen.cpp). A document of another kind goes to the add-in in
    // the application of that kind, which is started when none runs.
    void DoOpen() override;
    void DoSaveIn() override;
    void DoAdd(const QString& kind) override;
    void AddFile(const QString& kind, const QString& path, const QString& name) override;
    void DoLock() override;
    void DoSwitch() override;
    void DoClose() override;
    void DoAbout() override;
    // Packaging of the active document through the packaging dialog; errors end it quietly.
    void DoDeploy() override;
    void SetCurNode(const QString& key) override;

private:
    // Runs a pane command on the connection's state while it is connected: nothing goes back into the pane
    // control; a failure is logged under `category` and shows message `failMessage` (0: none). runOnTree does
    // nothing before the owner gave the pane its tree.
    void run(const QLoggingCategory& category, const char* command, int failMessage,
             const std::function<void(ConnectionState&)>& body);
    void runOnTree(const QLoggingCategory& category, const char* command, int failMessage,
                   const std::function<void(ConnectionState&)>& body);

    void OpenExcelFile(ConnectionState& g, const QString& key);
    void OpenPowerPointFile(ConnectionState& g, const QString& key);
    void OpenWordFile(ConnectionState& g, const QString& key);
    void OpenKindFile(ConnectionState& g, const QString& kind, const QString& key);
    // Complete the name with the kind's extension, then make the document here or in the other application.
    void AddExcelFile(ConnectionState& g, const QString& path, QString& name);
    void AddPowerPointFile(ConnectionState& g, const QString& path, QString& name);
    void AddWordFile(ConnectionState& g, const QString& path, QString& name);
    void AddKindFile(ConnectionState& g, const QString& kind, const QString& path, QString& name);
    void OpenInOtherApp(ConnectionState& g, const com::Object& app, const QString& key);
    void AddInOtherApp(ConnectionState& g, const com::Object& app, const QString& path, const QString& name);
    // Why a library document (its working copy named fullName) is not saved into this pane's library again: the
    // library it belongs to, and its key there.
    QString whyLibraryDocument(ConnectionState& g, const QString& fullName) const;
    // False, after message 2512 (taken) or 2501 (the storage cannot tell), when nothing may be saved there.
    bool NameIsFree(ConnectionState& g, const QString& path, const QString& name);
    // The node of a document saved into the folder `path`, in every pane of this library, or, when it was not,
    // that folder reloaded.
    void ShowSaved(ConnectionState& g, const QString& path, const QString& name, int image, bool saved);
    // Adds the node of a saved document to this pane's tree, below the folder when the tree shows it.
    void showNode(const QString& path, const QString& name, int image);
    // Replaces a folder node's children with what the storage holds below it now.
    void ReloadFolder(ConnectionState& g, const controls::TreeNode& node);
    // Gives a renamed node its new text and key, or, when another node already holds that key, reloads the
    // parent instead (false: the node is gone).
    bool Rekey(ConnectionState& g, controls::TreeNode& node, const QString& text, const QString& key);

    std::weak_ptr<ConnectionState> m_global;

    // The same library for the pane's commands: the same name at the same place. Its lock, read-only flag and
    // FTP password may change: they are read from the record at each use.
    static bool samePlace(const TConfigLibVO& a, const TConfigLibVO& b);

    // The bound library when the configuration still holds it as it was filled; otherwise the message that it
    // changed, a refill, and null.
    std::shared_ptr<TConfigLibVO> boundLibrary(ConnectionState& g);
    std::shared_ptr<TConfigLibVO> m_library;
    // The bound library's place as it was at the fill.
    std::shared_ptr<TConfigLibVO> m_filledAs;
    // A fill ran: without a bound library the pane shows nothing.
    bool m_filled = false;
};
