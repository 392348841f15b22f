/*
 * Implements a list of controls held through QPointer, so a control deleted elsewhere drops out of
 * list(), Count and Item without being removed. An owning collection creates its controls as its
 * own children through addControl. A FindControls result only holds references added with
 * appendReference. Add checks the automation arguments, picks a caption and then calls addControl.
 */
#include "office/CommandBarControls.h"

#include "office/CommandBarControl.h"
#include "office/CommandBars.h"
#include "win/Error.h"

namespace office {

CommandBarControls::CommandBarControls(CommandBars* bars, QObject* owner) : QObject(owner), m_bars(bars), m_owner(owner)
{
}

int CommandBarControls::Count() const
{
    return static_cast<int>(list().size());
}

QObject* CommandBarControls::Item(int index) const
{
    const auto all = list();
    // Item counts from 1; 0 or a number past Count raises invalid argument.
    if (index < 1 || index > all.size())
        throw win::Error(win::kErrInvalidArgument, QStringLiteral("Invalid procedure call or argument"));
    return all[index - 1];
}

QObject* CommandBarControls::Add(const QVariant& type, const QVariant& id, const QVariant& parameter,
                                 const QVariant& before, const QVariant& temporary)
{
    Q_UNUSED(parameter);
    const int t = type.isValid() ? type.toInt() : msoControlButton;
    if (t != msoControlButton && t != msoControlPopup)
        throw win::Error(win::kErrInvalidArgument, QStringLiteral("Invalid procedure call or argument"));
    const int builtInId = id.isValid() ? id.toInt() : 0;
    // Ids 0 and 1 make a custom control with Id 1, and a larger Id copies that built-in command.
    // For example, Add(1, 748) gives a built-in button captioned like the first control found with
    // Id 748, which is "Save As..." in the File menu.
    const bool builtIn = builtInId > 1;
    const int position = before.isValid() ? before.toInt() : 0;
    // Before may be Count + 1, which appends. With 3 controls, Before 4 puts the new control last
    // and Before 2 makes it Item(2).
    if (before.isValid() && (position < 1 || position > Count() + 1))
        throw win::Error(win::kErrInvalidArgument, QStringLiteral("Invalid procedure call or argument"));
    const bool temp =
        temporary.isValid() && (temporary.typeId() == QMetaType::Bool ? temporary.toBool() : temporary.toInt() != 0);
    QString caption;
    if (builtIn) {
        // A copy of a built-in control takes that control's caption.
        const auto same = m_bars->findAll(builtInId, QString());
        caption = same.isEmpty() ? QStringLiteral("Command %1").arg(builtInId) : same.first()->Caption();
    } else {
        caption = t == msoControlPopup ? QStringLiteral("Custom Popup") : QStringLiteral("Custom Button");
    }
    CommandBarControl* control = addControl(t, builtIn ? builtInId : 1, caption, builtIn, temp, position);
    emit m_bars->changed();
    return control;
}

QList<CommandBarControl*> CommandBarControls::list() const
{
    QList<CommandBarControl*> result;
    for (const auto& c : m_controls) {
        if (c)
            result << c;
    }
    return result;
}

CommandBarControl* CommandBarControls::addControl(int type, int id, const QString& caption, bool builtIn,
                                                  bool temporary, int before)
{
    auto* control = new CommandBarControl(m_bars, this, type, id, caption, builtIn, temporary);
    // Dead pointers are dropped first so that the indexes here agree with the positions Add
    // checked against Count.
    m_controls.removeAll(QPointer<CommandBarControl>());
    if (before >= 1 && before <= m_controls.size())
        m_controls.insert(before - 1, control);
    else
        m_controls.append(control);
    return control;
}

void CommandBarControls::appendReference(CommandBarControl* control)
{
    m_controls.append(control);
}

void CommandBarControls::remove(CommandBarControl* control)
{
    m_controls.removeAll(QPointer<CommandBarControl>(control));
}

void CommandBarControls::clear()
{
    for (const auto& c : m_controls) {
        // Only controls parented to this collection are deleted, so clearing a FindControls result
        // leaves the found controls alive.
        if (c && c->parent() == this)
            delete c.data();
    }
    m_controls.clear();
}

} // namespace office
