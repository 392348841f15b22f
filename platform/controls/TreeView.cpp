#include "TreeView.h"

#include "win/Error.h"

#include <QMouseEvent>
#include <vector>

namespace controls {

namespace {

using win::kErrObjectNotSet;

constexpr quint32 kNone = 0xFFFFFFFFu;
constexpr quint32 kTomb = 0xFFFFFFFFu; // a removed entry of an index

[[noreturn]] void notFound(const QString& what)
{
    throw win::Error(kErrElementNotFound, QStringLiteral("Element not found: %1").arg(what));
}

[[noreturn]] void notUnique(const QString& key)
{
    throw win::Error(kErrKeyNotUnique, QStringLiteral("Key is not unique in collection: %1").arg(key));
}

quint32 hashOf(QStringView key)
{
    const size_t h = qHash(key, size_t(0));
    return static_cast<quint32>(h ^ (h >> 32));
}

// How a node's key is kept. A library tree's keys are their parent's key (ending with "\") and the text (a
// name without "\"), with "\" after a folder's: such a key is known from the node's place, costs nothing and is
// found through its parent, by the text among the parent's children. Any other key is kept as it is.
enum class KeyKind : quint8 { none, own, text, textAndBackslash };

// An open-addressing index of node slots (slot + 1; 0 empty, kTomb removed), half full at most; each entry's
// hash is the node's, so a search compares only nodes whose hash matches.
struct SlotIndex
{
    std::vector<quint32> places;
    quint32 used = 0; // places taken, removed ones included
    quint32 live = 0;

    template <typename Matches> quint32 find(quint32 hash, Matches&& matches) const
    {
        if (places.empty())
            return kNone;
        const size_t mask = places.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const quint32 v = places[i];
            if (v == 0)
                return kNone;
            if (v != kTomb && matches(v - 1))
                return v - 1;
        }
    }
    template <typename HashOf> void insert(quint32 slot, HashOf&& hashOf)
    {
        if ((used + 1) * 2 > places.size()) {
            size_t size = 8;
            while (size < (static_cast<size_t>(live) + 1) * 2)
                size *= 2;
            std::vector<quint32> old(size, 0);
            old.swap(places);
            used = 0;
            for (const quint32 v : old) {
                if (v != 0 && v != kTomb)
                    place(v - 1, hashOf(v - 1));
            }
        }
        place(slot, hashOf(slot));
        ++live;
    }
    void erase(quint32 slot, quint32 hash)
    {
        const size_t mask = places.size() - 1;
        for (size_t i = hash & mask; places[i] != 0; i = (i + 1) & mask) {
            if (places[i] == slot + 1) {
                places[i] = kTomb;
                --live;
                return;
            }
        }
    }

private:
    void place(quint32 slot, quint32 hash)
    {
        const size_t mask = places.size() - 1;
        size_t i = hash & mask;
        while (places[i] != 0)
            i = (i + 1) & mask;
        places[i] = slot + 1;
        ++used;
    }
};

} // namespace

// The nodes of one tree, in the order they were added, kept small: a library holds 100,000 of them. A node's
// place (its slot) is not used again until the tree is cleared, and handles tell their node by its serial, the
// slot counted from the first node of the tree's life, so a handle never reaches a later node.
struct TreeNode::Store
{
    struct Node
    {
        QString text;
        quint32 parent = kNone;
        quint32 row = 0;      // among its siblings
        quint32 kids = kNone; // its family in `families`, none before its first child
        quint32 hash = 0;     // of its own key, or of its text when its key is made from it
        qint32 image = 0;
        KeyKind keyKind = KeyKind::none;
        bool dead = false;
    };
    // The children of one node, or of the tree (family 0), in their order, and those whose keys are made from
    // the node's by their text.
    struct Family
    {
        std::vector<quint32> rows;
        quint32 shown = 0; // the first `shown` rows are the ones the view has heard of
        SlotIndex byText;
    };

    explicit Store(TreeView& v) : view(&v) { reset(); }

    void reset()
    {
        base += nodes.size();
        std::vector<Node>().swap(nodes);
        families.assign(1, Family());
        ownKeys.clear();
        owned = SlotIndex();
        ownLengths = 0;
        lastParent = kNone;
        live = 0;
        std::vector<quint32>().swap(order);
        pending.clear();
    }

