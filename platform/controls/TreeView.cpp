#include "TreeView.h"

#include "win/Error.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

namespace controls {

namespace {

using win::kErrObjectNotSet;

[[noreturn]] void notFound(const QString& what)
{
    throw win::Error(kErrElementNotFound, QStringLiteral("Element not found: %1").arg(what));
}

} // namespace

struct TreeNode::Entry
{
    NodeItem* item = nullptr; // null once the node is gone
    TreeView* view = nullptr;
};

// The tree's own item: carries the key, the image number and the entry its handles share.
class NodeItem : public QTreeWidgetItem
{
public:
    NodeItem(TreeView* view, const QString& key, int image)
        : m_key(key), m_image(image), m_entry(std::make_shared<TreeNode::Entry>())
    {
        m_entry->item = this;
        m_entry->view = view;
    }
    ~NodeItem() override { m_entry->item = nullptr; }

    QString m_key;
    int m_image;
    std::shared_ptr<TreeNode::Entry> m_entry;
};

// --- TreeNode ---

NodeItem* TreeNode::item() const
{
    if (!m_entry)
        throw win::Error(kErrObjectNotSet, QStringLiteral("Object variable not set"));
    if (!m_entry->item)
        throw win::Error(kErrNodeRemoved, QStringLiteral("The node has been removed"));
    return m_entry->item;
}

QString TreeNode::Key() const
{
    return item()->m_key;
}

void TreeNode::setKey(const QString& key)
{
    NodeItem* it = item();
    if (key == it->m_key)
        return;
    auto& byKey = m_entry->view->m_nodes.m_byKey;
    if (!key.isEmpty() && byKey.contains(key))
        throw win::Error(kErrKeyNotUnique, QStringLiteral("Key is not unique in collection: %1").arg(key));
    if (!it->m_key.isEmpty())
        byKey.remove(it->m_key);
    it->m_key = key;
    if (!key.isEmpty())
        byKey.insert(key, it);
}

QString TreeNode::Text() const
{
    return item()->text(0);
}

void TreeNode::setText(const QString& text)
{
    item()->setText(0, text);
}

int TreeNode::Image() const
{
    return item()->m_image;
}

void TreeNode::setImage(int image)
{
    NodeItem* it = item();
    it->m_image = image;
    it->setIcon(0, m_entry->view->m_icons.icon(image));
}

TreeNode TreeNode::Parent() const
{
    return TreeView::handleOf(item()->parent());
}

int TreeNode::Children() const
{
    return item()->childCount();
}

TreeNode TreeNode::Child() const
{
    return TreeView::handleOf(item()->child(0));
}

TreeNode TreeNode::Next() const
{
    NodeItem* it = item();
    QTreeWidgetItem* parent = it->parent();
    if (parent)
        return TreeView::handleOf(parent->child(parent->indexOfChild(it) + 1));
    TreeView* view = m_entry->view;
    return TreeView::handleOf(view->topLevelItem(view->indexOfTopLevelItem(it) + 1));
}

bool TreeNode::Expanded() const
{
    return item()->isExpanded();
}

void TreeNode::setExpanded(bool expanded)
{
    item()->setExpanded(expanded);
}

bool TreeNode::Selected() const
{
    return item()->isSelected();
}

void TreeNode::setSelected(bool selected)
{
    NodeItem* it = item();
    if (selected) {
        m_entry->view->setCurrentItem(it);
        m_entry->view->scrollToItem(it);
    } else {
        it->setSelected(false);
    }
}

// --- TreeNodes ---

void TreeNodes::Clear()
{
    m_byKey.clear();
    m_order.clear();
    m_removed = 0;
    m_view.clear();
}

TreeNode TreeNodes::Add(const QString& relative, int relationship, const QString& key, const QString& text, int image)
{
    NodeItem* parent = nullptr;
    if (!relative.isEmpty()) {
        parent = m_byKey.value(relative);
        if (!parent)
            notFound(relative);
        if (relationship != tvwChild)
            throw win::Error(win::kErrInvalidArgument, QStringLiteral("Invalid relationship: %1").arg(relationship));
    }
    if (!key.isEmpty() && m_byKey.contains(key))
        throw win::Error(kErrKeyNotUnique, QStringLiteral("Key is not unique in collection: %1").arg(key));

    auto* item = new NodeItem(&m_view, key, image);
    item->setText(0, text);
    const QIcon icon = m_view.m_icons.icon(image);
    if (!icon.isNull())
        item->setIcon(0, icon);
    if (parent)
        parent->addChild(item);
    else
        m_view.addTopLevelItem(item);
    if (!key.isEmpty())
        m_byKey.insert(key, item);
    m_order.push_back(item->m_entry);
    return TreeNode(item->m_entry);
}

TreeNode TreeNodes::Item(const QString& key) const
{
    NodeItem* item = m_byKey.value(key);
    if (!item)
        notFound(key);
    return TreeNode(item->m_entry);
}

TreeNode TreeNodes::Item(int index) const
{
    const_cast<TreeNodes*>(this)->compact();
    if (index < 1 || index > static_cast<int>(m_order.size()))
        notFound(QString::number(index));
    return TreeNode(m_order[static_cast<size_t>(index - 1)]);
}

void TreeNodes::Remove(const QString& key)
{
    NodeItem* item = m_byKey.value(key);
    if (!item)
        notFound(key);
    forget(item);
    delete item; // takes its descendants with it; their handles turn dead
}

int TreeNodes::Count() const
{
    return static_cast<int>(m_order.size()) - m_removed;
}

void TreeNodes::forget(NodeItem* item)
{
    for (int i = 0; i < item->childCount(); ++i)
        forget(static_cast<NodeItem*>(item->child(i)));
    if (!item->m_key.isEmpty())
        m_byKey.remove(item->m_key);
    ++m_removed;
}

void TreeNodes::compact()
{
    if (m_removed == 0)
        return;
    std::erase_if(m_order, [](const std::shared_ptr<TreeNode::Entry>& e) { return e->item == nullptr; });
    m_removed = 0;
}

// --- TreeIcons ---

void TreeIcons::LoadBitmapFromResource(int bitmapId, int imageNumber)
{
    const QIcon icon = resourceIcon(bitmapId);
    m_icons.insert(imageNumber, icon);
    for (const auto& entry : m_view.m_nodes.m_order) {
        if (entry->item && entry->item->m_image == imageNumber)
            entry->item->setIcon(0, icon);
    }
}

qint64 TreeIcons::cacheKey(int imageNumber) const
{
    const auto it = m_icons.constFind(imageNumber);
    return it == m_icons.cend() ? 0 : it->cacheKey();
}

// --- TreeView ---

TreeView::TreeView(QWidget* parent) : ItemView(parent), m_nodes(*this), m_icons(*this)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true);
    // Menus over the tree are the form's business, opened from MouseUp.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

