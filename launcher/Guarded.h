#pragma once

#include <QtGlobal>
#include <exception>

// Runs a handler of a launcher window: nothing it throws reaches Qt; the failure goes to the log.
namespace launcher {

template <class F> void guarded(const char* window, F&& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& e) {
        qWarning("%s: %s", window, e.what());
    } catch (...) {
        qWarning("%s: unknown failure", window);
    }
}

} // namespace launcher