    Family& familyOf(quint32 parent) { return families[parent == kNone ? 0 : nodes[parent].kids]; }
    const Family& familyOf(quint32 parent) const { return families[parent == kNone ? 0 : nodes[parent].kids]; }
    int childCount(quint32 slot) const
    {
        const quint32 kids = nodes[slot].kids;
        return kids == kNone ? 0 : static_cast<int>(families[kids].rows.size());
    }

    bool keyIs(quint32 slot, QStringView key) const
    {
        for (;;) {
            const Node& n = nodes[slot];
            switch (n.keyKind) {
            case KeyKind::none:
                return false;
            case KeyKind::own: {
                const auto own = ownKeys.constFind(slot);
                return own != ownKeys.cend() && *own == key;
            }
            case KeyKind::textAndBackslash:
                if (!key.endsWith(u'\\'))
                    return false;
                key.chop(1);
                [[fallthrough]];
            case KeyKind::text:
                if (!key.endsWith(n.text))
                    return false;
                key.chop(n.text.size());
                slot = n.parent;
                break;
            }
        }
    }

    QString keyOf(quint32 slot) const
    {
        const Node& n = nodes[slot];
        switch (n.keyKind) {
        case KeyKind::none:
            return QString();
        case KeyKind::own:
            return ownKeys.value(slot);
        case KeyKind::text:
            return keyOf(n.parent) + n.text;
        case KeyKind::textAndBackslash:
            return keyOf(n.parent) + n.text + u'\\';
        }
        return QString();
    }

    // Whether some key of its own has the length of `key`: most searches of a library tree need not look.
    bool mayOwn(QStringView key) const { return ownLengths & (quint64(1) << (key.size() & 63)); }
    quint32 findOwn(QStringView key, quint32 hash) const
    {
        return owned.find(hash, [&](quint32 slot) { return nodes[slot].hash == hash && keyIs(slot, key); });
    }
    quint32 findOwn(QStringView key) const { return mayOwn(key) ? findOwn(key, hashOf(key)) : kNone; }
    quint32 findChild(quint32 parent, QStringView text, KeyKind kind, quint32 hash) const
    {
        if (nodes[parent].kids == kNone)
            return kNone;
        return families[nodes[parent].kids].byText.find(hash, [&](quint32 slot) {
            const Node& n = nodes[slot];
            return n.hash == hash && n.keyKind == kind && n.text == text;
        });
    }
    // A key made from a parent's is the parent's key up to its last "\" but one, then the text.
    quint32 findMade(QStringView key) const
    {
        QStringView body = key;
        KeyKind kind = KeyKind::text;
        if (body.endsWith(u'\\')) {
            body.chop(1);
            kind = KeyKind::textAndBackslash;
        }
        const qsizetype cut = body.lastIndexOf(u'\\');
        if (cut < 0 || cut + 1 >= body.size())
            return kNone;
        const quint32 parent = find(key.first(cut + 1));
        if (parent == kNone)
            return kNone;
        const QStringView text = body.sliced(cut + 1);
        return findChild(parent, text, kind, hashOf(text));
    }
    quint32 find(QStringView key) const
    {
        if (key.isEmpty())
            return kNone;
        const quint32 own = findOwn(key);
        return own != kNone ? own : findMade(key);
    }

    // Whether `key` of a new child of `parent` (whose key is `relative`) can be made from the parent's.
    static KeyKind kindOf(const QString& relative, const QString& key, const QString& text)
    {
        if (key.isEmpty())
            return KeyKind::none;
        if (!relative.endsWith(u'\\') || text.isEmpty() || text.contains(u'\\') || !key.startsWith(relative) ||
            !QStringView(key).sliced(relative.size()).startsWith(text))
            return KeyKind::own;
        const qsizetype rest = key.size() - relative.size() - text.size();
        return rest == 0 ? KeyKind::text : rest == 1 && key.back() == u'\\' ? KeyKind::textAndBackslash : KeyKind::own;
    }

    void indexKey(quint32 slot)
    {
        const auto hashAt = [this](quint32 at) { return nodes[at].hash; };
        switch (nodes[slot].keyKind) {
        case KeyKind::none:
            return;
        case KeyKind::own:
            owned.insert(slot, hashAt);
            ownLengths |= quint64(1) << (ownKeys.value(slot).size() & 63);
            return;
        case KeyKind::text:
        case KeyKind::textAndBackslash:
            familyOf(nodes[slot].parent).byText.insert(slot, hashAt);
            return;
        }
    }

