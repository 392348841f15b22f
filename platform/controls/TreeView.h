#pragma once

#include "controls/ControlsExport.h"

#include "controls/ItemView.h"
#include "controls/MouseState.h"
#include "win/ErrorNumbers.h"

#include <QHash>
#include <QIcon>
#include <QMetaType>
#include <QString>
#include <QTreeView>
#include <memory>

namespace controls {

// Error numbers of the tree's collections, as the automation layer reports them.
using win::kErrElementNotFound;
using win::kErrKeyNotUnique;
using win::kErrNodeRemoved;

// Relationship of a new node to its relative node.
constexpr int tvwChild = 4;

class TreeView;

// A handle on one node of a TreeView. A default-made handle is "Nothing". A handle outlives its node: once the
// node is removed (or the tree cleared) the handle stays safe to hold, and using it raises kErrNodeRemoved.
class CONTROLS_EXPORT TreeNode
{
public:
    TreeNode() = default;
    bool isNothing() const { return !m_store; }
    explicit operator bool() const { return !isNothing(); }
    // Same node (two Nothing handles are equal too).
    bool operator==(const TreeNode& other) const { return m_store == other.m_store && m_serial == other.m_serial; }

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

    struct Store;

private:
    friend class TreeView;
    friend class TreeNodes;
    TreeNode(std::shared_ptr<Store> store, quint64 serial) : m_store(std::move(store)), m_serial(serial) {}
    quint32 slot() const; // the live node's place in its store, or kErrNodeRemoved

    std::shared_ptr<Store> m_store; // null for Nothing
    quint64 m_serial = 0;           // the node's number, never used again by the store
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
    bool Exists(const QString& key) const;
    // Removes the node with all its descendants. Missing key: kErrElementNotFound.
    void Remove(const QString& key);
    int Count() const;

    // Many nodes at once: while a Batch lives, Add stores the nodes and the view hears of them when it ends, in
    // one insertion under each node that was there before, with its updates held till then. Everything else
    // works as ever meanwhile (a call that needs the view, such as selecting, lets it hear of the nodes first).
    // `expected`, the number of nodes to come, makes room for them at once.
    class CONTROLS_EXPORT Batch
    {
    public:
        explicit Batch(TreeNodes& nodes, qsizetype expected = 0);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        TreeNodes& m_nodes;
    };

private:
    friend class TreeView;
    friend class TreeNode;
    explicit TreeNodes(TreeView& view);
    quint32 slotOf(const QString& key) const; // missing key: kErrElementNotFound
    TreeNode handle(quint32 slot) const;

    TreeView& m_view;
    std::shared_ptr<TreeNode::Store> m_store;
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
class CONTROLS_EXPORT TreeView : public ItemViewOf<QTreeView>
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
    // The selected node changed, by a click, a key or the program (selecting, removing, clearing).
    void itemSelectionChanged();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void reportMouseDown(int button, int shift, double x, double y) override;
    void reportClick(const QModelIndex& index) override;
    void reportDoubleClick() override;
    QModelIndex clickTarget(double x, double y) const override;

private:
    friend class TreeNodes;
    friend class TreeNode;
    class Model;
    TreeNode handleOf(const QModelIndex& index) const;
    QModelIndex indexOf(const TreeNode& node) const;
    QModelIndex indexOfSlot(quint32 slot) const; // announces pending nodes first

    TreeNodes m_nodes;
    TreeIcons m_icons;
    Model* m_model;
    QMouseEvent* m_doubleClick = nullptr; // the double-click being reported
};

} // namespace controls

Q_DECLARE_METATYPE(controls::TreeNode)
