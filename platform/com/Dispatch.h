#pragma once

#include "com/ComExport.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace com::detail {

enum class CallKind
{
    Method, // a method, else a property read when there are no arguments
    Get,    // a property, else a method of that name
    Put     // a property write; the value is the only argument
};

// What an Object reference stands on: a QObject of this process or a proxy to an object of another process.
class COM_EXPORT Dispatch
{
public:
    virtual ~Dispatch() = default;
    // Arguments that the callee takes by reference are written back into args.
    virtual QVariant invoke(CallKind kind, const QString& name, QVariantList& args) = 0;
    // The QObject of a local reference, else null.
    virtual QObject* local() const { return nullptr; }
    virtual bool isRemote() const { return false; }
    // Two references to the same object have the same identity.
    virtual const void* identity() const = 0;
};

} // namespace com::detail
