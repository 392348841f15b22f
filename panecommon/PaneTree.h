#pragma once

#include "TLibraryBO.h"
#include "TLibraryStorage.h"
#include "controls/TreeView.h"

// The library tree of a pane: a tree view filled through the library service. Header only, for the add-in (and
// the tests and tools that fill a pane's tree); it needs the library core.
class PaneTreeSink : public TLibraryTreeSink
{
public:
    explicit PaneTreeSink(controls::TreeView& tree) : m_tree(tree) {}

    // Clears the nodes; a tree without images gets bitmaps 101 to 105 as images 1 to 5, a tree with images keeps
    // them.
    void clear() override
    {
        m_tree.Nodes().Clear();
        if (m_tree.Icons().Count() == 0) {
            for (int image = TLibraryBO::kImageRoot; image <= TLibraryBO::kImagePresentation; ++image)
                m_tree.Icons().LoadBitmapFromResource(TLibraryBO::kFirstBitmap - 1 + image, image);
        }
    }
    // In one batch: the view hears of the nodes at its end, in one insertion per folder that was there before.
    void addNodes(std::vector<TLibraryNode> nodes) override
    {
        controls::TreeNodes::Batch batch(m_tree.Nodes(), static_cast<qsizetype>(nodes.size()));
        QString key;
        for (const TLibraryNode& node : nodes) {
            node.writeKey(key);
            m_tree.Nodes().Add(node.parentKey, node.parentKey.isEmpty() ? 0 : controls::tvwChild, key, node.text,
                               node.image);
        }
    }
    void select(const QString& key) override
    {
        controls::TreeNode node = m_tree.Nodes()(key);
        node.setExpanded(true);
        node.setSelected(true);
    }

private:
    controls::TreeView& m_tree;
};

// The tree forms of the library service on a pane's tree view.
inline void LoadTree(TLibraryBO& library, const TConfigLibVO& lib, controls::TreeView& tree)
{
    PaneTreeSink sink(tree);
    library.LoadTree(lib, sink);
}

inline void LoadTreeNode(TLibraryBO& library, const TConfigLibVO& lib, controls::TreeView& tree, const QString& key)
{
    PaneTreeSink sink(tree);
    library.LoadTreeNode(lib, sink, key);
}
