#pragma once

#include "controls/ControlsExport.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace controls {

// A side bar of a form: a caption strip with a close button over a client area that hosts one child window.
// The child sits at the client area's top left and its owner sizes it: whenever the bar's size changes,
// ClientResized reports the client rectangle in twips. The close button raises
// CloseRequested and leaves what to do to the owner.
class CONTROLS_EXPORT SideBar : public QWidget
{
    Q_OBJECT

public:
    SideBar(QWidget* parent, const QString& name);
    void setCaption(const QString& caption);
    QString caption() const;
    // The window placed in the client area (reparented into the bar).
    void setChildWindow(QWidget* child);
    QWidget* childWindow() const { return m_child; }
    // The client area in pixels, relative to the bar.
    QRect clientRect() const;
    QToolButton* closeButton() const { return m_close; }

signals:
    void ClientResized(int left, int top, int right, int bottom);
    void CloseRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutClient();

    QLabel* m_title;
    QToolButton* m_close;
    QPointer<QWidget> m_child;
};

} // namespace controls
