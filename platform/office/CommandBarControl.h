#pragma once

#include "office/OfficeExport.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace office {

class CommandBar;
class CommandBarControls;
class CommandBars;

inline constexpr int msoControlButton = 1;
inline constexpr int msoControlPopup = 10;

// One control of a command bar: a button (type 1) or a pop-up holding further controls (type 10). Built-in
// controls carry Office's control IDs; a control the add-in adds has Id 1 unless it copies a built-in one.
// Execute (a click) is not delivered to a disabled control; otherwise Click is raised with CancelDefault, and the
// built-in action of the Id runs unless a handler set CancelDefault.
class OFFICE_EXPORT CommandBarControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Id READ Id)
    Q_PROPERTY(int Type READ Type)
    Q_PROPERTY(bool BuiltIn READ BuiltIn)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QString Tag READ Tag WRITE setTag)
    Q_PROPERTY(int Style READ Style WRITE setStyle)
    Q_PROPERTY(QVariant Picture READ Picture WRITE setPicture)
    Q_PROPERTY(QVariant Mask READ Mask WRITE setMask)
    Q_PROPERTY(QString DescriptionText READ DescriptionText WRITE setDescriptionText)
    Q_PROPERTY(QString TooltipText READ TooltipText WRITE setTooltipText)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(bool Temporary READ Temporary)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(QObject* Controls READ ControlsObject)
    Q_PROPERTY(QObject* Parent READ ParentObject)

public:
    // The control belongs to the controls collection of a bar or a pop-up.
    CommandBarControl(CommandBars* bars, CommandBarControls* owner, int type, int id, const QString& caption,
                      bool builtIn, bool temporary);

    int Id() const { return m_id; }
    int Type() const { return m_type; }
    bool BuiltIn() const { return m_builtIn; }
    QString Caption() const { return m_caption; }
    void setCaption(const QString& v);
    QString Tag() const { return m_tag; }
    void setTag(const QString& v);
    int Style() const { return m_style; }
    void setStyle(int v);
    QVariant Picture() const { return m_picture; }
    void setPicture(const QVariant& v);
    QVariant Mask() const { return m_mask; }
    void setMask(const QVariant& v);
    QString DescriptionText() const { return m_description; }
    void setDescriptionText(const QString& v) { m_description = v; }
    QString TooltipText() const { return m_tooltip; }
    void setTooltipText(const QString& v);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool v);
    bool Visible() const { return m_visible; }
    void setVisible(bool v);
    bool Temporary() const { return m_temporary; }
    int Height() const { return m_height; }
    void setHeight(int v);
    int Width() const { return m_width; }
    void setWidth(int v);
    QObject* ControlsObject() const;
    QObject* ParentObject() const { return m_parentObject; }

    Q_INVOKABLE void Execute();
    Q_INVOKABLE void Delete();

    CommandBarControls* controls() const { return m_controls; }
    // The bar the control sits on, also through pop-ups.
    CommandBar* bar() const;
    CommandBars* bars() const { return m_bars; }

signals:
    void Click(QObject* Ctrl, bool& CancelDefault);

private:
    void changed();

    CommandBars* m_bars;
    QPointer<CommandBarControls> m_owner;
    QPointer<QObject> m_parentObject;
    int m_type;
    int m_id;
    bool m_builtIn;
    bool m_temporary;
    QString m_caption;
    QString m_tag;
    int m_style = 0;
    QVariant m_picture;
    QVariant m_mask;
    QString m_description;
    QString m_tooltip;
    bool m_enabled = true;
    bool m_visible = true;
    int m_height = 22;
    int m_width = 23;
    CommandBarControls* m_controls = nullptr;
};

} // namespace office