    void unindexKey(quint32 slot)
    {
        Node& n = nodes[slot];
        switch (n.keyKind) {
        case KeyKind::none:
            return;
        case KeyKind::own:
            owned.erase(slot, n.hash);
            ownKeys.remove(slot);
            break;
        case KeyKind::text:
        case KeyKind::textAndBackslash:
            familyOf(n.parent).byText.erase(slot, n.hash);
            break;
        }
        n.keyKind = KeyKind::none;
    }

    // Gives the node its key as its own, for a change of what the key was made from (its text, its parent's key).
    void ownKey(quint32 slot)
    {
        Node& n = nodes[slot];
        if (n.keyKind != KeyKind::text && n.keyKind != KeyKind::textAndBackslash)
            return;
        const QString key = keyOf(slot);
        unindexKey(slot);
        ownKeys.insert(slot, key);
        n.keyKind = KeyKind::own;
        n.hash = hashOf(key);
        indexKey(slot);
    }

    // Whether the view has heard of the node.
    bool known(quint32 slot) const
    {
        for (; slot != kNone; slot = nodes[slot].parent) {
            if (nodes[slot].row >= familyOf(nodes[slot].parent).shown)
                return false;
        }
        return true;
    }

    std::vector<Node> nodes;
    std::vector<Family> families;
    QHash<quint32, QString> ownKeys;
    SlotIndex owned;            // the nodes with keys of their own
    quint64 ownLengths = 0;     // bit n: a key of its own, now or before, is n long (modulo 64)
    quint32 lastParent = kNone; // the relative of the last Add: a fill adds many children to each folder
    quint64 base = 0;           // the serial of slot 0
    int live = 0;
    std::vector<quint32> order;    // the live slots in order of adding, made when asked after a removal
    std::vector<quint32> pending;  // the owners (kNone: the tree) of families with rows the view has not heard of
    int batches = 0;
    TreeView* view; // null once the tree is gone
};

// The Qt model over the store: rows are nodes, one column, no per-node objects.
class TreeView::Model final : public QAbstractItemModel
{
public:
    Model(TreeView& view, TreeNode::Store& store) : QAbstractItemModel(&view), m_view(view), m_store(store) {}

    QModelIndex indexOf(quint32 slot) { return createIndex(static_cast<int>(m_store.nodes[slot].row), 0, slot); }
    quint32 slotOf(const QModelIndex& index) const { return static_cast<quint32>(index.internalId()); }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0))
            return QModelIndex();
        const quint32 owner = parent.isValid() ? slotOf(parent) : kNone;
        if (owner != kNone && m_store.nodes[owner].kids == kNone)
            return QModelIndex();
        const TreeNode::Store::Family& family = m_store.familyOf(owner);
        if (static_cast<quint32>(row) >= family.shown)
            return QModelIndex();
        return createIndex(row, 0, family.rows[static_cast<size_t>(row)]);
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid())
            return QModelIndex();
        const quint32 up = m_store.nodes[slotOf(child)].parent;
        return up == kNone ? QModelIndex() : createIndex(static_cast<int>(m_store.nodes[up].row), 0, up);
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        if (parent.isValid() && (parent.column() != 0 || m_store.nodes[slotOf(parent)].kids == kNone))
            return 0;
        return static_cast<int>(m_store.familyOf(parent.isValid() ? slotOf(parent) : kNone).shown);
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 1; }
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override { return rowCount(parent) > 0; }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        const TreeNode::Store::Node& node = m_store.nodes[slotOf(index)];
        if (role == Qt::DisplayRole)
            return node.text;
        if (role == Qt::DecorationRole) {
            const QIcon icon = m_view.m_icons.icon(node.image);
            return icon.isNull() ? QVariant() : QVariant(icon);
        }
        return QVariant();
    }

    // Tells the view of the rows it has not heard of. Later families first: a family below a node added meanwhile
    // is then complete, silently, before the node itself is told of.
    void announce()
    {
        std::vector<quint32> owners;
        owners.swap(m_store.pending);
        for (auto it = owners.rbegin(); it != owners.rend(); ++it) {
            TreeNode::Store::Family& family = m_store.familyOf(*it);
            const auto size = static_cast<quint32>(family.rows.size());
            if (family.shown >= size)
                continue;
            if (*it != kNone && !m_store.known(*it)) {
                family.shown = size;
                continue;
            }
            beginInsertRows(*it == kNone ? QModelIndex() : indexOf(*it), static_cast<int>(family.shown),
                            static_cast<int>(size) - 1);
            family.shown = size;
            endInsertRows();
        }
    }

    void changed(quint32 slot)
    {
        if (!m_store.known(slot))
            return;
        const QModelIndex at = indexOf(slot);
        emit dataChanged(at, at);
    }

    void remove(quint32 slot)
    {
        announce();
        const quint32 up = m_store.nodes[slot].parent;
        const int row = static_cast<int>(m_store.nodes[slot].row);
        beginRemoveRows(up == kNone ? QModelIndex() : indexOf(up), row, row);
        drop(slot);
        TreeNode::Store::Family& family = m_store.familyOf(up);
        family.rows.erase(family.rows.begin() + row);
        for (size_t i = static_cast<size_t>(row); i < family.rows.size(); ++i)
            m_store.nodes[family.rows[i]].row = static_cast<quint32>(i);
        --family.shown;
        endRemoveRows();
    }

    void clear()
    {
        beginResetModel();
        m_store.reset();
        endResetModel();
    }

