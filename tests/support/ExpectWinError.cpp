/*
 * Runs a statement and turns what it did into a googletest assertion result for EXPECT_WIN_ERROR.
 * Only a win::Error carrying the expected number succeeds. A different number, another
 * std::exception, any other thrown value, or no exception at all each give a failure message that
 * quotes the statement's text and the text of the expected number.
 */
#include "ExpectWinError.h"

#include "win/Error.h"

#include <exception>

namespace testsupport {

::testing::AssertionResult throwsWinError(const char* statementText, const char* numberText,
                                          const std::function<void()>& body, qint32 number)
{
    try {
        body();
    } catch (const win::Error& e) {
        if (e.number() == number)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << statementText << " threw error " << e.number() << " ("
                                             << e.description().toStdString() << "), not " << numberText << " ("
                                             << number << ")";
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << statementText << " threw " << e.what() << ", not error "
                                             << numberText;
    } catch (...) {
        return ::testing::AssertionFailure() << statementText << " threw something else than error " << numberText;
    }
    // Reached only when the body returned without throwing.
    return ::testing::AssertionFailure() << statementText << " threw nothing, not error " << numberText;
}

} // namespace testsupport
