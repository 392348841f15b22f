/*
 * Lays out a task panel by hand: groups stack from top to bottom, each a caption label of fixed
 * height followed by the controls of its items. Groups and items are QObjects parented to the
 * panel, and each keeps a pointer back to it. A change to the margins, an item's size, the groups
 * or the items, as well as every resize, calls layoutItems, which works out all the geometry again
 * in one pass.
 */
#include "controls/TaskPanel.h"

#include <QLabel>
#include <QResizeEvent>

namespace controls {

namespace {

// The height in pixels of each group's caption strip.
constexpr int kHeaderHeight = 25;

} // namespace

TaskPanelItem::TaskPanelItem(TaskPanel* panel, int id, const QString& caption, QWidget* control)
    : QObject(panel), m_panel(panel), m_id(id), m_caption(caption), m_control(control)
{
    // The control's current size becomes the item's size. Reparenting places the control directly
    // on the panel, beside the group headers, not inside any group widget.
    if (control) {
        m_size = control->size();
        control->setParent(panel);
        control->show();
    }
}

void TaskPanelItem::setMargins(int left, int top, int right, int bottom)
{
    m_margins = QMargins(left, top, right, bottom);
    m_panel->layoutItems();
}

void TaskPanelItem::setSize(int width, int height)
{
    // Negative sizes are clamped to 0. A width of 0 then means the full group width in
    // layoutItems.
    m_size = QSize(qMax(width, 0), qMax(height, 0));
    m_panel->layoutItems();
}

TaskPanelGroup::TaskPanelGroup(TaskPanel* panel, int id, const QString& caption)
    : QObject(panel), m_panel(panel), m_id(id), m_caption(caption), m_header(new QLabel(caption, panel))
{
    // Header labels are named after the group's id, for example "group7" for id 7.
    m_header->setObjectName(QStringLiteral("group%1").arg(id));
    m_header->setStyleSheet(QStringLiteral("font-weight: bold; padding-left: 6px; background: palette(mid);"));
    m_header->show();
}

TaskPanelItem* TaskPanelGroup::addControlItem(int id, const QString& caption, QWidget* control)
{
    // The item is parented to the panel, not to the group; the group only lists it.
    auto* item = new TaskPanelItem(m_panel, id, caption, control);
    m_items << item;
    m_panel->layoutItems();
    return item;
}

TaskPanel::TaskPanel(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
    setAutoFillBackground(true);
}

void TaskPanel::setMargins(int left, int top, int right, int bottom, int groupSpacing)
{
    m_margins = QMargins(left, top, right, bottom);
    m_groupSpacing = groupSpacing;
    layoutItems();
}

TaskPanelGroup* TaskPanel::addGroup(int id, const QString& caption)
{
    auto* group = new TaskPanelGroup(this, id, caption);
    m_groups << group;
    layoutItems();
    return group;
}

TaskPanelGroup* TaskPanel::group(int id) const
{
    // Returns the first group with that id. Duplicate ids are not refused, so a later group with
    // the same id cannot be found here.
    for (TaskPanelGroup* g : m_groups) {
        if (g->id() == id)
            return g;
    }
    return nullptr;
}

TaskPanelItem* TaskPanel::item(int id) const
{
    // Item ids are looked up across every group of the panel, in order, and the first match wins.
    for (TaskPanelGroup* g : m_groups) {
        for (TaskPanelItem* i : g->items()) {
            if (i->id() == id)
                return i;
        }
    }
    return nullptr;
}

void TaskPanel::layoutItems()
{
    const int left = m_margins.left();
    // This width is shared by the headers and by full-width items. For example, a 300-pixel panel
    // with left and right margins of 10 gives 280.
    const int width = qMax(0, this->width() - m_margins.left() - m_margins.right());
    int y = m_margins.top();
    for (TaskPanelGroup* g : m_groups) {
        g->header()->setGeometry(left, y, width, kHeaderHeight);
        y += kHeaderHeight;
        for (TaskPanelItem* i : g->items()) {
            // A negative margin takes back a group's inner padding; these groups have none, so it counts as 0
            // rather than putting the control past the panel's edge, where its border would be cut.
            const QMargins given = i->margins();
            const QMargins m(qMax(0, given.left()), qMax(0, given.top()), qMax(0, given.right()),
                             qMax(0, given.bottom()));
            // For example, an item of size (0, 40) with margins (4, 2, 4, 2) in that 280 width
            // gets its control at left + 4, y + 2, 272 wide and 40 high, and y moves down by 44.
            const int itemWidth = i->size().width() > 0 ? i->size().width() : width;
            if (QWidget* control = i->control()) {
                control->setGeometry(left + m.left(), y + m.top(),
                                     qMax(0, itemWidth - m.left() - m.right()),
                                     qMax(0, i->size().height()));
            }
            y += qMax(0, i->size().height() + m.top() + m.bottom());
        }
        // The spacing is added after every group, the last one included.
        y += m_groupSpacing;
    }
}

void TaskPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Every resize places everything again, because the headers and full-width items follow the
    // panel's width.
    layoutItems();
}

} // namespace controls