private:
    void drop(quint32 slot)
    {
        TreeNode::Store::Node& n = m_store.nodes[slot];
        if (n.kids != kNone) {
            std::vector<quint32> kids;
            kids.swap(m_store.families[n.kids].rows);
            for (const quint32 kid : kids)
                drop(kid);
            m_store.families[n.kids] = TreeNode::Store::Family();
        }
        m_store.unindexKey(slot);
        n.text = QString();
        n.dead = true;
        --m_store.live;
        m_store.order.clear();
    }

    TreeView& m_view;
    TreeNode::Store& m_store;
};

// --- TreeNode ---

quint32 TreeNode::slot() const
{
    if (!m_store)
        throw win::Error(kErrObjectNotSet, QStringLiteral("Object variable not set"));
    const Store& s = *m_store;
    if (!s.view || m_serial < s.base || m_serial - s.base >= s.nodes.size() || s.nodes[m_serial - s.base].dead)
        throw win::Error(kErrNodeRemoved, QStringLiteral("The node has been removed"));
    return static_cast<quint32>(m_serial - s.base);
}

QString TreeNode::Key() const
{
    const quint32 at = slot();
    return m_store->keyOf(at);
}

void TreeNode::setKey(const QString& key)
{
    const quint32 at = slot();
    Store& s = *m_store;
    if (s.keyIs(at, key) || (key.isEmpty() && s.nodes[at].keyKind == KeyKind::none))
        return;
    if (!key.isEmpty() && s.find(key) != kNone)
        notUnique(key);
    // The children's keys were made from this one; they stay as they were.
    if (const quint32 kids = s.nodes[at].kids; kids != kNone) {
        for (const quint32 kid : s.families[kids].rows)
            s.ownKey(kid);
    }
    s.unindexKey(at);
    if (!key.isEmpty()) {
        s.ownKeys.insert(at, key);
        s.nodes[at].keyKind = KeyKind::own;
        s.nodes[at].hash = hashOf(key);
        s.indexKey(at);
    }
}

QString TreeNode::Text() const
{
    const quint32 at = slot();
    return m_store->nodes[at].text;
}

void TreeNode::setText(const QString& text)
{
    const quint32 at = slot();
    m_store->ownKey(at); // the key stays what it was
    m_store->nodes[at].text = text;
    m_store->view->m_model->changed(at);
}

int TreeNode::Image() const
{
    const quint32 at = slot();
    return m_store->nodes[at].image;
}

void TreeNode::setImage(int image)
{
    const quint32 at = slot();
    m_store->nodes[at].image = image;
    m_store->view->m_model->changed(at);
}

TreeNode TreeNode::Parent() const
{
    const quint32 at = slot();
    const quint32 up = m_store->nodes[at].parent;
    return up == kNone ? TreeNode() : TreeNode(m_store, m_store->base + up);
}

int TreeNode::Children() const
{
    const quint32 at = slot();
    return m_store->childCount(at);
}

TreeNode TreeNode::Child() const
{
    const quint32 at = slot();
    if (m_store->childCount(at) == 0)
        return TreeNode();
    return TreeNode(m_store, m_store->base + m_store->families[m_store->nodes[at].kids].rows.front());
}

