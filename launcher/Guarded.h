#pragma once

#include <QLoggingCategory>

// Runs a handler of a launcher window: nothing it throws reaches Qt; the failure goes to the log.
namespace launcher {

// What the launcher's windows report, under "dossara.launcher".
Q_DECLARE_LOGGING_CATEGORY(lcWindows)

// Logs the exception being handled as the failure of a handler of `window`; call it from a catch block only.
void logHandlerFailure(const char* window) noexcept;

template <class F> void guarded(const char* window, F&& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        logHandlerFailure(window);
    }
}

} // namespace launcher
