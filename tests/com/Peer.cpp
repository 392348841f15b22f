// The other process of the cross-process tests: registers a running object of the class named on its command
// line and serves calls until told to quit, or until its parent (the test) is gone.
#include "Sample.h"
#include "com/Running.h"
#include "win/MainGuard.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <signal.h>
#include <unistd.h>

namespace {

// Counts live instances in alive, which LiveChildren reports to the test.
class PeerChild : public QObject
{
    Q_OBJECT
public:
    static inline int alive = 0;
    PeerChild() { ++alive; }
    ~PeerChild() override { --alive; }
    Q_INVOKABLE int Twice(int value) { return value * 2; }
};

class PeerApplication : public Sample
{
    Q_OBJECT
public:
    Q_INVOKABLE com::Object NewChild() { return com::Object::create<PeerChild>(); }
    // Creates the child only on the first call and keeps it in m_shared, so every call returns the
    // same object until DropShared.
    Q_INVOKABLE com::Object Shared()
    {
        if (!m_shared)
            m_shared = NewChild();
        return m_shared;
    }
    Q_INVOKABLE void DropShared() { m_shared = {}; }
    Q_INVOKABLE int LiveChildren() { return PeerChild::alive; }
    Q_INVOKABLE void Keep(const com::Object& object) { m_kept = object; }
    // A non-null local() means the argument resolved to an object of this process rather than a
    // proxy.
    Q_INVOKABLE bool IsOwn(const com::Object& object) { return object.local() != nullptr; }
    Q_INVOKABLE void Veto(bool& Cancel) { Cancel = true; }
    Q_INVOKABLE void Busy(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }
    // Ends at once with code 3, without unwinding or sending a reply.
    Q_INVOKABLE void Crash() { ::_exit(3); }
    // Posting the quit lets this call send its reply before the event loop stops.
    Q_INVOKABLE void Quit() { QTimer::singleShot(0, qApp, &QCoreApplication::quit); }

private:
    com::Object m_shared;
    com::Object m_kept;
};

} // namespace

static int runMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Returns 2 before registering anything, so a creator waiting for the object gets none.
    if (args.contains(QStringLiteral("--exit-at-once")))
        return 2;
    const QString className = args.value(args.indexOf(QStringLiteral("--class")) + 1);
    // Without --parent, indexOf gives -1, and value(0) is the program path, which converts to 0
    // and turns the parent check off.
    const qint64 parent = args.value(args.indexOf(QStringLiteral("--parent")) + 1).toLongLong();
    QTimer watch;
    // Every 200 ms, signal 0 tests whether the parent process still exists; once it does not, the
    // peer quits on its own.
    QObject::connect(&watch, &QTimer::timeout, [parent] {
        if (parent > 0 && ::kill(static_cast<pid_t>(parent), 0) != 0)
            QCoreApplication::quit();
    });
    watch.start(200);
    // The registration lives in this scope, so it lasts as long as the event loop serves calls.
    com::RunningObject running(className, com::Object::create<PeerApplication>());
    return app.exec();
}

int main(int argc, char** argv)
{
    return win::guardedMain("peer", [&] { return runMain(argc, argv); });
}

#include "Peer.moc"
