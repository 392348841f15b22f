#include "ItemView.h"

#include "MouseState.h"
#include "win/Error.h"
#include "win/Resources.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

namespace controls {

QIcon resourceIcon(int bitmapId)
{
    const QImage picture = win::LoadResPicture(bitmapId);
    if (picture.isNull())
        throw win::Error(kErrResourceNotFound, QStringLiteral("Resource with identifier %1 not found").arg(bitmapId));
    return QIcon(QPixmap::fromImage(picture));
}

void ItemView::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    reportMouseDown(buttonOf(event->button()), shiftOf(event->modifiers()), at.x(), at.y());
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        QTreeWidgetItem* hit = clickTarget(at.x(), at.y());
        if (hit && hit->isSelected())
            reportClick(hit);
    }
}

void ItemView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    reportDoubleClick();
}

void ItemView::keyPressEvent(QKeyEvent* event)
{
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(event);
    QTreeWidgetItem* after = currentItem();
    if (after && after != before && after->isSelected())
        reportClick(after);
}

} // namespace controls
