/*
 * Implements one control. Most setters store the value and raise the shared changed signal of
 * CommandBars, though Tag does not. Execute delivers a click to the control and its peers, then
 * runs the built-in action. Delete takes the control out of its collection.
 */
#include "office/CommandBarControl.h"

#include "office/CommandBar.h"
#include "office/CommandBarControls.h"
#include "office/CommandBars.h"

namespace office {

// The owner collection's parent is either the bar or the pop-up control that holds it, and bar()
// walks up from there. Only a pop-up gets a child collection of its own.
CommandBarControl::CommandBarControl(CommandBars* bars, CommandBarControls* owner, int type, int id,
                                     const QString& caption, bool builtIn, bool temporary)
    : QObject(owner), m_bars(bars), m_owner(owner), m_parentObject(owner->parent()), m_type(type), m_id(id),
      m_builtIn(builtIn), m_temporary(temporary), m_caption(caption)
{
    if (type == msoControlPopup)
        m_controls = new CommandBarControls(bars, this);
}

void CommandBarControl::changed()
{
    emit m_bars->changed();
}

void CommandBarControl::setCaption(const QString& v)
{
    m_caption = v;
    changed();
}

void CommandBarControl::setTag(const QString& v)
{
    m_tag = v;
}

void CommandBarControl::setStyle(int v)
{
    m_style = v;
    changed();
}

void CommandBarControl::setPicture(const QVariant& v)
{
    m_picture = v;
    changed();
}

void CommandBarControl::setMask(const QVariant& v)
{
    m_mask = v;
    changed();
}

void CommandBarControl::setTooltipText(const QString& v)
{
    m_tooltip = v;
    changed();
}

void CommandBarControl::setEnabled(bool v)
{
    m_enabled = v;
    changed();
}

void CommandBarControl::setVisible(bool v)
{
    m_visible = v;
    changed();
}

void CommandBarControl::setHeight(int v)
{
    m_height = v;
    changed();
}

void CommandBarControl::setWidth(int v)
{
    m_width = v;
    changed();
}

QObject* CommandBarControl::ControlsObject() const
{
    return m_controls;
}

CommandBar* CommandBarControl::bar() const
{
    QObject* p = m_parentObject;
    while (p) {
        if (auto* b = qobject_cast<CommandBar*>(p))
            return b;
        p = p->parent();
    }
    return nullptr;
}

void CommandBarControl::Execute()
{
    CommandBar* owner = bar();
    if (!m_enabled || (owner && !owner->Enabled()))
        return; // a disabled control hears no click
    // Office tells every control of the same built-in Id (or of the same Tag) about the click.
    QList<CommandBarControl*> peers;
    // A built-in control's peers are all controls with its Id on any bar. A custom control's peers
    // share its non-empty Tag, whatever their Id. The clicked control is always in the list,
    // placed first when the search missed it.
    if (m_builtIn)
        peers = m_bars->findAll(m_id, QString());
    else if (!m_tag.isEmpty())
        peers = m_bars->findAll(0, m_tag);
    if (!peers.contains(this))
        peers.prepend(this);
    bool cancelDefault = false;
    QPointer<CommandBarControl> self(this);
    for (CommandBarControl* peer : peers) {
        // Every enabled peer gets Ctrl set to the clicked control and the same CancelDefault flag
        // by reference, so any single handler can cancel the built-in action.
        if (peer && peer->Enabled())
            emit peer->Click(this, cancelDefault);
    }
    if (!self)
        return;
    if (!cancelDefault && m_builtIn)
        m_bars->runBuiltIn(m_id);
    m_bars->raiseUpdate();
}

void CommandBarControl::Delete()
{
    if (m_owner)
        m_owner->remove(this);
    changed();
    // Deleted later, so that a Delete called from inside a Click handler does not destroy the
    // control while Execute is still running.
    deleteLater();
}

} // namespace office
