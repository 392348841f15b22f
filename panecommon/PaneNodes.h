#pragma once

#include "LibraryNodes.h"
#include "MLibraryPane.h"
#include "controls/TreeView.h"

#include <QString>

// What the library tree's nodes mean to a pane's buttons: one set of rules for every pane form of the product.
namespace panenodes {

// Every image above a folder's is a document of some kind.
using librarynodes::kImageFolder;
using librarynodes::kImageRoot;

inline bool isDocument(const controls::TreeNode& node)
{
    return node.Image() > kImageFolder;
}

// Only a folder the tree shows as empty may be deleted; the root never.
inline bool isDeletableFolder(const controls::TreeNode& node)
{
    return node.Children() == 0 && node.Image() == kImageFolder;
}

// Captions of the Open and Modify buttons for the selected node.
inline int openCaption(const controls::TreeNode& node, bool readOnly)
{
    if (isDocument(node))
        return 2102;
    return readOnly ? 2120 : 2103;
}

inline int modifyCaption(const controls::TreeNode& node)
{
    return isDocument(node) ? 2128 : 2127;
}

// The Modify button: the root takes a folder, a folder a new document of the host's kind, a document a new name.
inline void pressModify(MLibraryPane& pane, const controls::TreeNode& node, const QString& kind)
{
    if (node.Image() == kImageRoot)
        pane.DoAddFolder();
    else if (node.Image() == kImageFolder)
        pane.DoAdd(kind);
    else
        pane.DoModify();
}

// The Open button: a document opens; a folder takes the active document, or is refreshed in a read-only library.
inline void pressOpen(MLibraryPane& pane, const controls::TreeNode& node, bool readOnly)
{
    if (isDocument(node))
        pane.DoOpen();
    else if (readOnly)
        pane.DoFolderRefresh();
    else
        pane.DoSaveIn();
}

} // namespace panenodes
