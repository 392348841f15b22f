#pragma once

#include "LibraryNodes.h"

#include <QString>
#include <functional>
#include <vector>

class TConfigLibVO;

// The host's per-file step of the lock-password walk: re-keys one local document in place, under the same name,
// and has finished with it when it returns. An error it raises ends a local walk and reaches its caller. An
// empty function does nothing (the add-in's step).
using ChangeFilePasswordFn =
    std::function<void(const QString& file, const QString& oldPassword, const QString& newPassword)>;

// One node of the library tree as the storages produce it: a child of the node `parentKey` (the root for an empty
// key). Its key follows from the tree-key rules of LibraryNodes.h, so a fill of 100,000 documents makes none.
struct TLibraryNode
{
    QString parentKey;
    QString text;
    int image = 0;

    // The node's key into `key`, in the room it has: a fill of many nodes makes one string for all of them.
    void writeKey(QString& key) const
    {
        key.resize(0);
        if (parentKey.isEmpty()) {
            key.append(u'\\');
            return;
        }
        key.append(parentKey).append(text);
        if (image == librarynodes::kImageFolder)
            key.append(u'\\');
    }
};

// Where a tree fill goes: a tree view in the panes, anything else in tests and tools. A fill is listed first and
// given in one call, in the tree's order: each subfolder followed by its whole subtree before the next one, a
// folder's documents after all its subfolders.
class TLibraryTreeSink
{
public:
    virtual ~TLibraryTreeSink() = default;
    // Removes every node.
    virtual void clear() = 0;
    // Adds the nodes in their order; each parent is given before its children or is in the tree already. Raises
    // when a parent is missing or a key is taken; the nodes before that one stay.
    virtual void addNodes(std::vector<TLibraryNode> nodes) = 0;
    // Expands and selects the node `key`; raises when no node has that key.
    virtual void select(const QString& key) = 0;
};

// What kept a folder that a delete left in place: the first files below it that the tree does not show or that the
// delete would stop at, by their paths from the folder ("\" between names): each folder's files before its
// subfolders, by name.
struct TFolderKept
{
    enum class Reason
    {
        NotShown, // a kind that is switched off, no kind, an owner file, a name a tree key cannot carry
        ReadOnly,
        Link,
        NotAFile, // a pipe, socket or device
        Unreadable, // a folder whose content cannot be listed
    };
    struct Item
    {
        QString path;
        Reason reason;
    };
    static constexpr int kNamed = 5;
    std::vector<Item> items; // at most kNamed
    bool more = false;       // there are others beyond these

    // False once the list is full (and `more` is set): the caller stops looking.
    bool add(QString path, Reason reason)
    {
        if (int(items.size()) >= kNamed) {
            more = true;
            return false;
        }
        items.push_back({std::move(path), reason});
        return true;
    }
};

// What the lock-password walk tells its host, document by document.
class TLibraryWalkObserver
{
public:
    virtual ~TLibraryWalkObserver() = default;
    // Before the per-file step: the document as the library names it (its path, or on FTP the remote root
    // followed by its key). The host may let its message loop run here.
    virtual void visiting(const QString& document) = 0;
    // After the per-file step returned (on FTP: after the changed copy went back, or was kept).
    virtual void visited(const QString& document) = 0;
    // In place of the step and visited: the document already carries the change (its end says so), so it was
    // neither fetched nor handed to the step.
    virtual void passed(const QString& document) { visited(document); }
};

// One place a library's documents are kept (a local folder, an FTP server). TLibraryBO forwards every call to the
// storage of the library it is given. A storage keeps nothing between calls: each call works on the library
// record passed to it. Keys and names follow the tree-key rules of LibraryNodes.h: `parent` and `rootkey` are folder
// keys ("\" or a key ending with "\"), names are single names without separators.
class TLibraryStorage
{
public:
    virtual ~TLibraryStorage() = default;

    // Shows message 1534 when the library root cannot be found; never raises.
    virtual void checkRootExist(const TConfigLibVO& lib) = 0;
    // The folder and document operations never raise: each reports whether it did what it was asked, so that the
    // caller changes the tree only for what happened. A rename never replaces an existing name; a folder is
    // deleted only when it holds nothing the tree does not show; what kept it goes into `kept` when one is given
    // (left empty when the folder went, or failed for another reason).
    virtual bool AddFolder(const TConfigLibVO& lib, const QString& parent, const QString& name) = 0;
    virtual bool ModifyFolder(const TConfigLibVO& lib, const QString& parent, const QString& OldName,
                              const QString& NewName) = 0;
    virtual bool DeleteFolder(const TConfigLibVO& lib, const QString& parent, const QString& name,
                              TFolderKept* kept = nullptr) = 0;
    virtual bool ModifyFile(const TConfigLibVO& lib, const QString& parent, const QString& OldName,
                            const QString& NewName) = 0;
    virtual bool DeleteFile(const TConfigLibVO& lib, const QString& parent, const QString& name) = 0;
    // Whether the folder `parent` holds an entry `name` (a document of any kind, shown or not, or a folder), so
    // that a save under that name would replace something. Raises when the storage cannot tell (a folder that
    // cannot be read, a server that cannot be reached, a name that is no plain name).
    virtual bool FileExists(const TConfigLibVO& lib, const QString& parent, const QString& name) = 0;
    // Visits every document that has a kind, each folder's subfolders (whole subtrees) before its own files:
    // tells the observer, calls the per-file step on a local path, tells the observer again.
    virtual void ChangeLockPassword(const TConfigLibVO& lib, const QString& oldpassword, const QString& newpassword,
                                    TLibraryWalkObserver& walk) = 0;
    // Documents that have a kind, enabled or not; 0 when the library cannot be reached.
    virtual qint32 getLibSize(const TConfigLibVO& lib) = 0;
    // Adds everything below the existing folder node `rootkey`: subfolders depth first, then the documents of
    // enabled kinds. Ends quietly; what was listed before a failure is added.
    virtual void LoadRootNode(const TConfigLibVO& lib, TLibraryTreeSink& tree, const QString& rootkey) = 0;
};
