#pragma once

#include "MLibraryPane.h"

#include <memory>

class CGlobal;
class ILibraryPaneView;
namespace controls {
class TreeNode;
class TreeView;
} // namespace controls

// The pane commands of one library pane. Holds the module state weakly: a pane control that outlives the
// connection gets commands that do nothing. Work in progress: the folder and document commands; open, save into,
// new documents and the calls into other applications are still to come.
class CLibraryPane : public MLibraryPane
{
public:
    explicit CLibraryPane(const std::shared_ptr<CGlobal>& global);

    controls::TreeView* tree = nullptr;
    // The pane that owns these commands (weakly: it holds them); no command reads it.
    std::weak_ptr<ILibraryPaneView> pContainer;

    void DoFolderRefresh() override;
    void DoAddFolder() override;
    void DoModifyFolder() override;
    void DoDeleteFolder() override;
    void DoModify() override;
    void DoDelete() override;
    void DoOpen() override {}
    void DoSaveIn() override {}
    void DoAdd(const QString&) override {}
    void AddFile(const QString&, const QString&, const QString&) override {}
    void DoLock() override;
    void DoSwitch() override;
    void DoClose() override;
    void DoAbout() override;
    // Packaging of the active document through the packaging dialog; errors end it quietly.
    void DoDeploy() override;
    void SetCurNode(const QString& key) override;

private:
    // Replaces a folder node's children with what the storage holds below it now.
    void ReloadFolder(CGlobal& g, const controls::TreeNode& node);
    // Gives a renamed node its new text and key, or, when another node already holds that key, reloads the
    // parent instead (false: the node is gone).
    bool Rekey(CGlobal& g, controls::TreeNode& node, const QString& text, const QString& key);

    std::weak_ptr<CGlobal> m_global;
};