TreeNode TreeNode::Next() const
{
    const quint32 at = slot();
    const Store::Node& n = m_store->nodes[at];
    const Store::Family& family = m_store->familyOf(n.parent);
    if (n.row + 1 >= family.rows.size())
        return TreeNode();
    return TreeNode(m_store, m_store->base + family.rows[n.row + 1]);
}

bool TreeNode::Expanded() const
{
    const quint32 at = slot();
    return m_store->view->isExpanded(m_store->view->indexOfSlot(at));
}

void TreeNode::setExpanded(bool expanded)
{
    const quint32 at = slot();
    m_store->view->setExpanded(m_store->view->indexOfSlot(at), expanded);
}

bool TreeNode::Selected() const
{
    const quint32 at = slot();
    return m_store->view->selectionModel()->isSelected(m_store->view->indexOfSlot(at));
}

void TreeNode::setSelected(bool selected)
{
    const quint32 at = slot();
    TreeView* view = m_store->view;
    const QModelIndex index = view->indexOfSlot(at);
    if (selected) {
        view->setCurrentIndex(index);
        view->scrollTo(index);
    } else {
        view->selectionModel()->select(index, QItemSelectionModel::Deselect);
    }
}

// --- TreeNodes ---

TreeNodes::TreeNodes(TreeView& view) : m_view(view), m_store(std::make_shared<TreeNode::Store>(view)) {}

TreeNodes::Batch::Batch(TreeNodes& nodes, qsizetype expected) : m_nodes(nodes)
{
    TreeNode::Store& s = *m_nodes.m_store;
    // Room first: a batch that cannot be made must not leave the tree holding back what is added later.
    if (expected > 0)
        s.nodes.reserve(s.nodes.size() + static_cast<size_t>(expected));
    ++s.batches;
}

TreeNodes::Batch::~Batch()
{
    if (--m_nodes.m_store->batches == 0)
        m_nodes.m_view.m_model->announce();
}

void TreeNodes::Clear()
{
    m_view.selectionModel()->clear();
    m_view.m_model->clear();
}

TreeNode TreeNodes::Add(const QString& relative, int relationship, const QString& key, const QString& text, int image)
{
    TreeNode::Store& s = *m_store;
    quint32 parent = kNone;
    if (!relative.isEmpty()) {
        const quint32 last = s.lastParent;
        parent = last < s.nodes.size() && !s.nodes[last].dead && s.keyIs(last, relative) ? last : s.find(relative);
        if (parent == kNone)
            notFound(relative);
        s.lastParent = parent;
        if (relationship != tvwChild)
            throw win::Error(win::kErrInvalidArgument, QStringLiteral("Invalid relationship: %1").arg(relationship));
    }
    // A key made from the parent's can only be taken by a key of its own or by a sibling's of the same text.
    const KeyKind kind = parent == kNone ? (key.isEmpty() ? KeyKind::none : KeyKind::own)
                                         : TreeNode::Store::kindOf(relative, key, text);
    quint32 hash = 0;
    if (kind == KeyKind::own) {
        hash = hashOf(key);
        if (s.findOwn(key) != kNone || s.findMade(key) != kNone)
            notUnique(key);
    } else if (kind != KeyKind::none) {
        hash = hashOf(text);
        if (s.findChild(parent, text, kind, hash) != kNone || s.findOwn(key) != kNone)
            notUnique(key);
    }
    if (s.nodes.size() >= kNone - 1)
        throw win::Error(win::kErrOverflow, QStringLiteral("Too many nodes"));

    const auto at = static_cast<quint32>(s.nodes.size());
    TreeNode::Store::Family* family = &s.familyOf(parent);
    if (parent != kNone && s.nodes[parent].kids == kNone) {
        s.nodes[parent].kids = static_cast<quint32>(s.families.size());
        s.families.emplace_back();
        family = &s.families.back();
    }
    TreeNode::Store::Node node;
    node.text = text;
    node.parent = parent;
    node.row = static_cast<quint32>(family->rows.size());
    node.hash = hash;
    node.image = image;
    node.keyKind = kind;
    s.nodes.push_back(std::move(node));
    family->rows.push_back(at);
    if (kind == KeyKind::own)
        s.ownKeys.insert(at, key);
    if (kind != KeyKind::none)
        s.indexKey(at);
    ++s.live;
    if (!s.order.empty())
        s.order.push_back(at);
    if (family->shown + 1 == family->rows.size())
        s.pending.push_back(parent); // its first row the view has not heard of
    if (s.batches == 0)
        m_view.m_model->announce();
    return handle(at);
}

