/*
 * Exercises the object layer across two processes, with one peer program as the other side. SetUp
 * registers the peer as local server of kPeerClass and creates its application object before every
 * test, and TearDown asks it to quit. The tests check calls by name, values sent to Echo and back,
 * error numbers, proxies for returned objects and when they are released, calls back into the
 * waiting caller, and what happens when either process ends. Tests that end the peer themselves
 * reset m_peer, so TearDown skips its Quit.
 */
#include "Sample.h"
#include "TestEnv.h"
#include "com/Creation.h"
#include "com/Running.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using com::Object;

namespace {

// The peer also gets this name as --class, so the running object it registers is found by the same
// name in getObject.
const QString kPeerClass = QStringLiteral("Peer.Application");

// Runs body and returns the number of the win::Error it throws, or 0 when it returns normally;
// other exception types pass through. Tests use it to compare error numbers in one expression, and
// TearDown uses it to ignore a failed Quit.
qint32 errorOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const win::Error& e) {
        return e.number();
    }
    return 0;
}

} // namespace

// The peer program is registered as the local server of its class; createObject starts it and waits for it.
class CrossProcessTest : public testsupport::IsolatedTest
{
protected:
    void SetUp() override
    {
        // Every call to the peer goes over the session bus, so without it the test stops here.
        ASSERT_TRUE(testsupport::sessionBusReachable());
        // With --parent set to this process id, the peer's timer sees when this process is gone
        // and quits on its own.
        com::registerLocalServer(kPeerClass, QStringLiteral(COM_PEER),
                                 {QStringLiteral("--class"), kPeerClass, QStringLiteral("--parent"),
                                  QString::number(QCoreApplication::applicationPid())});
        m_peer = com::createObject(kPeerClass);
    }
    void TearDown() override
    {
        // m_peer is null when a test has already dropped the peer; otherwise Quit is sent, and an
        // error from a peer that has already ended is swallowed.
        if (m_peer)
            errorOf([this] { m_peer.call(QStringLiteral("Quit")); });
    }
    Object m_peer;
};

TEST_F(CrossProcessTest, AttachByClassAndCallByName)
{
    // createObject must have returned a proxy to the other process, or the rest of the test would
    // not cross processes at all.
    ASSERT_TRUE(m_peer.isRemote());
    const Object attached = com::getObject(kPeerClass);
    // Attaching by class finds the same running object that creation returned, so the two handles
    // compare equal.
    EXPECT_EQ(attached, m_peer);
    EXPECT_EQ(attached.call(QStringLiteral("Add"), {2, 3}), QVariant(5));
    attached.put(QStringLiteral("Name"), QStringLiteral("over the bus"));
    EXPECT_EQ(attached.get(QStringLiteral("Name")), QVariant(QStringLiteral("over the bus")));
    EXPECT_EQ(attached.items(), QVariantList({10, 20, 30}));

    // Each value goes to Echo and back, and the loop checks both equality and meta type. An int
    // coming back as a 64-bit integer, or an empty string coming back as a null variant, would
    // fail. The set covers a value above 32 bits, non-ASCII text, bytes with an embedded zero,
    // null variants, and nested lists and maps.
    const QVariant values[] = {
        QVariant(42),
        QVariant(qint64(1) << 40),
        QVariant(2.5),
        QVariant(true),
        QVariant(QString::fromUtf8("K\xC3\xB6ln \xE2\x82\xAC")),
        QVariant(QString()),
        QVariant(QByteArray("a\0b", 3)),
        QVariant(QStringList{QStringLiteral("x"), QStringLiteral("y")}),
        QVariant(),
        QVariant(QVariantList{1, QStringLiteral("two"), QVariant(), QVariantList{3}}),
        QVariant(QVariantMap{{QStringLiteral("k"), 1}, {QStringLiteral("n"), QVariant()}}),
    };
    for (const QVariant& v : values) {
        const QVariant back = attached.call(QStringLiteral("Echo"), {v});
        EXPECT_EQ(back, v) << v.typeName();
        EXPECT_EQ(back.metaType(), v.metaType()) << v.typeName();
    }
    // A null object, wrapped as a variant, comes back as a null object.
    EXPECT_TRUE(com::toObject(attached.call(QStringLiteral("Echo"), {com::toVariant(Object())})).isNull());

    // Veto in the peer assigns its bool& parameter. Passing the list as an lvalue lets that
    // assignment land in veto[0], turning false into true.
    QVariantList veto{false};
    attached.call(QStringLiteral("Veto"), veto);
    EXPECT_EQ(veto[0], QVariant(true)) << "by-reference arguments come back";

    // Fail throws win::Error with the given number, and 1234 crosses unchanged. The next three
    // calls show the layer's own errors: an unknown member, Add with one of its two arguments, and
    // a QDate value that Echo cannot carry.
    EXPECT_EQ(errorOf([&] { attached.call(QStringLiteral("Fail"), {1234}); }), 1234);
    EXPECT_EQ(errorOf([&] { attached.call(QStringLiteral("Missing")); }), com::kErrMemberNotFound);
    EXPECT_EQ(errorOf([&] { attached.call(QStringLiteral("Add"), {1}); }), com::kErrArgumentCount);
    EXPECT_EQ(errorOf([&] { attached.call(QStringLiteral("Echo"), {QVariant(QDate(2026, 1, 1))}); }),
              com::kErrTypeMismatch);
    // A negative number and the description text must also survive the trip back.
    try {
        attached.call(QStringLiteral("Fail"), {-5});
    } catch (const win::Error& e) {
        EXPECT_EQ(e.number(), -5);
        EXPECT_EQ(e.description(), QStringLiteral("failed on purpose"));
    }
}

