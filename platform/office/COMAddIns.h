#pragma once

#include "office/OfficeExport.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace office {

// One entry of Application.COMAddIns: the add-in's ProgId, whether it is connected, and Object, which the add-in
// sets to its automation object for others to reach.
class OFFICE_EXPORT COMAddIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ProgId READ ProgId)
    Q_PROPERTY(QString Description READ Description)
    Q_PROPERTY(bool Connect READ Connect)
    Q_PROPERTY(QVariant Object READ Object WRITE setObject)

public:
    COMAddIn(const QString& progId, const QString& description, QObject* parent);
    QString ProgId() const { return m_progId; }
    QString Description() const { return m_description; }
    bool Connect() const { return m_connected; }
    void setConnected(bool on) { m_connected = on; }
    QVariant Object() const { return m_object; }
    void setObject(const QVariant& object) { m_object = object; }

private:
    QString m_progId;
    QString m_description;
    bool m_connected = false;
    QVariant m_object;
};

// Application.COMAddIns: Count and Item (from 1, or by ProgId), in load order.
class OFFICE_EXPORT COMAddIns : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)

public:
    using QObject::QObject;
    int Count() const { return static_cast<int>(m_items.size()); }
    Q_INVOKABLE QObject* Item(const QVariant& index) const;
    COMAddIn* add(const QString& progId, const QString& description);
    QList<COMAddIn*> list() const;

private:
    QList<QPointer<COMAddIn>> m_items;
};

} // namespace office
