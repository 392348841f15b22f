#include "Swallowed.h"

#include "Error.h"

#include <QLoggingCategory>
#include <exception>

namespace win {

QString currentErrorText()
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return QStringLiteral("no error");
    try {
        std::rethrow_exception(current);
    } catch (const Error& e) {
        return QStringLiteral("%1: %2").arg(e.number()).arg(e.description());
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void logSwallowed(const QLoggingCategory& category, const char* where, const char* why) noexcept
{
    try {
        qCWarning(category, "%s: %s (%s)", where, why, qPrintable(currentErrorText()));
    } catch (...) {
        // Logging itself failed (out of memory): there is nowhere left to report it.
    }
}

} // namespace win
