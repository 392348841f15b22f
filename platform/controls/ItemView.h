#pragma once

#include "controls/ControlsExport.h"
#include "controls/MouseState.h"
#include "win/ErrorNumbers.h"

#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeView>

namespace controls {

// The error number of a missing bitmap resource, as the automation layer reports it.
using win::kErrResourceNotFound;

// The picture of bitmap resource `bitmapId` as an icon. Missing resource: kErrResourceNotFound.
QIcon resourceIcon(int bitmapId);

// The pointer and key handling that the tree view and the list view share, over the Qt view `View` (a QTreeView
// or a QTreeWidget). A press reports MouseDown first; a right press takes the focus but never changes the
// selection; a left press that leaves the item under the pointer selected reports a click on it, and so does a key
// that moves the selection to another item. A double-click reports DblClick (other buttons count as a press).
template <class View> class ItemViewOf : public View
{
public:
    using View::View;

protected:
    virtual void reportMouseDown(int button, int shift, double x, double y) = 0;
    virtual void reportClick(const QModelIndex& index) = 0;
    virtual void reportDoubleClick() = 0;
    // The item a press at this viewport position counts as a click on; invalid for none.
    virtual QModelIndex clickTarget(double x, double y) const = 0;

    bool isSelectedIndex(const QModelIndex& index) const
    {
        return index.isValid() && this->selectionModel()->isSelected(index);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const QPointF at = event->position();
        reportMouseDown(buttonOf(event->button()), shiftOf(event->modifiers()), at.x(), at.y());
        if (event->button() == Qt::RightButton) {
            this->setFocus(Qt::MouseFocusReason);
            event->accept();
            return;
        }
        View::mousePressEvent(event);
        if (event->button() == Qt::LeftButton) {
            const QModelIndex hit = clickTarget(at.x(), at.y());
            if (isSelectedIndex(hit))
                reportClick(hit);
        }
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            mousePressEvent(event);
            return;
        }
        reportDoubleClick();
    }

    // A key that moves to another column of the same row has not moved to another item.
    void keyPressEvent(QKeyEvent* event) override
    {
        const QPersistentModelIndex before = this->currentIndex().siblingAtColumn(0);
        View::keyPressEvent(event);
        const QModelIndex after = this->currentIndex();
        if (after.isValid() && after.siblingAtColumn(0) != before && isSelectedIndex(after))
            reportClick(after);
    }
};

} // namespace controls
