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

namespace controls {

// Error number of a list item or column asked for by a position that is not there.
using win::kErrIndexOutOfBounds;

class ListView;

// A handle on one row of a ListView, by its 1-based position. A default-made handle is "Nothing". Using a handle
// whose row is no longer there raises kErrIndexOutOfBounds.
class CONTROLS_EXPORT ListItem
{
public:
    ListItem() = default;
    bool isNothing() const { return !m_view; }
    explicit operator bool() const { return !isNothing(); }
    bool operator==(const ListItem& other) const { return m_view == other.m_view && m_index == other.m_index; }

    int Index() const { return m_index; }
    QString Text() const;
    void setText(const QString& text);
    // Sub-item i (1-based) is the text of column i + 1.
    QString SubItems(int index) const;
    void setSubItems(int index, const QString& text);
    // The image-list number the row shows in its first column; a number without a loaded image shows nothing.
    int SmallIcon() const;
    void setSmallIcon(int imageNumber);
    bool Selected() const;
    void setSelected(bool selected); // selecting a row takes the selection from every other row

private:
    friend class ListView;
    friend class ListItems;
    ListItem(const ListView* view, int index) : m_view(const_cast<ListView*>(view)), m_index(index) {}
    QTreeWidgetItem* item() const;

    ListView* m_view = nullptr;
    int m_index = 0;
};

// The rows of a ListView, by 1-based position in the order they were added.
class CONTROLS_EXPORT ListItems
{
public:
    void Clear();
    ListItem Add(const QString& text);
    ListItem Item(int index) const; // out of range: kErrIndexOutOfBounds
    ListItem operator()(int index) const { return Item(index); }
    void Remove(int index); // out of range: kErrIndexOutOfBounds
    int Count() const;

private:
    friend class ListView;
    explicit ListItems(ListView& view) : m_view(view) {}
    ListView& m_view;
};

// The columns of a ListView; widths in twips.
class CONTROLS_EXPORT ColumnHeaders
{
public:
    int Add(const QString& text, int widthTwips); // the new column's 1-based number
    int Count() const { return m_count; }
    QString Text(int index) const;   // out of range: kErrIndexOutOfBounds
    int WidthTwips(int index) const; // out of range: kErrIndexOutOfBounds

private:
    friend class ListView;
    explicit ColumnHeaders(ListView& view) : m_view(view) {}
    ListView& m_view;
    int m_count = 0;
};

// The list's image list: images by number, each from a bitmap resource of the program.
class CONTROLS_EXPORT ListIcons
{
public:
    // Loads bitmap resource `bitmapId` as image `imageNumber`; rows that show that number are updated.
    // Missing resource: kErrResourceNotFound.
    void LoadBitmapFromResource(int bitmapId, int imageNumber);
    bool has(int imageNumber) const { return m_icons.contains(imageNumber); }
    QIcon icon(int imageNumber) const { return m_icons.value(imageNumber); }

private:
    friend class ListView;
    explicit ListIcons(ListView& view) : m_view(view) {}
    ListView& m_view;
    QHash<int, QIcon> m_icons;
};

// The list-view control in report view: a header of columns, one row per item with its sub-items, one selected
// row at most. Pointer positions (MouseDown, HitTest) are pixels in the list's viewport. ItemClick comes after a
// left press on a row has selected it; a right press never changes the selection.
class CONTROLS_EXPORT ListView : public ItemViewOf<QTreeWidget>
{
    Q_OBJECT

public:
    ListView(QWidget* parent, const QString& name);

    ListItems& listItems() { return m_items; }
    const ListItems& listItems() const { return m_items; }
    ColumnHeaders& columnHeaders() { return m_columns; }
    const ColumnHeaders& columnHeaders() const { return m_columns; }
    ListIcons& icons() { return m_icons; }
    ListItem SelectedItem() const; // Nothing when no row is selected
    // The row under a viewport position, any column; Nothing over empty space.
    ListItem HitTest(double x, double y) const;

    // The viewport position of the middle of a row's first column, for tests.
    QPoint itemPosition(const ListItem& item) const;

signals:
    void ItemClick(controls::ListItem item);
    void DblClick();
    void MouseDown(int button, int shift, double x, double y);

protected:
    void reportMouseDown(int button, int shift, double x, double y) override;
    void reportClick(const QModelIndex& index) override;
    void reportDoubleClick() override;
    QModelIndex clickTarget(double x, double y) const override;

private:
    friend class ListItem;
    friend class ListItems;
    friend class ColumnHeaders;
    friend class ListIcons;
    void showIcon(QTreeWidgetItem* item) const;
    ListItem handleOf(QTreeWidgetItem* item) const;

    ListItems m_items;
    ColumnHeaders m_columns;
    ListIcons m_icons;
};

} // namespace controls

Q_DECLARE_METATYPE(controls::ListItem)
