#pragma once

#include "win/WinExport.h"

#include <QString>
#include <type_traits>
#include <utility>

class QLoggingCategory;

namespace win {

// What the exception being handled says. Call these from inside a catch block only; they never throw.
//
// For a log line: "<number>: <description>" of a win::Error, the what() text of another std::exception, or
// "unknown error".
WIN_EXPORT QString currentErrorText() noexcept;
// For a person: the description of a win::Error, the what() text of another std::exception, or `otherwise`.
WIN_EXPORT QString currentErrorDescription(const QString& otherwise = QStringLiteral("Unknown error")) noexcept;

// The one way to drop an error on purpose: logs where it happened, why it may be dropped there, and what the
// error was. Call it from inside a catch block only; it never throws.
//
//     } catch (...) {
//         win::logSwallowed(lcCore(), "TConfigBO::load", "an unreadable list.dat reads as empty");
//     }
WIN_EXPORT void logSwallowed(const QLoggingCategory& category, const char* where, const char* why) noexcept;

// The one guard of an entry point (a callback, event handler, timer or window procedure called by the host, Qt
// or the bus): runs `action`; whatever it throws goes no further and is logged as logSwallowed does. True when
// the action ran to its end, so that a caller can add what a failure must still do (a message, a fallback).
//
//     connect(button, &QPushButton::clicked, this, [this] {
//         win::guard(lcLauncher(), "frmLib::cmdAdd_Click", "only this click ends", [this] { cmdAdd_Click(); });
//     });
template <class Action>
bool guard(const QLoggingCategory& category, const char* where, const char* why, Action&& action) noexcept
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (...) {
        logSwallowed(category, where, why);
        return false;
    }
}

// The guard of an entry point that answers with a value: `fallback` when the action failed.
template <class R, class Action>
R guard(const QLoggingCategory& category, const char* where, const char* why, R fallback, Action&& action) noexcept
{
    static_assert(std::is_nothrow_move_constructible_v<R>, "the fallback must be handed back without throwing");
    try {
        return std::forward<Action>(action)();
    } catch (...) {
        logSwallowed(category, where, why);
        return fallback;
    }
}

} // namespace win
