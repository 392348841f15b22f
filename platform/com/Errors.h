#pragma once

#include "win/Error.h"

// Error numbers of the automation layer. Every failure of a call, a creation or an attach is a win::Error with one
// of these numbers, or with the number the callee itself threw.
namespace com {

using Error = win::Error;

// An argument or a value that cannot be converted to what the member takes, or cannot cross processes.
inline constexpr qint32 kErrTypeMismatch = 13;
// A call on Nothing.
inline constexpr qint32 kErrObjectNotSet = 91;
// No class of that name is registered, its server cannot be loaded or started, or no object of that class runs.
inline constexpr qint32 kErrCannotCreateObject = 429;
// The object has no method or property of that name.
inline constexpr qint32 kErrMemberNotFound = 438;
// Wrong number of arguments, or a property that cannot be assigned.
inline constexpr qint32 kErrArgumentCount = 450;
// The process that owns the object has ended (or left the bus) before or during the call.
inline constexpr qint32 kErrServerUnavailable = 462;
// The object is gone although its process still runs (deleted by its owner or released).
inline constexpr qint32 kErrObjectDisconnected = static_cast<qint32>(0x80010108u);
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
inline constexpr qint32 kErrCallFailed = static_cast<qint32>(0x80020009u);

} // namespace com
