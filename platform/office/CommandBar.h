/*
 * Declares the command bar object that is exposed through Qt properties and invokable methods,
 * along with the position constants for a bar's Position. The properties map to plain fields.
 * Visible, Enabled and Position go through setters that notify the owning CommandBars, while
 * Protection is stored without notice.
 */
#pragma once

#include "office/OfficeExport.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace office {

class CommandBarControl;
class CommandBarControls;
class CommandBars;

// Position values run from 0 to 4, and CommandBars::Add rejects anything outside msoBarLeft to
// msoBarFloating. A bar added without a Position floats.
inline constexpr int msoBarLeft = 0;
inline constexpr int msoBarTop = 1;
inline constexpr int msoBarRight = 2;
inline constexpr int msoBarBottom = 3;
inline constexpr int msoBarFloating = 4;

// A named command bar. FindControl(Type, Id, Tag, Visible, Recursive) gives the first matching control of the
// bar (with Recursive, also inside its pop-ups), or Nothing.
class OFFICE_EXPORT CommandBar : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(int Protection READ Protection WRITE setProtection)
    Q_PROPERTY(int Position READ Position WRITE setPosition)
    Q_PROPERTY(bool BuiltIn READ BuiltIn)
    Q_PROPERTY(bool Temporary READ Temporary)
    Q_PROPERTY(QObject* Controls READ ControlsObject)

public:
    CommandBar(CommandBars* bars, const QString& name, int position, bool builtIn, bool temporary);

    QString Name() const { return m_name; }
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    int Protection() const { return m_protection; }
    void setProtection(int protection) { m_protection = protection; }
    int Position() const { return m_position; }
    void setPosition(int position);
    bool BuiltIn() const { return m_builtIn; }
    bool Temporary() const { return m_temporary; }
    QObject* ControlsObject() const;

    // Every argument defaults to an invalid QVariant, which stands for an omitted argument and
    // drops that criterion.
    Q_INVOKABLE QObject* FindControl(const QVariant& type = QVariant(), const QVariant& id = QVariant(),
                                     const QVariant& tag = QVariant(), const QVariant& visible = QVariant(),
                                     const QVariant& recursive = QVariant()) const;
    // A built-in bar gets its built-in controls back; what was added to it goes.
    Q_INVOKABLE void Reset();
    // Removes the bar from its CommandBars and deletes it later, after the current call returns.
    Q_INVOKABLE void Delete();

    CommandBarControls* controls() const { return m_controls; }
    CommandBars* bars() const { return m_bars; }

private:
    CommandBars* m_bars;
    QString m_name;
    int m_position;
    bool m_builtIn;
    bool m_temporary;
    // Bars start hidden; the CommandBars constructor decides which built-in bars are shown.
    bool m_visible = false;
    bool m_enabled = true;
    int m_protection = 0;
    CommandBarControls* m_controls;
};

} // namespace office