TEST_F(CrossProcessTest, ReturnedObjectsAreProxiesReleasedWhenDropped)
{
    // NewChild creates a PeerChild in the peer, which arrives here as a proxy.
    Object child = m_peer.callObject(QStringLiteral("NewChild"));
    ASSERT_TRUE(child.isRemote());
    EXPECT_EQ(child.call(QStringLiteral("Twice"), {21}), QVariant(42));
    // IsOwn is true only when local() is non-null, so the proxy must turn back into the peer's own
    // object on arrival.
    EXPECT_TRUE(m_peer.call(QStringLiteral("IsOwn"), {com::toVariant(child)}).toBool()) << "handed back unwrapped";

    // Shared creates its child once and keeps it in m_shared, so both calls name one object.
    // Together with child, that makes two live PeerChild objects.
    const Object shared1 = m_peer.callObject(QStringLiteral("Shared"));
    const Object shared2 = m_peer.callObject(QStringLiteral("Shared"));
    EXPECT_EQ(shared1, shared2);
    EXPECT_NE(shared1, child);
    EXPECT_EQ(m_peer.call(QStringLiteral("LiveChildren")), QVariant(2));

    // Dropping the only handle to child releases it in the peer, and the count falls from 2 to 1.
    child = Object();
    EXPECT_EQ(m_peer.call(QStringLiteral("LiveChildren")), QVariant(1));
    // DropShared clears the peer's own reference, but shared1 and shared2 still hold the object,
    // so the count stays 1 and the object still answers.
    m_peer.call(QStringLiteral("DropShared"));
    EXPECT_EQ(m_peer.call(QStringLiteral("LiveChildren")), QVariant(1)) << "still held by this process";
    EXPECT_EQ(shared2.call(QStringLiteral("Twice"), {2}), QVariant(4));
}

TEST_F(CrossProcessTest, CalleeCallsBackWhileTheCallerWaits)
{
    // After reset the Sample lives only through mine and whatever the peer holds; watch reports
    // when the last holder is gone.
    auto local = std::make_shared<Sample>();
    std::weak_ptr<Sample> watch = local;
    Object mine(local);
    local.reset();

    // The peer calls our object, which calls the peer again while the peer waits for it.
    const QVariant result =
        m_peer.call(QStringLiteral("CallBack"),
                    {com::toVariant(mine), QStringLiteral("CallBack"),
                     QVariantList{com::toVariant(m_peer), QStringLiteral("Add"), QVariantList{20, 22}}});
    // The peer's CallBack calls mine.CallBack, which calls the peer's Add(20, 22) while the peer
    // is still inside the first call, giving 42.
    EXPECT_EQ(result, QVariant(42));
    // Notes returns m_name, so the peer calling Notes on this object reads back the name just set.
    mine.put(QStringLiteral("Name"), QStringLiteral("mine"));
    EXPECT_EQ(m_peer.call(QStringLiteral("CallBack"), {com::toVariant(mine), QStringLiteral("Notes"), QVariantList{}}),
              QVariant(QStringLiteral("mine")));

    // Events of the caller run while it waits.
    bool timerRan = false;
    // A zero-delay timer fires only from the event loop. Busy keeps the peer asleep for 300 ms, so
    // timerRan being true afterwards shows that this process ran its events while waiting for the
    // reply.
    QTimer::singleShot(0, [&timerRan] { timerRan = true; });
    m_peer.call(QStringLiteral("Busy"), {300});
    EXPECT_TRUE(timerRan);

    // Once the peer has let go, only this process holds the object.
    mine = Object();
    // One more round trip and an event pass run before watch is checked; the test expects the
    // Sample to be gone only after both.
    m_peer.call(QStringLiteral("Add"), {1, 1});
    QCoreApplication::processEvents();
    EXPECT_TRUE(watch.expired());
}

