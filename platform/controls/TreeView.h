#pragma once

#include "controls/ControlsExport.h"

#include "controls/ItemView.h"
#include "controls/MouseState.h"
#include "win/ErrorNumbers.h"

#include <QHash>
#include <QIcon>
#include <QMetaType>
#include <QString>
#include <QTreeWidget>
#include <memory>
#include <vector>

namespace controls {

// Error numbers of the tree's collections, as the automation layer reports them.
using win::kErrElementNotFound;
using win::kErrKeyNotUnique;
using win::kErrNodeRemoved;

// Relationship of a new node to its relative node.
constexpr int tvwChild = 4;

class TreeView;
class NodeItem;

// A handle on one node of a TreeView. A default-made handle is "Nothing". A handle outlives its node: once the
// node is removed (or the tree cleared) the handle stays safe to hold, and using it raises kErrNodeRemoved.
class CONTROLS_EXPORT TreeNode
{
public:
    TreeNode() = default;
    bool isNothing() const { return !m_entry; }
    explicit operator bool() const { return !isNothing(); }
    // Same node (two Nothing handles are equal too).
    bool operator==(const TreeNode& other) const { return m_entry == other.m_entry; }

    QString Key() const;
    void setKey(const QString& key); // another node with that key: kErrKeyNotUnique, nothing changes
    QString Text() const;
    void setText(const QString& text);
    int Image() const;
    void setImage(int image);
    TreeNode Parent() const; // Nothing for a top-level node
    int Children() const;
    TreeNode Child() const; // first child, Nothing when there is none
    TreeNode Next() const;  // next sibling, Nothing after the last
    bool Expanded() const;
    void setExpanded(bool expanded);
    bool Selected() const;
    void setSelected(bool selected); // selecting expands the ancestors and scrolls the node into view

    struct Entry;

private:
    friend class TreeView;
    friend class TreeNodes;
    friend class NodeItem;
    explicit TreeNode(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
    NodeItem* item() const; // the live item, or kErrNodeRemoved

    std::shared_ptr<Entry> m_entry;
};

// The node collection of a TreeView: nodes by key (keys are case-sensitive, as the file names they come from)
// and by 1-based position in the order they were added.
class CONTROLS_EXPORT TreeNodes
{
public:
    void Clear();
    // A child of the node `relative` (relationship tvwChild), or a top-level node when `relative` is empty.
    // Missing relative: kErrElementNotFound; key already used: kErrKeyNotUnique; nothing is added then.
    TreeNode Add(const QString& relative, int relationship, const QString& key, const QString& text, int image);
    TreeNode Item(const QString& key) const; // missing key: kErrElementNotFound
    TreeNode Item(int index) const;          // 1-based; out of range: kErrElementNotFound
    TreeNode operator()(const QString& key) const { return Item(key); }
    bool Exists(const QString& key) const { return m_byKey.contains(key); }
    // Removes the node with all its descendants. Missing key: kErrElementNotFound.
    void Remove(const QString& key);
    int Count() const;

private:
    friend class TreeView;
    friend class TreeNode;
    friend class TreeIcons;
    explicit TreeNodes(TreeView& view) : m_view(view) {}
    void forget(NodeItem* item); // drops the item and its descendants from the indexes
    void compact();

    TreeView& m_view;
    QHash<QString, NodeItem*> m_byKey;
    std::vector<std::shared_ptr<TreeNode::Entry>> m_order;
    int m_removed = 0; // dead entries still in m_order
};

// The tree's image list: images by number (1-based), each from a bitmap resource of the program.
class CONTROLS_EXPORT TreeIcons
{
public:
    int Count() const { return static_cast<int>(m_icons.size()); }
    // Loads bitmap resource `bitmapId` as image `imageNumber`; nodes that show that image are updated.
    // Missing resource: kErrResourceNotFound.
    void LoadBitmapFromResource(int bitmapId, int imageNumber);
    QIcon icon(int imageNumber) const { return m_icons.value(imageNumber); }
    qint64 cacheKey(int imageNumber) const; // tells loaded pictures apart; 0 when there is none

private:
    friend class TreeView;
    explicit TreeIcons(TreeView& view) : m_view(view) {}

    TreeView& m_view;
    QHash<int, QIcon> m_icons;
};

// The tree-view control: a real Qt tree showing the nodes with their images. Pointer positions (MouseDown,
// MouseUp, HitTest) are pixels in the tree's viewport. A right press never changes the selection, so a
// right click on another node leaves the selected node as it was.
class CONTROLS_EXPORT TreeView : public ItemView
{
    Q_OBJECT

public:
    explicit TreeView(QWidget* parent = nullptr);
    ~TreeView() override;

    TreeNodes& Nodes() { return m_nodes; }
    const TreeNodes& Nodes() const { return m_nodes; }
    TreeIcons& Icons() { return m_icons; }
    TreeNode SelectedItem() const; // Nothing when no node is selected
    TreeNode HitTest(double x, double y) const;

    // The viewport position of a node's text, for tests and popups.
    QPoint nodePosition(const TreeNode& node) const;

signals:
    void NodeClick(controls::TreeNode node);
    void DblClick();
    void MouseDown(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void reportMouseDown(int button, int shift, double x, double y) override;
    void reportClick(QTreeWidgetItem* item) override;
    void reportDoubleClick() override;
    QTreeWidgetItem* clickTarget(double x, double y) const override;

private:
    friend class TreeNodes;
    friend class TreeIcons;
    friend class TreeNode;
    static TreeNode handleOf(QTreeWidgetItem* item);

    TreeNodes m_nodes;
    TreeIcons m_icons;
    QMouseEvent* m_doubleClick = nullptr; // the double-click being reported
};

} // namespace controls

Q_DECLARE_METATYPE(controls::TreeNode)
