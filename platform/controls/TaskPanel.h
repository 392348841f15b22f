#pragma once

#include "controls/ControlsExport.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace controls {

class TaskPanel;

// One item of a task-panel group that hosts a control (a frame of the form's own): the control is placed inside
// the item, within the item's margins, at the item's size.
class CONTROLS_EXPORT TaskPanelItem : public QObject
{
    Q_OBJECT

public:
    TaskPanelItem(TaskPanel* panel, int id, const QString& caption, QWidget* control);
    int id() const { return m_id; }
    QString caption() const { return m_caption; }
    QWidget* control() const { return m_control; }
    // Negative margins let the control reach over the group's own.
    void setMargins(int left, int top, int right, int bottom);
    QMargins margins() const { return m_margins; }
    // The item's size in pixels; a width of 0 keeps the width the group gives it.
    void setSize(int width, int height);
    QSize size() const { return m_size; }

private:
    TaskPanel* m_panel;
    int m_id;
    QString m_caption;
    QPointer<QWidget> m_control;
    QMargins m_margins;
    QSize m_size;
};

// A group of a task panel: a caption strip over its items.
class CONTROLS_EXPORT TaskPanelGroup : public QObject
{
    Q_OBJECT

public:
    TaskPanelGroup(TaskPanel* panel, int id, const QString& caption);
    int id() const { return m_id; }
    QString caption() const { return m_caption; }
    // An item of the control kind; the control becomes a child of the panel.
    TaskPanelItem* addControlItem(int id, const QString& caption, QWidget* control);
    QList<TaskPanelItem*> items() const { return m_items; }
    QLabel* header() const { return m_header; }

private:
    TaskPanel* m_panel;
    int m_id;
    QString m_caption;
    QLabel* m_header;
    QList<TaskPanelItem*> m_items;
};

// A task panel: groups one under the other, each a caption and its items, within the panel's margins and with a
// gap between groups. Sizes are pixels.
class CONTROLS_EXPORT TaskPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TaskPanel(QWidget* parent, const QString& name);
    void setMargins(int left, int top, int right, int bottom, int groupSpacing);
    TaskPanelGroup* addGroup(int id, const QString& caption);
    TaskPanelGroup* group(int id) const;
    TaskPanelItem* item(int id) const;
    QList<TaskPanelGroup*> groups() const { return m_groups; }
    // Places the groups and the items' controls again.
    void layoutItems();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QMargins m_margins;
    int m_groupSpacing = 0;
    QList<TaskPanelGroup*> m_groups;
};

} // namespace controls
