#pragma once

#include <QtGlobal>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

// The body of EXPECT_WIN_ERROR: passes when `body` throws a win::Error numbered `number`, and says what it did
// instead otherwise (nothing, another number with its description, another exception).
::testing::AssertionResult throwsWinError(const char* statementText, const char* numberText,
                                          const std::function<void()>& body, qint32 number);

} // namespace testsupport

// Expects the statement to throw a win::Error with that number.
#define EXPECT_WIN_ERROR(statement, number)                                                                    \
    EXPECT_PRED_FORMAT2(::testsupport::throwsWinError, [&] { statement; }, number)
