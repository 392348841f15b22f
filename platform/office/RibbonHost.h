#pragma once

#include "office/OfficeExport.h"

#include "com/Object.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace office {

class MainFrame;
class OfficeApplication;

// The control object that ribbon callbacks receive: Id and Tag from the markup, Context the active window.
class OFFICE_EXPORT RibbonControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Id READ Id CONSTANT)
    Q_PROPERTY(QString Tag READ Tag CONSTANT)
    Q_PROPERTY(QObject* Context READ Context)

public:
    RibbonControl(const QString& id, const QString& tag, OfficeApplication* app, QObject* parent);
    QString Id() const { return m_id; }
    QString Tag() const { return m_tag; }
    QObject* Context() const;

private:
    QString m_id;
    QString m_tag;
    OfficeApplication* m_app;
};

// IRibbonUI: Invalidate asks every callback again, InvalidateControl those of one control, at the next pass of
// the message loop (as Office does when it next shows the ribbon).
class OFFICE_EXPORT RibbonUI : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    Q_INVOKABLE void Invalidate();
    Q_INVOKABLE void InvalidateControl(const QString& controlId);

signals:
    void invalidated();
};

// The ribbon of an application, version 12 and later: every main window shows the built-in Home tab's commands,
// add-in or not. It parses an add-in's markup (customUI with onLoad and loadImage; commands with idMso and
// getEnabled; ribbon, tabs, tab, group and button with their attributes), shows its group and buttons beside them
// until the markup is cleared, and calls the callbacks the markup names on the add-in by name. getEnabled of a
// command applies to the built-in command of that idMso.
class OFFICE_EXPORT RibbonHost : public QObject
{
    Q_OBJECT

public:
    explicit RibbonHost(OfficeApplication* app);
    ~RibbonHost() override;

    // Gives a main window of version 12 or later its strip, once.
    void decorate(MainFrame* frame);

    // Throws win::Error when the markup is not well-formed.
    void load(const QString& markup, const com::Object& addIn);
    void clear();
    // Asks the callbacks for labels, enabled states and pictures now.
    void refresh();
    bool loaded() const { return !m_buttons.isEmpty() || !m_commands.isEmpty(); }

    QString label(const QString& id) const { return m_labels.value(id); }
    bool enabled(const QString& id) const { return m_enabled.value(id, true); }
    // A built-in command, by idMso: false only while the add-in's getEnabled says so.
    bool commandEnabled(const QString& idMso) const { return m_enabled.value(idMso, true); }
    QVariant image(const QString& id) const { return m_images.value(id); }
    QString tabId() const { return m_tab; }
    QStringList groupIds() const;
    QStringList buttonIds() const;
    QStringList commandIds() const;
    QString insertBefore(const QString& groupId) const;
    // A click on a button of the markup: onAction with its control. False when the button is disabled.
    bool click(const QString& buttonId);
    RibbonUI* ui() const { return m_ui; }
    OfficeApplication* app() const { return m_app; }
    QStringList failures;

signals:
    void changed();

private:
    struct Item
    {
        QString id;
        QString kind; // "command", "group", "button"
        QString group;
        QMap<QString, QString> attributes;
    };
    QVariant callback(const QString& name, const QVariantList& args);
    RibbonControl* controlFor(const Item& item);
    void reset();

    OfficeApplication* m_app;
    com::Object m_addIn;
    RibbonUI* m_ui;
    QString m_onLoad;
    QString m_loadImage;
    QString m_tab;
    QList<Item> m_commands;
    QList<Item> m_groups;
    QList<Item> m_buttons;
    QMap<QString, QString> m_labels;
    QMap<QString, bool> m_enabled;
    QMap<QString, QVariant> m_images;
    QMap<QString, QPointer<RibbonControl>> m_controls;
    bool m_refreshPending = false;
};

} // namespace office
