/*
 * Implements a named popup menu whose items are actions found by their object name, plus a
 * snapshot of what a popup would show. popUp either shows the menu at a mapped point or, while a
 * process-wide chooser is set, hands that chooser a PopupRecord and chooses the returned name
 * itself without showing anything. Both paths end in choose, which emits itemChosen inside a
 * guard, so a triggered action and a chooser's answer reach the handler the same way.
 */
#include "PopupMenu.h"

#include "Logging.h"
#include "win/Swallowed.h"

#include <QAction>
#include <QLoggingCategory>
#include <QWidget>

namespace controls {
namespace {

// A function-local static holds one chooser for the whole process, built on first use and shared
// by every menu. An empty function means that no chooser is set.
PopupMenu::Chooser& chooser()
{
    static PopupMenu::Chooser current;
    return current;
}

} // namespace

QStringList PopupRecord::shown() const
{
    QStringList names;
    for (const Item& i : items) {
        if (i.visible)
            names << i.name;
    }
    return names;
}

QStringList PopupRecord::enabled() const
{
    QStringList names;
    for (const Item& i : items) {
        // Separators stay out even when visible and enabled, so this list holds only names whose
        // choice popUp would carry out.
        if (i.visible && i.enabled && !i.separator)
            names << i.name;
    }
    return names;
}

// Returns the first item with that name, or null when none matches. The pointer points into
// `items` and lasts only while that list is unchanged.
const PopupRecord::Item* PopupRecord::item(const QString& name) const
{
    for (const Item& i : items) {
        if (i.name == name)
            return &i;
    }
    return nullptr;
}

PopupMenu::PopupMenu(QWidget* parent, const QString& name) : QMenu(parent)
{
    setObjectName(name);
}

void PopupMenu::addItem(const QString& name, const QString& caption)
{
    // A caption of "-" makes a separator, which shows no text.
    const bool separator = caption == QLatin1String("-");
    auto* action = new QAction(separator ? QString() : caption, this);
    action->setObjectName(name);
    action->setSeparator(separator);
    // The name is captured by value, so the signal reports the name given here even if the
    // action's object name is changed later.
    connect(action, &QAction::triggered, this, [this, name] { choose(name); });
    addAction(action);
}

QAction* PopupMenu::item(const QString& name) const
{
    // A linear search over the actions. When two items share a name, the one added first wins.
    for (QAction* action : actions()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

void PopupMenu::setItemCaption(const QString& name, const QString& caption)
{
    if (QAction* a = item(name))
        a->setText(caption);
}

void PopupMenu::setItemVisible(const QString& name, bool visible)
{
    if (QAction* a = item(name))
        a->setVisible(visible);
}

void PopupMenu::setItemEnabled(const QString& name, bool enabled)
{
    if (QAction* a = item(name))
        a->setEnabled(enabled);
}

bool PopupMenu::itemVisible(const QString& name) const
{
    const QAction* a = item(name);
    return a && a->isVisible();
}

bool PopupMenu::itemEnabled(const QString& name) const
{
    const QAction* a = item(name);
    return a && a->isEnabled();
}

PopupRecord PopupMenu::record(const QPoint& at) const
{
    PopupRecord r;
    r.menu = objectName();
    r.at = at;
    for (const QAction* a : actions())
        r.items.push_back({a->objectName(), a->text(), a->isSeparator(), a->isVisible(), a->isEnabled()});
    return r;
}

void PopupMenu::popUp(QWidget* over, const QPoint& at)
{
    // The if tests whether the function is empty. Only when no chooser is set does control fall
    // through to the real popup.
    if (const Chooser& c = chooser()) {
        const QString name = c(record(at));
        if (!name.isEmpty()) {
            const QAction* a = item(name);
            // The answer is checked against the live action rather than the record. A name that is
            // unknown, hidden, disabled or a separator therefore chooses nothing, and popUp
            // returns without showing the menu either way.
            if (a && a->isVisible() && a->isEnabled() && !a->isSeparator())
                choose(name);
        }
        return;
    }
    // Without `over`, `at` is taken as already being in global coordinates.
    popup(over ? over->mapToGlobal(at) : at);
}

void PopupMenu::setChooser(Chooser newChooser)
{
    chooser() = std::move(newChooser);
}

void PopupMenu::choose(const QString& name)
{
    // A handler's failure ends with the handler, not in the menu's event loop.
    win::guard(lcPopup(), qPrintable(objectName() + QLatin1Char(' ') + name), "only the handler of the item ends",
               [&] { emit itemChosen(name); });
}

} // namespace controls
