/*
 * Defines the log category of the launcher's windows and the logger that guarded's catch block
 * calls.
 */
#include "Guarded.h"

#include "win/Swallowed.h"

namespace launcher {

Q_LOGGING_CATEGORY(lcWindows, "dossara.launcher", QtInfoMsg)

void logHandlerFailure(const char* window) noexcept
{
    win::logSwallowed(lcWindows(), window, "only this handler stops");
}

} // namespace launcher
