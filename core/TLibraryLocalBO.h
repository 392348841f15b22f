#pragma once

#include "TLibraryStorage.h"

#include <QString>
#include <QStringView>

class TConfigBO;
class TConfigLibVO;
class TConfigVO;

// A library kept in a folder of a local or network disk: the library's rootFolder, every tree key a path below
// it. Nothing is kept between calls.
//
// Paths never leave the root: a key or name that would (a "..", a separator inside a name, an empty root) is
// refused and nothing is touched. Symbolic links inside the library are not followed: they are not listed,
// counted or walked, and no operation reaches through one to what it points to.
class TLibraryLocalBO : public TLibraryStorage
{
public:
    TLibraryLocalBO(TConfigBO& config, ChangeFilePasswordFn changeFilePassword);

    void checkRootExist(const TConfigLibVO& lib) override;
    bool AddFolder(const TConfigLibVO& lib, const QString& parent, const QString& name) override;
    bool ModifyFolder(const TConfigLibVO& lib, const QString& parent, const QString& OldName,
                      const QString& NewName) override;
    // Only a folder whose whole tree the tree view shows (folders and documents of shown kinds, none read-only)
    // goes, with everything in it; anything else keeps it whole.
    bool DeleteFolder(const TConfigLibVO& lib, const QString& parent, const QString& name,
                      TFolderKept* kept = nullptr) override;
    bool ModifyFile(const TConfigLibVO& lib, const QString& parent, const QString& OldName,
                    const QString& NewName) override;
    // A read-only document (no owner write permission) is not deleted.
    bool DeleteFile(const TConfigLibVO& lib, const QString& parent, const QString& name) override;
    // A symbolic link of that name counts as taken.
    bool FileExists(const TConfigLibVO& lib, const QString& parent, const QString& name) override;
    // Raises every error: a root or folder that cannot be read, an error of the per-file step.
    void ChangeLockPassword(const TConfigLibVO& lib, const QString& oldpassword, const QString& newpassword,
                            TLibraryWalkObserver& walk) override;
    // 0 when any folder of the library cannot be read.
    qint32 getLibSize(const TConfigLibVO& lib) override;
    void LoadRootNode(const TConfigLibVO& lib, TLibraryTreeSink& tree, const QString& rootkey) override;

    // The native path of a tree key below a library root: the one place where keys become paths, for the tree,
    // the walk, deleting and renaming, and the working copies' open, write-back and first save. A folder key
    // gives a folder path ending with "/". Raises win::Error for an empty root, for a key that does not begin
    // with "\" or has an empty, "." or ".." part or a "/" or NUL inside a part, and when an entry on the way
    // (or the entry itself) is a symbolic link or a folder on the way is a file. Entries that do not exist yet
    // are no error.
    static QString LocalPath(const QString& rootFolder, const QString& key);
    // The kind of a local file (node image 3, 4, 5 or 0). Without short names, a file is judged as its short
    // name would be: by the extension after the last ".".
    static int LocalDocumentImage(QStringView name);

private:
    qint32 CountFolderFiles(const QString& folder);
    void ChangeFolderPassword(const QString& folder, const QString& oldpassword, const QString& newpassword,
                              TLibraryWalkObserver& walk);
    struct FolderListing;
    // Lists the folder `root` names and every folder below it, on a few threads.
    static void ListTree(FolderListing& root, const TConfigVO& config);
    static void LoadFolderNodes(std::vector<TLibraryNode>& nodes, FolderListing& folder);
    // Renames an existing entry of `parent` without replacing one; false when `OldName` is not a folder (folder
    // true) or not a regular file (folder false), or on any error.
    bool Rename(const TConfigLibVO& lib, const QString& parent, const QString& OldName, const QString& NewName,
                bool folder);

    // The native path of an existing folder key (LocalPath, and the folder must be there).
    static QString FolderPath(const TConfigLibVO& lib, const QString& key);
    // The path of `name` in the folder `parent`, with both checked.
    static QString ItemPath(const TConfigLibVO& lib, const QString& parent, const QString& name);

    TConfigBO& m_config;
    ChangeFilePasswordFn m_changeFilePassword;
};
