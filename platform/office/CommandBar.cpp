/*
 * Implements a single command bar. Its setters store a value and raise the changed signal of the
 * owning CommandBars. FindControl searches the bar's controls using the shared matching rule
 * below. Reset and Delete hand their work to CommandBars. The bar creates its controls collection
 * and parents it to itself, and the bar is itself a child of its CommandBars.
 */
#include "office/CommandBar.h"

#include "office/CommandBarControl.h"
#include "office/CommandBarControls.h"
#include "office/CommandBars.h"

namespace office {

namespace {

// Each criterion filters only when it is given. Visible filters only when it is True, so
// Visible:=False still finds visible controls.
bool matches(CommandBarControl* c, const QVariant& type, const QVariant& id, const QVariant& tag,
             const QVariant& visible)
{
    if (type.isValid() && c->Type() != type.toInt())
        return false;
    if (id.isValid() && c->Id() != id.toInt())
        return false;
    if (tag.isValid() && c->Tag() != tag.toString())
        return false;
    return !(visible.isValid() && visible.toBool() && !c->Visible());
}

// Depth-first, with a control checked before the contents of its pop-up. On the menu bar,
// FindControl with the Id of a File menu item finds nothing unless Recursive is True.
CommandBarControl* findIn(CommandBarControls* controls, const QVariant& type, const QVariant& id, const QVariant& tag,
                          const QVariant& visible, bool recursive)
{
    for (CommandBarControl* c : controls->list()) {
        if (matches(c, type, id, tag, visible))
            return c;
        if (recursive && c->controls()) {
            if (CommandBarControl* inner = findIn(c->controls(), type, id, tag, visible, true))
                return inner;
        }
    }
    return nullptr;
}

} // namespace

CommandBar::CommandBar(CommandBars* bars, const QString& name, int position, bool builtIn, bool temporary)
    : QObject(bars), m_bars(bars), m_name(name), m_position(position), m_builtIn(builtIn), m_temporary(temporary),
      m_controls(new CommandBarControls(bars, this))
{
}

void CommandBar::setVisible(bool visible)
{
    m_visible = visible;
    emit m_bars->changed();
}

void CommandBar::setEnabled(bool enabled)
{
    m_enabled = enabled;
    emit m_bars->changed();
}

void CommandBar::setPosition(int position)
{
    m_position = position;
    emit m_bars->changed();
}

QObject* CommandBar::ControlsObject() const
{
    return m_controls;
}

QObject* CommandBar::FindControl(const QVariant& type, const QVariant& id, const QVariant& tag, const QVariant& visible,
                                 const QVariant& recursive) const
{
    return findIn(m_controls, type, id, tag, visible, recursive.isValid() && recursive.toBool());
}

void CommandBar::Reset()
{
    // A custom bar keeps its controls.
    if (!m_builtIn)
        return;
    m_controls->clear();
    m_bars->fillBuiltIn(this);
    emit m_bars->changed();
}

void CommandBar::Delete()
{
    m_bars->removeBar(this);
}

} // namespace office
