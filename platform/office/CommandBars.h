#pragma once

#include "office/OfficeExport.h"

#include "com/Object.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

namespace office {

class CommandBar;
class Document;
class CommandBarControl;
class OfficeApplication;

// Office's control IDs of the built-in commands that keys and the ribbon run.
inline constexpr int kCommandSave = 3;
inline constexpr int kCommandNew = 2520;
inline constexpr int kCommandClose = 106;
inline constexpr int kCommandSaveAs = 748;
inline constexpr int kCommandProperties = 750;
inline constexpr int kCommandSendTo = 30095;
inline constexpr int kCommandSendToMail = 2188;

// The command bars of an application: its built-in bars ("Standard", the main menu bar, "Task Pane") with
// Office's control IDs, and the bars added to them. Item takes an index from 1 or a name (any letter case).
// FindControl / FindControls(Type, Id, Tag, Visible) search every bar and pop-up; FindControls gives Nothing,
// not an empty list, when nothing matches. OnUpdate is raised after every command and every change of the
// active window.
class OFFICE_EXPORT CommandBars : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)

public:
    explicit CommandBars(OfficeApplication* app);

    int Count() const;
    Q_INVOKABLE QObject* Item(const QVariant& index) const;
    Q_INVOKABLE QObject* Add(const QVariant& name = QVariant(), const QVariant& position = QVariant(),
                             const QVariant& menuBar = QVariant(), const QVariant& temporary = QVariant());
    Q_INVOKABLE QObject* FindControl(const QVariant& type = QVariant(), const QVariant& id = QVariant(),
                                     const QVariant& tag = QVariant(), const QVariant& visible = QVariant()) const;
    Q_INVOKABLE com::Object FindControls(const QVariant& type = QVariant(), const QVariant& id = QVariant(),
                                         const QVariant& tag = QVariant(), const QVariant& visible = QVariant()) const;

    OfficeApplication* app() const { return m_app; }
    QList<CommandBar*> list() const;
    CommandBar* bar(const QString& name) const;
    // Fills a built-in bar with its built-in controls (at start and on Reset).
    void fillBuiltIn(CommandBar* bar);
    void removeBar(CommandBar* bar);
    // The built-in command of a control ID, run when a click is not cancelled.
    void runBuiltIn(int id);
    // A command chosen by its key or on the ribbon: it runs unless the add-in disabled it (its controls on the
    // bars, or from version 12 on the ribbon's command); false when it did not run.
    bool runCommand(int id);
    bool commandEnabled(int id) const;
    // The Close command (106) on the document.
    void closeFromCommand(Document& document);
    void raiseUpdate();
    // Every control with the Id (0: any) and the Tag (null: any), on every bar and in every pop-up.
    QList<CommandBarControl*> findAll(int id, const QString& tag) const;
    // Tests see which built-in commands ran.
    QList<int> executedCommands;

signals:
    void OnUpdate();
    // A bar or a control changed in a way the windows show.
    void changed();

private:
    QList<CommandBarControl*> find(const QVariant& type, const QVariant& id, const QVariant& tag,
                                   const QVariant& visible, bool firstOnly) const;
    // A loaded add-in ribbon disables that built-in command.
    bool ribbonDisables(const QString& idMso) const;

    OfficeApplication* m_app;
    QList<QPointer<CommandBar>> m_bars;
};

} // namespace office
