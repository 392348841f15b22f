/*
 * Exercises com::Object's late-bound access to a Sample object: calls and property reads and
 * writes by name, arguments written back by reference, the Windows error number each failure
 * raises, how long objects live while held, and lookup of objects registered as running under a
 * class name. Each test builds its own Sample objects through Object::create; the last test also
 * uses the IsolatedTest fixture. Failures are checked by EXPECT_WIN_ERROR against the com::kErr
 * constants or the callee's own number.
 */
#include "ExpectWinError.h"
#include "Sample.h"
#include "TestEnv.h"
#include "com/Running.h"

#include <gtest/gtest.h>

using com::Object;

namespace {

} // namespace

TEST(CallByName, MethodsAndPropertiesByName)
{
    const Object o = Object::create<Sample>();
    // Each case is one call by name and the value it must return; the member name is printed when
    // a case fails.
    struct Case
    {
        const char* member;
        QVariantList args;
        QVariant expected;
    };
    const Case cases[] = {
        {"Add", {2, 3}, 5},
        {"add", {2, 3}, 5},                     // names are not case-sensitive
        {"Add", {QStringLiteral("40"), 2}, 42}, // values convert to the parameter types
        {"Join", {QStringLiteral("a")}, "a-"},  // a default argument may be left out
        {"Join", {QStringLiteral("a"), QStringLiteral("+")}, "a+"},
        {"Count", {}, 3}, // a property answers a call without arguments
        {"Echo", {QVariant()}, QVariant()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(o.call(QString::fromLatin1(c.member), c.args), c.expected) << c.member;
    // Item counts from 1 here: Item(2) reads 20, the second of the values 10, 20, 30.
    EXPECT_EQ(o.get(QStringLiteral("Item"), {2}), QVariant(20)); // a method answers a property read
    // Written under a lower-case name and read back under another case, so property names are
    // matched regardless of case too.
    o.put(QStringLiteral("name"), QStringLiteral("Budget"));
    EXPECT_EQ(o.get(QStringLiteral("Name")), QVariant(QStringLiteral("Budget")));
    EXPECT_EQ(o.items(), QVariantList({10, 20, 30}));
}

TEST(CallByName, ByReferenceArgumentsAreWrittenBack)
{
    const Object o = Object::create<Sample>();
    // The list is passed so the call can write into it: BeforeSave's second parameter is by
    // reference and comes back true, its first is by value and keeps its true.
    QVariantList args{true, false};
    o.call(QStringLiteral("BeforeSave"), args);
    EXPECT_EQ(args[1], QVariant(true));
    EXPECT_EQ(args[0], QVariant(true)); // by value: left alone

    QVariantList pair{1, QStringLiteral("two")};
    o.call(QStringLiteral("Swap"), pair);
    EXPECT_EQ(pair, QVariantList({QStringLiteral("two"), 1}));
}

TEST(CallByName, ErrorsCarryNumbers)
{
    const Object o = Object::create<Sample>();
    struct Case
    {
        const char* what;
        std::function<void()> body;
        qint32 number;
    };
    // A read-only property refused on put reports kErrArgumentCount, not a separate number; a Fail
    // call passes its own 1234 through unchanged.
    const Case cases[] = {
        {"missing member", [&] { o.call(QStringLiteral("Missing")); }, com::kErrMemberNotFound},
        {"members of QObject itself", [&] { o.call(QStringLiteral("deleteLater")); }, com::kErrMemberNotFound},
        {"too few arguments", [&] { o.call(QStringLiteral("Add"), {1}); }, com::kErrArgumentCount},
        {"too many arguments", [&] { o.call(QStringLiteral("Count"), {1}); }, com::kErrArgumentCount},
        {"unconvertible argument",
         [&] {
             o.call(QStringLiteral("Add"), {QStringLiteral("x"), 1});
         },
         com::kErrTypeMismatch},
        {"callee's own error", [&] { o.call(QStringLiteral("Fail"), {1234}); }, 1234},
        {"other exception", [&] { o.call(QStringLiteral("Throw")); }, com::kErrCallFailed},
        {"read-only property", [&] { o.put(QStringLiteral("Count"), 4); }, com::kErrArgumentCount},
        {"missing property", [&] { o.put(QStringLiteral("Missing"), 4); }, com::kErrMemberNotFound},
        {"call on Nothing",
         [&] {
             Object().call(QStringLiteral("Add"), {1, 2});
         },
         com::kErrObjectNotSet},
        {"object expected", [&] { com::toObject(QVariant(1)); }, com::kErrTypeMismatch},
    };
    for (const Case& c : cases)
        EXPECT_WIN_ERROR(c.body(), c.number) << c.what;
}

TEST(CallByName, ObjectsLiveWhileHeld)
{
    // Counted relative to the objects already alive, so Samples left by other tests do not matter.
    const int before = Sample::alive;
    {
        Object a = Object::create<Sample>();
        Object child = a.callObject(QStringLiteral("Child"));
        EXPECT_EQ(Sample::alive, before + 2);
        Object copy = a;
        // Clearing the original leaves the copy holding the object, so the count stays at two.
        a = Object();
        EXPECT_EQ(Sample::alive, before + 2) << "a copy keeps the object";
        EXPECT_TRUE(copy.call(QStringLiteral("IsSame"), {com::toVariant(child), com::toVariant(child)}).toBool());
        EXPECT_FALSE(copy.call(QStringLiteral("IsSame"), {com::toVariant(child), com::toVariant(copy)}).toBool());
        EXPECT_NE(child.as<Sample>(), nullptr);
    }
    EXPECT_EQ(Sample::alive, before);

    // An object owned elsewhere is reached as long as it exists, then fails cleanly.
    auto owner = std::make_unique<Sample>();
    // The Object made by create is a temporary released at the end of this statement; its Part is
    // then unreachable and calls on it fail as disconnected.
    const Object part = Object::create<Sample>().callObject(QStringLiteral("Part"));
    EXPECT_WIN_ERROR(part.call(QStringLiteral("Add"), {1, 2}), com::kErrObjectDisconnected);
    // unowned wraps the Sample without taking it over: calls reach it while owner lives, and fail
    // as disconnected once owner.reset() destroys it.
    const Object unowned = Object::unowned(owner.get());
    EXPECT_EQ(unowned.call(QStringLiteral("Add"), {1, 2}), QVariant(3));
    owner.reset();
    EXPECT_WIN_ERROR(unowned.call(QStringLiteral("Add"), {1, 2}), com::kErrObjectDisconnected);
}

class RunningObjectsTest : public testsupport::IsolatedTest
{
};

TEST_F(RunningObjectsTest, OldestRegistrationOfAClassAnswersInProcess)
{
    const Object word1 = Object::create<Sample>();
    const Object word2 = Object::create<Sample>();
    // Before anything is registered under the name, the lookup fails with kErrCannotCreateObject.
    EXPECT_WIN_ERROR(com::getObject(QStringLiteral("Word.Application")), com::kErrCannotCreateObject);
    com::RunningObject first(QStringLiteral("Word.Application"), word1);
    com::RunningObject second(QStringLiteral("Word.Application"), word2);
    com::RunningObject other(QStringLiteral("Excel.Application"), Object::create<Sample>());
    // The name matches regardless of case, and of two registrations the first answers until it is
    // revoked; the object is found in this process, not remote.
    EXPECT_EQ(com::getObject(QStringLiteral("word.application")), word1);
    EXPECT_FALSE(com::getObject(QStringLiteral("Word.Application")).isRemote());
    first.revoke();
    EXPECT_EQ(com::getObject(QStringLiteral("Word.Application")), word2);
    // Moving the registration keeps word2 registered; revoking through the moved-to object removes
    // it.
    com::RunningObject moved = std::move(second);
    EXPECT_EQ(com::getObject(QStringLiteral("Word.Application")), word2);
    moved.revoke();
    EXPECT_WIN_ERROR(com::getObject(QStringLiteral("Word.Application")), com::kErrCannotCreateObject);
    EXPECT_NE(com::getObject(QStringLiteral("Excel.Application")), word2);
}
