#pragma once

#include "win/WinExport.h"

#include <QString>

class QLoggingCategory;

namespace win {

// The one way to drop an error on purpose: logs where it happened, why it may be dropped there, and what the
// error was (its number and description when it is a win::Error). Call it from inside a catch block only;
// it never throws.
//
//     } catch (...) {
//         win::logSwallowed(lcCore(), "TConfigBO::load", "an unreadable list.dat reads as empty");
//     }
WIN_EXPORT void logSwallowed(const QLoggingCategory& category, const char* where, const char* why) noexcept;

// What the exception being handled says, for a log line: "<number>: <description>", a what() text, or "unknown".
WIN_EXPORT QString currentErrorText();

} // namespace win
