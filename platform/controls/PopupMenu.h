#pragma once

#include "controls/ControlsExport.h"

#include <QList>
#include <QMenu>
#include <QPoint>
#include <QString>
#include <functional>

namespace controls {

// What a popup showed: the menu's name, the point (in the pixels of the widget it was popped up over) and its
// items in order as they stood at that moment.
struct CONTROLS_EXPORT PopupRecord
{
    struct Item
    {
        QString name;
        QString caption;
        bool separator = false;
        bool visible = true;
        bool enabled = true;
    };
    QString menu;
    QPoint at;
    QList<Item> items;

    // The names of the visible items (separators too), in order.
    QStringList shown() const;
    // The names of the visible items that are enabled and not separators.
    QStringList enabled() const;
    const Item* item(const QString& name) const;
};

// A popup menu: never a menu bar, only popped up at a point. Items are reached by name; an item added with the
// caption "-" is a separator. Choosing an item emits itemChosen with its name.
class CONTROLS_EXPORT PopupMenu : public QMenu
{
    Q_OBJECT

public:
    PopupMenu(QWidget* parent, const QString& name);

    void addItem(const QString& name, const QString& caption = QString());
    // The item's action; null for a name the menu does not have.
    QAction* item(const QString& name) const;
    void setItemCaption(const QString& name, const QString& caption);
    void setItemVisible(const QString& name, bool visible);
    void setItemEnabled(const QString& name, bool enabled);
    bool itemVisible(const QString& name) const;
    bool itemEnabled(const QString& name) const;

    // Pops the menu up at `at`, in the pixels of `over`, and returns at once; the choice arrives as itemChosen.
    void popUp(QWidget* over, const QPoint& at);
    PopupRecord record(const QPoint& at) const;

    // The test seam: while a chooser is set, popUp shows nothing and hands the chooser what the menu would show;
    // the name it returns is chosen (when that item is visible and enabled), an empty name chooses nothing.
    // One chooser for the process; an empty function takes it away.
    using Chooser = std::function<QString(const PopupRecord&)>;
    static void setChooser(Chooser chooser);

signals:
    void itemChosen(const QString& name);

private:
    void choose(const QString& name);
};

} // namespace controls
