/*
 * Builds a tab control from a QTabBar, created on the first item, and one plain page widget per
 * item, all of them children of the control. The bar's currentChanged drives showSelectedPage,
 * which leaves only the selected page visible, and then selectedChanged is emitted. layoutParts
 * puts the bar at the top and stretches every page over pageRect; it runs on a resize, a caption
 * change and a visibility change. paintEvent draws the tab-widget frame itself, under the bar.
 */
#include "TabControl.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace controls {

TabControl::TabControl(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
}

int TabControl::addItem(const QString& caption)
{
    // Until the first item exists there is no bar at all, so selectedItem is -1 and pageRect
    // leaves no room for a strip.
    if (!m_bar) {
        m_bar = new QTabBar(this);
        m_bar->setObjectName(objectName() + QStringLiteral("_tabs"));
        m_bar->setDrawBase(false);
        connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
            showSelectedPage();
            emit selectedChanged(index);
        });
    }
    auto* page = new QWidget(this);
    // Pages are named after the control and their index, for example "name_page0".
    page->setObjectName(QStringLiteral("%1_page%2").arg(objectName()).arg(m_pages.size()));
    m_pages.push_back(page);
    const QSignalBlocker block(m_bar); // the first item becomes selected without a change to report
    const int index = m_bar->addTab(caption);
    layoutParts();
    showSelectedPage();
    m_bar->show();
    // lower puts the new page beneath the controls placed on the tab control itself, so those stay
    // on top whichever page is shown.
    page->lower();
    return index;
}

void TabControl::setItemCaption(int index, const QString& caption)
{
    if (m_bar)
        m_bar->setTabText(index, caption);
    // The layout runs again because a new caption changes the strip's size hint.
    layoutParts();
}

QString TabControl::itemCaption(int index) const
{
    return m_bar ? m_bar->tabText(index) : QString();
}

int TabControl::selectedItem() const
{
    return m_bar ? m_bar->currentIndex() : -1;
}

void TabControl::setSelectedItem(int index)
{
    // Out-of-range indexes are ignored. The bar reports a change through currentChanged, so the
    // page switch and selectedChanged follow from it.
    if (m_bar && index >= 0 && index < itemCount())
        m_bar->setCurrentIndex(index);
}

void TabControl::setItemVisible(int index, bool visible)
{
    if (!m_bar || index < 0 || index >= itemCount())
        return;
    m_bar->setTabVisible(index, visible);
    layoutParts();
    showSelectedPage();
}

bool TabControl::isItemVisible(int index) const
{
    return m_bar && index >= 0 && index < itemCount() && m_bar->isTabVisible(index);
}

QWidget* TabControl::page(int index) const
{
    return index >= 0 && index < itemCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

QRect TabControl::pageRect() const
{
    // For example, a strip of 24 and a frame of 2 in a 300x200 control give a page area at (2, 26)
    // that is 296 by 172.
    const int strip = m_bar ? m_bar->sizeHint().height() : 0;
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    return rect().adjusted(frame, strip + frame, -frame, -frame);
}

void TabControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    // The frame's top line lies on the strip's last pixel row, one pixel above its bottom.
    option.rect = rect().adjusted(0, m_bar ? m_bar->sizeHint().height() - 1 : 0, 0, 0);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    if (m_bar) {
        option.shape = m_bar->shape();
        option.tabBarSize = m_bar->sizeHint();
        option.tabBarRect = m_bar->geometry();
        // tabRect is in the bar's coordinates. Translating it by the bar's position puts it into
        // the control's coordinates, the same ones as tabBarRect.
        option.selectedTabRect = m_bar->tabRect(m_bar->currentIndex()).translated(m_bar->pos());
    }
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
}

void TabControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void TabControl::layoutParts()
{
    if (!m_bar)
        return;
    const QSize strip = m_bar->sizeHint();
    // Two pixels of inset on each side; the strip's width is capped so that it stops at the right
    // inset.
    m_bar->setGeometry(2, 0, qMin(strip.width(), width() - 4), strip.height());
    for (QWidget* page : m_pages)
        page->setGeometry(pageRect());
}

void TabControl::showSelectedPage()
{
    // When an item is selected exactly one page is visible; a selection of -1 hides them all.
    const int selected = selectedItem();
    for (int i = 0; i < itemCount(); ++i)
        m_pages[static_cast<size_t>(i)]->setVisible(i == selected);
}

} // namespace controls
