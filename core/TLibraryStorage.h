#pragma once

#include <QString>
#include <functional>

namespace controls {
class ProgressBar;
class TextBox;
class TreeView;
} // namespace controls

// The host's per-file step of the lock-password walk: re-keys one local document in place, under the same name,
// and has finished with it when it returns. An error it raises ends a local walk and reaches its caller. An
// empty function does nothing (the add-in's step).
using ChangeFilePasswordFn =
    std::function<void(const QString& file, const QString& oldPassword, const QString& newPassword)>;

// One place a library's documents are kept (a local folder, an FTP server). TLibraryBO forwards every call to the
// storage of the current library. A storage keeps nothing between calls: each call reads the current library
// record afresh. Keys and names follow the tree-key rules of TLibraryBO: `parent` and `rootkey` are folder keys
// ("\" or a key ending with "\"), names are single names without separators.
class TLibraryStorage
{
public:
    virtual ~TLibraryStorage() = default;

    // Shows message 1534 when the library root cannot be found; never raises.
    virtual void checkRootExist() = 0;
    // The folder and document operations never raise: each reports whether it did what it was asked, so that the
    // caller changes the tree only for what happened. A rename never replaces an existing name; a folder is
    // deleted only when it holds nothing the tree does not show.
    virtual bool AddFolder(const QString& parent, const QString& name) = 0;
    virtual bool ModifyFolder(const QString& parent, const QString& OldName, const QString& NewName) = 0;
    virtual bool DeleteFolder(const QString& parent, const QString& name) = 0;
    virtual bool ModifyFile(const QString& parent, const QString& OldName, const QString& NewName) = 0;
    virtual bool DeleteFile(const QString& parent, const QString& name) = 0;
    // Whether the folder `parent` holds an entry `name` (a document of any kind, shown or not, or a folder), so
    // that a save under that name would replace something. Raises when the storage cannot tell (a folder that
    // cannot be read, a server that cannot be reached, a name that is no plain name).
    virtual bool FileExists(const QString& parent, const QString& name) = 0;
    // Visits every document that has a kind, each folder's subfolders (whole subtrees) before its own files:
    // prepends its path and "\r\n" to edt's Text, lets the message loop run once, calls the per-file step on a
    // local path, then adds 1 to pb's value.
    virtual void ChangeLockPassword(const QString& oldpassword, const QString& newpassword, controls::ProgressBar& pb,
                                    controls::TextBox& edt) = 0;
    // Documents that have a kind, enabled or not; 0 when the library cannot be reached.
    virtual qint32 getLibSize() = 0;
    // Adds everything below the existing folder node `rootkey`: subfolders depth first, then the documents of
    // enabled kinds. Ends quietly; the nodes added so far stay.
    virtual void LoadRootNode(controls::TreeView& tree, const QString& rootkey) = 0;
};
