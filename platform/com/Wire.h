#pragma once

#include "com/ComExport.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <functional>

namespace com::detail {

// An object reference on the wire: the exporting process's name and the object's path. An empty service is Nothing.
struct COM_EXPORT WireRef
{
    QString service;
    QDBusObjectPath path;
};
// An empty value (no value at all), which a D-Bus variant cannot hold.
struct COM_EXPORT WireEmpty
{
};

QDBusArgument& operator<<(QDBusArgument& argument, const WireRef& ref);
const QDBusArgument& operator>>(const QDBusArgument& argument, WireRef& ref);
QDBusArgument& operator<<(QDBusArgument& argument, const WireEmpty&);
const QDBusArgument& operator>>(const QDBusArgument& argument, WireEmpty&);

// A bus name as the bus takes it: a unique name (":1.42") or dot-separated elements of letters, digits, "_" and
// "-", at least two, none empty, those of a well-known name not starting with a digit; at most 255 characters.
bool isValidBusName(const QString& name);

// Turns a value received from another process into the values of this one: lists, maps, texts, bytes and plain
// numbers as they stand, an empty value as an invalid QVariant, and each object reference that names a valid
// process and path through `readRef` (a Nothing reference, with an empty service, too). Whatever else arrives is
// an error (win::Error), never an abort: a peer may send anything.
using RefReader = std::function<QVariant(const WireRef&)>;
QVariant readWire(const QVariant& value, const RefReader& readRef);

} // namespace com::detail

Q_DECLARE_METATYPE(com::detail::WireRef)
Q_DECLARE_METATYPE(com::detail::WireEmpty)
