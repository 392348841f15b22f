#pragma once

#include "office/OfficeExport.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

namespace office {

class CommandBarControl;
class CommandBars;

// The controls of a bar or a pop-up (owning), or the result of FindControls (a list of references).
// Add(Type, Id, Parameter, Before, Temporary): Before counts from 1; omitted, the control goes last.
class OFFICE_EXPORT CommandBarControls : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)

public:
    CommandBarControls(CommandBars* bars, QObject* owner);
    int Count() const;
    Q_INVOKABLE QObject* Item(int index) const;
    Q_INVOKABLE QObject* Add(const QVariant& type = QVariant(), const QVariant& id = QVariant(),
                             const QVariant& parameter = QVariant(), const QVariant& before = QVariant(),
                             const QVariant& temporary = QVariant());

    QList<CommandBarControl*> list() const;
    CommandBarControl* addControl(int type, int id, const QString& caption, bool builtIn, bool temporary,
                                  int before = 0);
    void appendReference(CommandBarControl* control);
    void remove(CommandBarControl* control);
    void clear();

private:
    CommandBars* m_bars;
    QObject* m_owner;
    QList<QPointer<CommandBarControl>> m_controls;
};

} // namespace office