TEST_F(CrossProcessTest, OwnerEndsDuringACall)
{
    const Object child = m_peer.callObject(QStringLiteral("NewChild"));
    // Crash ends the peer with _exit(3) inside the call, so no reply comes and the caller gets
    // server-unavailable.
    EXPECT_EQ(errorOf([this] { m_peer.call(QStringLiteral("Crash")); }), com::kErrServerUnavailable);
    // The proxy for an object of the ended process fails the same way.
    EXPECT_EQ(errorOf([&] { child.call(QStringLiteral("Twice"), {1}); }), com::kErrServerUnavailable);
    EXPECT_EQ(errorOf([] { com::getObject(kPeerClass); }), com::kErrCannotCreateObject);
    // A null m_peer makes TearDown skip Quit.
    m_peer = Object();
}

TEST_F(CrossProcessTest, ObjectsHeldByAProcessThatEndsAreLetGo)
{
    auto local = std::make_shared<Sample>();
    std::weak_ptr<Sample> watch = local;
    // Keep stores the object in the peer's m_kept, so after local.reset() only the peer's
    // reference keeps the Sample alive.
    m_peer.call(QStringLiteral("Keep"), {com::toVariant(Object(local))});
    local.reset();
    ASSERT_FALSE(watch.expired()) << "held by the peer";
    // The peer ends without releasing its reference, and this process must notice that within 10
    // seconds and drop the reference itself.
    errorOf([this] { m_peer.call(QStringLiteral("Crash")); });
    m_peer = Object();
    EXPECT_TRUE(QTest::qWaitFor([&watch] { return watch.expired(); }, 10000));
}

TEST_F(CrossProcessTest, ProgramThatEndsWithoutItsObject)
{
    // With --exit-at-once the peer returns 2 before registering any object. A path to no program
    // fails with the same error.
    com::registerLocalServer(QStringLiteral("Peer.Broken"), QStringLiteral(COM_PEER),
                             {QStringLiteral("--exit-at-once")});
    EXPECT_EQ(errorOf([] { com::createObject(QStringLiteral("Peer.Broken")); }), com::kErrCannotCreateObject);
    com::registerLocalServer(QStringLiteral("Peer.Missing"), work() + QStringLiteral("no-such-program"));
    EXPECT_EQ(errorOf([] { com::createObject(QStringLiteral("Peer.Missing")); }), com::kErrCannotCreateObject);
}

TEST_F(CrossProcessTest, CreateCallReleaseLoopLeavesNothingBehind)
{
    // Records this process's Sample count so that the 50 Samples made in the loop can be shown to
    // be freed.
    const int localBefore = Sample::alive;
    for (int i = 0; i < 50; ++i) {
        // Each round makes a peer child and a local Sample, and both handles go out of scope at
        // the end of the iteration. The peer calls mine.Add(i, 1) back in this process, so round 4
        // expects 5.
        const Object child = m_peer.callObject(QStringLiteral("NewChild"));
        EXPECT_EQ(child.call(QStringLiteral("Twice"), {i}), QVariant(2 * i));
        const Object mine = Object::create<Sample>();
        EXPECT_EQ(
            m_peer.call(QStringLiteral("CallBack"), {com::toVariant(mine), QStringLiteral("Add"), QVariantList{i, 1}}),
            QVariant(i + 1));
    }
    // Every PeerChild must be gone in the peer, and after an event pass every local Sample too.
    EXPECT_EQ(m_peer.call(QStringLiteral("LiveChildren")), QVariant(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(Sample::alive, localBefore);
}
