/*
 * Checks how a caught exception is turned into text, and how win::guard runs an action.
 * currentErrorText gives the form written to the log, and currentErrorDescription the form shown
 * to a person, falling back to its argument for unknown exception types. guard catches whatever
 * the action throws, logs where, why and the error text to the given category, and returns false
 * or the given fallback; a successful action logs nothing. Around each guard call, a message
 * handler collects only this test's category into g_logged for comparison.
 */
#include "win/Error.h"
#include "win/ShownName.h"
#include "win/Swallowed.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

Q_LOGGING_CATEGORY(lcGuardTest, "dossara.test.guard")

QStringList g_logged;

// While this handler is installed it takes the place of the default one, so messages of other
// categories are dropped rather than printed.
void collect(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (QByteArray(context.category) == "dossara.test.guard")
        g_logged << text;
}

// Both texts can only be read inside the catch block. An action that throws nothing gives a pair
// of empty strings.
template <class Throw> std::pair<QString, QString> describe(Throw&& raise)
{
    try {
        raise();
    } catch (...) {
        return {win::currentErrorText(), win::currentErrorDescription(QStringLiteral("nothing said"))};
    }
    return {};
}

} // namespace

TEST(CurrentError, EveryKindOfExceptionIsDescribedForTheLogAndForAPerson)
{
    // A win::Error gives its number and text for the log, and only the text for a person.
    const auto error = describe([] { throw win::Error(75, QStringLiteral("Path/File access error")); });
    EXPECT_EQ(error.first, "75: Path/File access error");
    EXPECT_EQ(error.second, "Path/File access error");
    const auto standard = describe([] { throw std::runtime_error("disk full"); });
    EXPECT_EQ(standard.first, "disk full");
    EXPECT_EQ(standard.second, "disk full");
    // An int is no known kind, so the log gets unknown error and the person gets the fallback text
    // passed in.
    const auto other = describe([] { throw 42; });
    EXPECT_EQ(other.first, "unknown error");
    EXPECT_EQ(other.second, "nothing said");
    EXPECT_EQ(win::currentErrorText(), "no error"); // outside a catch block
}

TEST(Guard, AFailedActionIsLoggedWithWhereWhyAndWhatAndGoesNoFurther)
{
    g_logged.clear();
    // The handler is restored before any expectation runs, so gtest's own output is not affected.
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    // The void overload returns false after an exception and true otherwise. The valued overload
    // returns the fallback, here 0, or the action's own result, here 7.
    const bool failed = win::guard(lcGuardTest(), "onClick", "only the click ends",
                                   [] { throw win::Error(5, QStringLiteral("Invalid procedure call")); });
    const int fallback = win::guard(lcGuardTest(), "getSize", "the size reads as 0", 0,
                                    []() -> int { throw std::runtime_error("gone"); });
    const bool ran = win::guard(lcGuardTest(), "onTimer", "never logged", [] {});
    const int answer = win::guard(lcGuardTest(), "getCount", "never logged", 0, [] { return 7; });
    qInstallMessageHandler(previous);

    EXPECT_FALSE(failed);
    EXPECT_EQ(fallback, 0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(answer, 7);
    EXPECT_EQ(g_logged, QStringList({"onClick: only the click ends (5: Invalid procedure call)",
                                     "getSize: the size reads as 0 (gone)"}));
}

// A name can neither split a log line nor change how a message reads; a plain name is shown as it is.
TEST(Guard, ControlCharactersInNamesAreLoggedAndDescribedEscaped)
{
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    const QString name = QStringLiteral("/lib/new\nline\x1b[31m.doc") + QChar(0x202e);
    win::guard(lcGuardTest(), "onOpen", "only the open ends",
               [&] { throw win::pathFileAccessError(name, QStringLiteral("it is not a regular file")); });
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_logged, QStringList{"onOpen: only the open ends (75: Path/File access error: "
                                    "/lib/new\\x0aline\\x1b[31m.doc\\u202e: it is not a regular file)"});
    // Non-ASCII letters and CJK characters are not control characters and pass through shownName
    // unchanged.
    EXPECT_EQ(win::shownName(QString::fromUtf8("\\Docs\\Łódź 文档.doc")), QString::fromUtf8("\\Docs\\Łódź 文档.doc"));
}