TreeView::~TreeView()
{
    m_nodes.Clear();
}

TreeNode TreeView::handleOf(QTreeWidgetItem* item)
{
    auto* node = dynamic_cast<NodeItem*>(item);
    return node ? TreeNode(node->m_entry) : TreeNode();
}

TreeNode TreeView::SelectedItem() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? TreeNode() : handleOf(selected.first());
}

TreeNode TreeView::HitTest(double x, double y) const
{
    const QPoint at(qRound(x), qRound(y));
    QTreeWidgetItem* item = itemAt(at);
    // Only the node itself (its image and text), not the indentation before it.
    if (!item || !visualItemRect(item).contains(at))
        return TreeNode();
    return handleOf(item);
}

QPoint TreeView::nodePosition(const TreeNode& node) const
{
    const QRect r = visualItemRect(node.item());
    return QPoint(r.left() + 8, r.center().y());
}

void TreeView::reportMouseDown(int button, int shift, double x, double y)
{
    emit MouseDown(button, shift, x, y);
}

void TreeView::reportClick(QTreeWidgetItem* item)
{
    emit NodeClick(handleOf(item));
}

void TreeView::reportDoubleClick()
{
    emit DblClick();
    // The tree's own double-click opens or closes the node.
    QTreeWidget::mouseDoubleClickEvent(m_doubleClick);
}

QTreeWidgetItem* TreeView::clickTarget(double x, double y) const
{
    const TreeNode hit = HitTest(x, y);
    return hit ? hit.item() : nullptr;
}

void TreeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        event->accept();
    else
        QTreeWidget::mouseReleaseEvent(event);
    const QPointF at = event->position();
    emit MouseUp(buttonOf(event->button()), shiftOf(event->modifiers()), at.x(), at.y());
}

void TreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_doubleClick = event;
    ItemView::mouseDoubleClickEvent(event);
    m_doubleClick = nullptr;
}

} // namespace controls
