/*
 * Lays out a side bar by hand: a caption label and a square close button share a strip of fixed
 * height, and the hosted child is moved into the client area below it. layoutClient runs at
 * construction, when a child is set and on every resize. The resize also reports the client
 * rectangle in twips, so that the owner can size the child.
 */
#include "controls/SideBar.h"

#include "controls/Twips.h"

#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>

namespace controls {

namespace {

// The strip's height in pixels, and also the width and height of the close button.
constexpr int kCaptionHeight = 20;

} // namespace

SideBar::SideBar(QWidget* parent, const QString& name)
    : QWidget(parent), m_title(new QLabel(this)), m_close(new QToolButton(this))
{
    setObjectName(name);
    setAutoFillBackground(true);
    m_title->setObjectName(QStringLiteral("caption"));
    m_title->setStyleSheet(QStringLiteral("font-weight: bold; padding-left: 4px;"));
    m_close->setObjectName(QStringLiteral("close"));
    m_close->setText(QStringLiteral("\u00d7"));
    m_close->setAutoRaise(true);
    connect(m_close, &QToolButton::clicked, this, &SideBar::CloseRequested);
    layoutClient();
}

void SideBar::setCaption(const QString& caption)
{
    m_title->setText(caption);
}

QString SideBar::caption() const
{
    return m_title->text();
}

void SideBar::setChildWindow(QWidget* child)
{
    m_child = child;
    if (child) {
        child->setParent(this);
        child->show();
    }
    layoutClient();
}

QRect SideBar::clientRect() const
{
    // qMax keeps the client height at 0 on a bar shorter than the strip.
    return QRect(0, kCaptionHeight, width(), qMax(0, height() - kCaptionHeight));
}

void SideBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutClient();
    const QRect client = clientRect();
    // Right and bottom are left + width and top + height. For example, a 200x300 bar gives 0, 20,
    // 200, 300 in pixels before conversion.
    emit ClientResized(pixelsToTwips(client.left()), pixelsToTwips(client.top()),
                       pixelsToTwips(client.left() + client.width()), pixelsToTwips(client.top() + client.height()));
}

void SideBar::layoutClient()
{
    m_title->setGeometry(0, 0, qMax(0, width() - kCaptionHeight), kCaptionHeight);
    m_close->setGeometry(qMax(0, width() - kCaptionHeight), 0, kCaptionHeight, kCaptionHeight);
    // The child is only moved, never resized; its size is left to the owner through ClientResized.
    if (m_child)
        m_child->move(clientRect().topLeft());
}

} // namespace controls
