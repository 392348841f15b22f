#pragma once

#include "win/Error.h"

// Error numbers of the automation layer. Every failure of a call, a creation or an attach is a win::Error with one
// of these numbers, or with the number the callee itself threw.
namespace com {

using Error = win::Error;

// An argument or a value that cannot be converted to what the member takes, or cannot cross processes.
using win::kErrTypeMismatch;
// A call on Nothing.
using win::kErrObjectNotSet;
// No class of that name is registered, its server cannot be loaded or started, or no object of that class runs.
using win::kErrCannotCreateObject;
// The object has no method or property of that name.
using win::kErrMemberNotFound;
// Wrong number of arguments, or a property that cannot be assigned.
using win::kErrArgumentCount;
// The process that owns the object has ended (or left the bus) before or during the call.
using win::kErrServerUnavailable;
// The object is gone although its process still runs (deleted by its owner or released).
using win::kErrObjectDisconnected;
// The errors of a reference whose object or process is gone, the same wherever the layer finds it out.
inline Error objectDisconnected()
{
    return Error(kErrObjectDisconnected, QStringLiteral("The object invoked has disconnected from its clients"));
}
inline Error serverEnded(const QString& service)
{
    return Error(kErrServerUnavailable, QStringLiteral("The process that owns the object has ended (%1)").arg(service));
}

// The callee failed with something other than a win::Error.
using win::kErrCallFailed;

} // namespace com
