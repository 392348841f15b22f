/*
 * A QTreeWidget with flat top-level rows, addressed through 1-based handles and through the helper
 * collections ListItems, ColumnHeaders and ListIcons, each of which keeps a reference to the view.
 * A ListItem stores only the view and a position and looks its row up on every use. Removing a row
 * therefore shifts what later handles refer to, and a handle past the end raises the index error.
 * Each row keeps its image number in a custom data role, and showIcon turns that number into an
 * icon from ListIcons. Pointer and key handling comes from ItemViewOf, whose report hooks emit the
 * signals.
 */
#include "ListView.h"

#include "TreeView.h"
#include "Twips.h"
#include "win/Error.h"

#include <QHeaderView>
#include <QPixmap>

namespace controls {

namespace {

// The image number is stored apart from the icon, so an image loaded later can be applied to rows
// that already ask for it.
constexpr int kIconRole = Qt::UserRole + 1;

[[noreturn]] void outOfBounds()
{
    throw win::Error(kErrIndexOutOfBounds, QStringLiteral("Index out of bounds"));
}

} // namespace

// --- ListItem ---

QTreeWidgetItem* ListItem::item() const
{
    // Converts the 1-based position to Qt's 0-based row. With 3 rows, index 3 gives
    // topLevelItem(2) and index 4 raises.
    if (!m_view || m_index < 1 || m_index > m_view->topLevelItemCount())
        outOfBounds();
    return m_view->topLevelItem(m_index - 1);
}

QString ListItem::Text() const
{
    return item()->text(0);
}

void ListItem::setText(const QString& text)
{
    item()->setText(0, text);
}

QString ListItem::SubItems(int index) const
{
    QTreeWidgetItem* row = item();
    // Qt column 0 holds Text, so sub-items run from 1 to Count() - 1. With 3 columns, 1 and 2 are
    // valid and 3 raises.
    if (index < 1 || index >= m_view->m_columns.Count())
        outOfBounds();
    return row->text(index);
}

void ListItem::setSubItems(int index, const QString& text)
{
    QTreeWidgetItem* row = item();
    if (index < 1 || index >= m_view->m_columns.Count())
        outOfBounds();
    row->setText(index, text);
}

int ListItem::SmallIcon() const
{
    // A row without a stored number reads 0, because toInt of an empty variant is 0.
    return item()->data(0, kIconRole).toInt();
}

void ListItem::setSmallIcon(int imageNumber)
{
    QTreeWidgetItem* row = item();
    row->setData(0, kIconRole, imageNumber);
    m_view->showIcon(row);
}

bool ListItem::Selected() const
{
    return item()->isSelected();
}

void ListItem::setSelected(bool selected)
{
    QTreeWidgetItem* row = item();
    // setCurrentItem selects the row, and in single-selection mode that drops the previous
    // selection; deselecting touches only this row.
    if (selected)
        m_view->setCurrentItem(row);
    else
        row->setSelected(false);
}

// --- ListItems ---

void ListItems::Clear()
{
    m_view.clear();
}

ListItem ListItems::Add(const QString& text)
{
    auto* row = new QTreeWidgetItem(&m_view);
    row->setText(0, text);
    // New rows start at image 0, so showIcon can give them a blank slot once images exist.
    row->setData(0, kIconRole, 0);
    m_view.showIcon(row);
    // The new row is last, so its 1-based position equals the row count.
    return ListItem(&m_view, m_view.topLevelItemCount());
}

ListItem ListItems::Item(int index) const
{
    ListItem handle(&m_view, index);
    // The row is looked up once so that a bad index raises here rather than at a later use.
    handle.item();
    return handle;
}

void ListItems::Remove(int index)
{
    // Deleting a QTreeWidgetItem takes it out of its tree, and every later row moves up one
    // position.
    delete ListItem(&m_view, index).item();
}

int ListItems::Count() const
{
    return m_view.topLevelItemCount();
}

// --- ColumnHeaders ---

int ColumnHeaders::Add(const QString& text, int widthTwips)
{
    ++m_count;
    m_view.setColumnCount(m_count);
    QTreeWidgetItem* header = m_view.headerItem();
    header->setText(m_count - 1, text);
    // The header stays hidden until the first column is added.
    m_view.setHeaderHidden(false);
    // A width laid out for another platform's font may be too narrow for the header's text in this one: the column
    // gets what its text needs, and the widest column gives that room back while the columns would overflow.
    const int needed = m_view.header()->sectionSizeHint(m_count - 1);
    // For example, a width that converts to 80 pixels, under a title that needs 95, gives a
    // 95-pixel column.
    m_view.setColumnWidth(m_count - 1, qMax(twipsToPixels(widthTwips), needed));
    int total = 0;
    int widest = 0;
    for (int i = 0; i < m_count; ++i) {
        total += m_view.columnWidth(i);
        if (m_view.columnWidth(i) > m_view.columnWidth(widest))
            widest = i;
    }
    // Example: columns of 200, 150 and 120 pixels in a list 402 wide with a 1-pixel frame overflow
    // by 70, so column 0 shrinks to 130, or to its header text's size hint if that is larger.
    const int excess = total - (m_view.width() - 2 * m_view.frameWidth());
    // If the newly added column is the widest, no column is shrunk.
    if (excess > 0 && widest != m_count - 1) {
        const int keep = m_view.header()->sectionSizeHint(widest);
        m_view.setColumnWidth(widest, qMax(keep, m_view.columnWidth(widest) - excess));
    }
    return m_count;
}

QString ColumnHeaders::Text(int index) const
{
    if (index < 1 || index > m_count)
        outOfBounds();
    return m_view.headerItem()->text(index - 1);
}

int ColumnHeaders::WidthTwips(int index) const
{
    if (index < 1 || index > m_count)
        outOfBounds();
    // Read back from pixels, this can differ from the twips passed to Add, because of rounding and
    // the minimum width set for the text.
    return pixelsToTwips(m_view.columnWidth(index - 1));
}

// --- ListIcons ---

void ListIcons::LoadBitmapFromResource(int bitmapId, int imageNumber)
{
    m_icons.insert(imageNumber, resourceIcon(bitmapId));
    // Every row is refreshed, because the first loaded image also gives rows without an image
    // their blank slot.
    for (int i = 0; i < m_view.topLevelItemCount(); ++i)
        m_view.showIcon(m_view.topLevelItem(i));
}

// --- ListView ---

ListView::ListView(QWidget* parent, const QString& name)
    : ItemViewOf(parent), m_items(*this), m_columns(*this), m_icons(*this)
{
    setObjectName(name);
    setColumnCount(0);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // Single-row selection with no editing and no context menu; MouseDown is the only right-button
    // report.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

ListItem ListView::handleOf(QTreeWidgetItem* item) const
{
    // A null row, or one that is not in this view, gives Nothing; otherwise the 0-based row
    // becomes a 1-based position.
    const int index = item ? indexOfTopLevelItem(item) : -1;
    return index < 0 ? ListItem() : ListItem(this, index + 1);
}

ListItem ListView::SelectedItem() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? ListItem() : handleOf(selected.first());
}

ListItem ListView::HitTest(double x, double y) const
{
    return handleOf(itemFromIndex(clickTarget(x, y)));
}

QPoint ListView::itemPosition(const ListItem& item) const
{
    const QRect r = visualItemRect(item.item());
    // x is the middle of the first column, limited to the row's visible width.
    return QPoint(r.left() + qMin(columnWidth(0), r.width()) / 2, r.center().y());
}

void ListView::showIcon(QTreeWidgetItem* item) const
{
    // Once the list has images, every row keeps an image's room, a row that shows none a blank one: an image
    // given later moves neither the row's height nor its text.
    const int number = item->data(0, kIconRole).toInt();
    QIcon icon = m_icons.icon(number);
    if (icon.isNull() && !m_icons.m_icons.isEmpty()) {
        QPixmap blank(iconSize());
        blank.fill(Qt::transparent);
        icon = QIcon(blank);
    }
    item->setIcon(0, icon);
}

void ListView::reportMouseDown(int button, int shift, double x, double y)
{
    emit MouseDown(button, shift, x, y);
}

void ListView::reportClick(const QModelIndex& index)
{
    emit ItemClick(handleOf(itemFromIndex(index)));
}

void ListView::reportDoubleClick()
{
    emit DblClick();
}

QModelIndex ListView::clickTarget(double x, double y) const
{
    // The fractional position is rounded to the nearest pixel; over empty space indexAt gives an
    // invalid index, which handleOf turns into Nothing.
    return indexAt(QPoint(qRound(x), qRound(y)));
}

} // namespace controls