quint32 TreeNodes::slotOf(const QString& key) const
{
    const quint32 at = m_store->find(key);
    if (at == kNone)
        notFound(key);
    return at;
}

TreeNode TreeNodes::handle(quint32 slot) const
{
    return TreeNode(m_store, m_store->base + slot);
}

bool TreeNodes::Exists(const QString& key) const
{
    return m_store->find(key) != kNone;
}

TreeNode TreeNodes::Item(const QString& key) const
{
    return handle(slotOf(key));
}

TreeNode TreeNodes::Item(int index) const
{
    TreeNode::Store& s = *m_store;
    if (index < 1 || index > s.live)
        notFound(QString::number(index));
    if (static_cast<size_t>(s.live) == s.nodes.size())
        return handle(static_cast<quint32>(index - 1));
    if (s.order.empty()) {
        s.order.reserve(static_cast<size_t>(s.live));
        for (quint32 at = 0; at < s.nodes.size(); ++at) {
            if (!s.nodes[at].dead)
                s.order.push_back(at);
        }
    }
    return handle(s.order[static_cast<size_t>(index - 1)]);
}

void TreeNodes::Remove(const QString& key)
{
    m_view.m_model->remove(slotOf(key)); // takes its descendants with it; their handles turn dead
}

int TreeNodes::Count() const
{
    return m_store->live;
}

// --- TreeIcons ---

void TreeIcons::LoadBitmapFromResource(int bitmapId, int imageNumber)
{
    m_icons.insert(imageNumber, resourceIcon(bitmapId));
    m_view.viewport()->update(); // the nodes that show it take it at their next paint
}

qint64 TreeIcons::cacheKey(int imageNumber) const
{
    const auto it = m_icons.constFind(imageNumber);
    return it == m_icons.cend() ? 0 : it->cacheKey();
}

// --- TreeView ---

TreeView::TreeView(QWidget* parent)
    : ItemViewOf(parent), m_nodes(*this), m_icons(*this), m_model(new Model(*this, *m_nodes.m_store))
{
    setModel(m_model);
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
    m_nodes.m_store->view = nullptr;
}

QModelIndex TreeView::indexOfSlot(quint32 slot) const
{
    if (!m_nodes.m_store->known(slot))
        m_model->announce();
    return m_model->indexOf(slot);
}

QModelIndex TreeView::indexOf(const TreeNode& node) const
{
    return indexOfSlot(node.slot());
}

TreeNode TreeView::handleOf(const QModelIndex& index) const
{
    return index.isValid() ? m_nodes.handle(m_model->slotOf(index)) : TreeNode();
}

TreeNode TreeView::SelectedItem() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? TreeNode() : handleOf(selected.first());
}

TreeNode TreeView::HitTest(double x, double y) const
{
    const QPoint at(qRound(x), qRound(y));
    const QModelIndex index = indexAt(at);
    // Only the node itself (its image and text), not the indentation before it.
    if (!index.isValid() || !visualRect(index).contains(at))
        return TreeNode();
    return handleOf(index);
}

QPoint TreeView::nodePosition(const TreeNode& node) const
{
    const QRect r = visualRect(indexOf(node));
    return QPoint(r.left() + 8, r.center().y());
}

void TreeView::reportMouseDown(int button, int shift, double x, double y)
{
    emit MouseDown(button, shift, x, y);
}

void TreeView::reportClick(const QModelIndex& index)
{
    emit NodeClick(handleOf(index));
}

void TreeView::reportDoubleClick()
{
    emit DblClick();
    // The tree's own double-click opens or closes the node.
    QTreeView::mouseDoubleClickEvent(m_doubleClick);
}

QModelIndex TreeView::clickTarget(double x, double y) const
{
    const TreeNode hit = HitTest(x, y);
    return hit ? indexOf(hit) : QModelIndex();
}

void TreeView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    emit itemSelectionChanged();
}

void TreeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        event->accept();
    else
        QTreeView::mouseReleaseEvent(event);
    const QPointF at = event->position();
    emit MouseUp(buttonOf(event->button()), shiftOf(event->modifiers()), at.x(), at.y());
}

void TreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_doubleClick = event;
    ItemViewOf::mouseDoubleClickEvent(event);
    m_doubleClick = nullptr;
}

} // namespace controls
