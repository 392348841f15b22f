#include "Swallowed.h"

#include "Error.h"
#include "ShownName.h"

#include <QLoggingCategory>
#include <exception>

namespace win {
namespace {

// The one reading of the exception being handled.
struct Caught
{
    enum Kind
    {
        None,
        Numbered,
        Described,
        Unknown
    } kind = None;
    qint32 number = 0;
    QString description;
};

Caught caught() noexcept
{
    try {
        const std::exception_ptr current = std::current_exception();
        if (!current)
            return {Caught::None, 0, {}};
        try {
            std::rethrow_exception(current);
        } catch (const Error& e) {
            return {Caught::Numbered, e.number(), e.description()};
        } catch (const std::exception& e) {
            return {Caught::Described, 0, QString::fromLocal8Bit(e.what())};
        } catch (...) {
            return {Caught::Unknown, 0, {}};
        }
    } catch (...) {
        // Copying the text failed (out of memory): nothing more can be said.
        return {Caught::Unknown, 0, {}};
    }
}

} // namespace

QString currentErrorText() noexcept
{
    try {
        const Caught c = caught();
        switch (c.kind) {
        case Caught::None:
            return QStringLiteral("no error");
        case Caught::Numbered:
            return QStringLiteral("%1: %2").arg(c.number).arg(c.description);
        case Caught::Described:
            return c.description;
        case Caught::Unknown:
            break;
        }
        return QStringLiteral("unknown error");
    } catch (...) {
        return {}; // out of memory: an empty text is all that is left
    }
}

QString currentErrorDescription(const QString& otherwise) noexcept
{
    try {
        Caught c = caught();
        return c.kind == Caught::Numbered || c.kind == Caught::Described ? std::move(c.description) : otherwise;
    } catch (...) {
        return {}; // out of memory: an empty text is all that is left
    }
}

void logSwallowed(const QLoggingCategory& category, const char* where, const char* why) noexcept
{
    try {
        // One line: the error's text names files and keys as they are.
        qCWarning(category, "%s: %s (%s)", where, why, qPrintable(shownName(currentErrorText())));
    } catch (...) {
        // Logging itself failed (out of memory): there is nowhere left to report it.
    }
}

} // namespace win
