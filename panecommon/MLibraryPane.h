#pragma once

#include <QString>

// The pane commands: the object behind every button and menu item of one library pane. The add-in makes one per
// pane and implements it; the pane control (DossaraPane.ocx) and the Office 2003 pane form hold it and call
// these members when the user acts. Each command works on the selected node of the pane's tree and on the
// current library, and reports its own failures (a message box, or nothing); none throws.
//
// The add-in owns the object's state. A pane control may outlive the add-in's connection (Office keeps the task
// pane until it goes); a command called after the add-in disconnected does nothing.
class MLibraryPane
{
public:
    virtual ~MLibraryPane() = default;

    // Tree and folders.
    virtual void DoFolderRefresh() = 0;
    virtual void DoAddFolder() = 0;
    virtual void DoModifyFolder() = 0;
    virtual void DoDeleteFolder() = 0;

    // Documents of the selected node.
    virtual void DoModify() = 0;
    virtual void DoDelete() = 0;
    virtual void DoOpen() = 0;
    // Saves the active document of the host into the selected folder.
    virtual void DoSaveIn() = 0;
    // Asks a name and creates a new document of that kind ("excel", "ppt" or "word") in the selected folder.
    virtual void DoAdd(const QString& kind) = 0;
    // Creates the document `name` of that kind in the folder with tree key `path` and adds its node.
    virtual void AddFile(const QString& kind, const QString& path, const QString& name) = 0;

    // The small commands.
    virtual void DoLock() = 0;
    virtual void DoSwitch() = 0;
    virtual void DoClose() = 0;
    virtual void DoAbout() = 0;
    virtual void DoDeploy() = 0;
    // The node the user clicked (its tree key): the node a reload selects.
    virtual void SetCurNode(const QString& key) = 0;
};
