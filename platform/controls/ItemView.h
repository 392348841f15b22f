#pragma once

#include "controls/ControlsExport.h"
#include "win/ErrorNumbers.h"

#include <QIcon>
#include <QTreeWidget>

namespace controls {

// The error number of a missing bitmap resource, as the automation layer reports it.
using win::kErrResourceNotFound;

// The picture of bitmap resource `bitmapId` as an icon. Missing resource: kErrResourceNotFound.
QIcon resourceIcon(int bitmapId);

// The pointer and key handling that the tree view and the list view share. A press reports MouseDown first; a
// right press takes the focus but never changes the selection; a left press that leaves the item under the
// pointer selected reports a click on it, and so does a key that moves the selection to another item. A
// double-click reports DblClick (other buttons count as a press).
class CONTROLS_EXPORT ItemView : public QTreeWidget
{
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

protected:
    virtual void reportMouseDown(int button, int shift, double x, double y) = 0;
    virtual void reportClick(QTreeWidgetItem* item) = 0;
    virtual void reportDoubleClick() = 0;
    // The item a press at this viewport position counts as a click on; null for none.
    virtual QTreeWidgetItem* clickTarget(double x, double y) const = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace controls
