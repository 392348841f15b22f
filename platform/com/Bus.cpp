/*
 * Carries object calls between processes over the D-Bus session bus, with one Bus per process.
 * call encodes the arguments, turning objects into WireRef paths (the peer's own are handed back,
 * others are exported here). It then sends Get, Put or Call, waits in a nested event loop and
 * copies back the arguments the callee changed. Incoming calls under /com reach serve, which
 * decodes them, invokes the exported object and replies with a result or an error name. Exports
 * live while some client counts on them; Release, or the client leaving the bus, removes them, and
 * unreferenced fires when none remain.
 */
#include "Bus.h"

#include "RemoteDispatch.h"
#include "Running.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QRandomGenerator>
#include <limits>

namespace com::detail {

namespace {

// The one interface every message of this layer uses, in both directions; handleMessage ignores
// all others.
const QString kInterface = QStringLiteral("org.dossara.Com.Object");
const QString kRunningPath = QStringLiteral("/com/running");
// Exported objects live at /com/o followed by a counter that is never reused.
const QString kObjectPathPrefix = QStringLiteral("/com/o");
// Error replies whose names start with this prefix carry an error number, written by errorName.
const QString kErrorPrefix = QStringLiteral("org.dossara.Com.Error.");

// Set by instance and cleared by the destructor; existing reads it without creating a bus.
Bus* g_bus = nullptr;

// The plain values that travel as D-Bus basic types and come back as the same type.
bool crossesAsItIs(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Bool:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
        return true;
    default:
        return false;
    }
}

QString memberOf(CallKind kind)
{
    // serve maps these back: Get, Put, and any other member to Method.
    switch (kind) {
    case CallKind::Get:
        return QStringLiteral("Get");
    case CallKind::Put:
        return QStringLiteral("Put");
    case CallKind::Method:
        break;
    }
    return QStringLiteral("Call");
}

// Error numbers travel in the error name: N<number>, M<number> for negative ones.
QString errorName(qint32 number)
{
    // -5 becomes M5 and 7 becomes N7. The negation is done in qint64, so the minimum qint32 gives
    // M2147483648 without overflow.
    return kErrorPrefix + (number < 0 ? QStringLiteral("M%1").arg(-qint64(number)) : QStringLiteral("N%1").arg(number));
}

// Our own names give back their number, e.g. ...Error.M5 gives -5. Bus errors meaning the peer
// process is gone give serverEnded, and a missing object or member gives objectDisconnected.
// Anything else gives kErrCallFailed with the message, or with the name when there is no message.
Error errorFromReply(const QDBusMessage& reply, const QString& service)
{
    const QString name = reply.errorName();
    if (name.startsWith(kErrorPrefix)) {
        const QString code = name.mid(kErrorPrefix.size());
        // The first character is the sign letter; a number that does not parse gives 0.
        const qint64 value = code.mid(1).toLongLong();
        return Error(static_cast<qint32>(code.startsWith(QLatin1Char('M')) ? -value : value), reply.errorMessage());
    }
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return serverEnded(service);
    if (name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        return objectDisconnected();
    return Error(kErrCallFailed, reply.errorMessage().isEmpty() ? name : reply.errorMessage());
}

} // namespace

// Created on first use and parented to the application, so it cannot exist without one.
Bus& Bus::instance()
{
    if (!g_bus) {
        if (!QCoreApplication::instance())
            throw Error(kErrServerUnavailable, QStringLiteral("No application object: objects cannot cross processes"));
        g_bus = new Bus;
    }
    return *g_bus;
}

Bus* Bus::existing()
{
    return g_bus;
}

Bus::Bus() : m_connection(QDBusConnection::sessionBus())
{
    setParent(QCoreApplication::instance());
    qDBusRegisterMetaType<WireRef>();
    qDBusRegisterMetaType<WireEmpty>();
    // m_clientWatcher follows the processes holding our exports and drops their references when
    // they leave; m_serviceWatcher follows the processes we hold proxies into.
    m_clientWatcher.setConnection(m_connection);
    m_clientWatcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&m_clientWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &Bus::dropClient);
    m_serviceWatcher.setConnection(m_connection);
    m_serviceWatcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&m_serviceWatcher, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& service) {
        // A gone service is remembered for the life of the bus: later calls to it fail at once,
        // and it is never watched again.
        m_goneServices.insert(service);
        m_serviceWatcher.removeWatchedService(service);
        // serviceGone wakes any waitForReply blocked on that service.
        emit serviceGone(service);
    });
}

Bus::~Bus()
{
    // Cleared first, so existing() gives null during teardown.
    g_bus = nullptr;
    // Only a process that exported something has registered the /com tree.
    if (!m_processName.isEmpty())
        m_connection.unregisterObject(QStringLiteral("/com"), QDBusConnection::UnregisterTree);
    // The exported objects go with the process; their destructors must not find a half-destroyed bus.
    const auto exports = std::move(m_exports);
    Q_UNUSED(exports);
}

// Exports the /com subtree on first use and claims a process name, org.dossara.Com.P<pid>. If that
// is taken, say with pid 4321, it retries org.dossara.Com.P4321_ plus a random number until one is
// free.
QString Bus::processName()
{
    if (!m_processName.isEmpty())
        return m_processName;
    if (!m_connection.isConnected())
        throw Error(kErrServerUnavailable, QStringLiteral("No session bus: objects cannot cross processes"));
    // SubPath: every path under /com, such as /com/o3 and /com/running, reaches handleMessage.
    if (!m_connection.registerVirtualObject(QStringLiteral("/com"), this, QDBusConnection::SubPath))
        throw Error(kErrServerUnavailable, QStringLiteral("Cannot export objects on the session bus"));
    QString name = QStringLiteral("org.dossara.Com.P%1").arg(QCoreApplication::applicationPid());
    while (!m_connection.registerService(name))
        name = QStringLiteral("org.dossara.Com.P%1_%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(QRandomGenerator::global()->bounded(1 << 30));
    m_processName = name;
    return m_processName;
}

// Names are counted: acquiring twice and releasing once keeps the name. Only the first hold asks
// the bus, queuing behind any current owner without replacing it. True means the bus accepted the
// request, which under QueueService includes being queued.
bool Bus::acquireName(const QString& name)
{
    if (!m_connection.isConnected())
        return false;
    // The process is exported before it takes a name, so calls sent to that name can be served;
    // this step may throw.
    processName();
    if (m_nameHolds[name]++ > 0)
        return true;
    const auto reply = m_connection.interface()->registerService(name, QDBusConnectionInterface::QueueService,
                                                                 QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid();
}

void Bus::releaseName(const QString& name)
{
    auto it = m_nameHolds.find(name);
    // A name never acquired is ignored; only the last release gives it up.
    if (it == m_nameHolds.end() || --it.value() > 0)
        return;
    m_nameHolds.erase(it);
    if (m_connection.isConnected())
        m_connection.interface()->unregisterService(name);
}

bool Bus::hasOwner(const QString& name) const
{
    return m_connection.isConnected() && m_connection.interface()->isServiceRegistered(name).value();
}

void Bus::watchService(const QString& service)
{
    // A watch is added once per service, and never for a service already gone.
    if (!m_serviceWatcher.watchedServices().contains(service) && !m_goneServices.contains(service))
        m_serviceWatcher.addWatchedService(service);
}

QString Bus::exportObject(const Object& object, Peer& peer)
{
    // Clients are tracked by their unique connection name, looked up once per call. A well-known
    // name without an owner means the server has ended.
    if (peer.unique.isEmpty()) {
        peer.unique = m_connection.interface()->serviceOwner(peer.service).value();
        if (peer.unique.isEmpty())
            throw serverEnded(peer.service);
    }
    // An object handed out again gets the same path, so the peer sees one remote object.
    const void* identity = object.dispatch()->identity();
    QString path = m_pathByIdentity.value(identity);
    auto it = m_exports.find(path);
    // A deleted unowned object may leave its address to a new one: that one gets a path of its own.
    if (it == m_exports.end() || !(it->object.local() || it->object.isRemote())) {
        if (it != m_exports.end())
            m_exports.erase(it);
        processName();
        // Paths run /com/o0, /com/o1 and so on.
        path = kObjectPathPrefix + QString::number(m_nextPath++);
        m_pathByIdentity.insert(identity, path);
        it = m_exports.insert(path, Export{object, {}});
    }
    // References are counted per client; the first one from a client starts watching it, so its
    // leaving the bus drops them.
    if (it->clients[peer.unique]++ == 0 && !m_clientWatcher.watchedServices().contains(peer.unique))
        m_clientWatcher.addWatchedService(peer.unique);
    return path;
}

void Bus::dropClient(const QString& client)
{
    m_clientWatcher.removeWatchedService(client);
    std::vector<Object> dropped; // released after the table is consistent: a destructor may come back here
    // Removes the client from every export, and drops the exports that no one else holds.
    for (auto it = m_exports.begin(); it != m_exports.end();) {
        it->clients.remove(client);
        if (it->clients.isEmpty()) {
            dropped.push_back(it->object);
            m_pathByIdentity.remove(it->object.dispatch()->identity());
            it = m_exports.erase(it);
        } else {
            ++it;
        }
    }
    // unreferenced fires only when this drop emptied the table.
    if (!dropped.empty() && m_exports.isEmpty())
        emit unreferenced();
}

QVariant Bus::encode(const QVariant& value, Peer& peer)
{
    // An invalid QVariant crosses as WireEmpty.
    if (!value.isValid())
        return QVariant::fromValue(WireEmpty{});
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<Object>() || (type.flags() & QMetaType::PointerToQObject)) {
        const Object object = toObject(value);
        if (object.isNull())
            return QVariant::fromValue(WireRef{QString(), QDBusObjectPath(QStringLiteral("/"))});
        // A proxy into the peer itself is handed back as the peer's own service and path, so the
        // peer resolves it to its own object.
        if (auto* remote = dynamic_cast<RemoteDispatch*>(object.dispatch().get());
            remote && remote->service() == peer.service)
            return QVariant::fromValue(WireRef{remote->service(), QDBusObjectPath(remote->path())});
        // Local objects, and proxies to a third process, are exported by this process.
        const QString path = exportObject(object, peer);
        return QVariant::fromValue(WireRef{m_processName, QDBusObjectPath(path)});
    }
    // Lists and maps are encoded item by item, for the same peer.
    if (type == QMetaType::fromType<QVariantList>()) {
        QVariantList out;
        for (const QVariant& item : value.toList())
            out << encode(item, peer);
        return out;
    }
    if (type == QMetaType::fromType<QVariantMap>()) {
        QVariantMap out;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            out.insert(it.key(), encode(it.value(), peer));
        return out;
    }
    if (crossesAsItIs(type))
        return value;
    // Any other type, such as a QDateTime or a custom struct, is refused.
    throw Error(kErrTypeMismatch,
                QStringLiteral("A value of type %1 cannot cross processes").arg(QString::fromLatin1(type.name())));
}

QVariant Bus::refToObject(const WireRef& ref)
{
    if (ref.service.isEmpty())
        return QVariant::fromValue(Object());
    const QString path = ref.path.path();
    if (ref.service == m_processName) { // one of ours, handed back
        const auto it = m_exports.find(path);
        // The path was released meanwhile.
        if (it == m_exports.end())
            throw objectDisconnected();
        return QVariant::fromValue(it->object);
    }
    // Keeps one proxy per service and path while any Object still holds it. A newline cannot occur
    // in a bus name or an object path, so the keys do not collide.
    const QString key = ref.service + QLatin1Char('\n') + path;
    std::shared_ptr<RemoteDispatch> proxy = m_proxies.value(key).lock();
    if (!proxy) {
        proxy = std::make_shared<RemoteDispatch>(ref.service, path);
        m_proxies.insert(key, proxy);
        watchService(ref.service);
    }
    // Each decoded reference is added to the proxy, whether the proxy is new or cached.
    proxy->addReference();
    return QVariant::fromValue(Object(std::shared_ptr<Dispatch>(proxy)));
}

QVariant Bus::decode(const QVariant& value)
{
    return readWire(value, [this](const WireRef& ref) { return refToObject(ref); });
}

QDBusMessage Bus::waitForReply(const QDBusMessage& message, const QString& service)
{
    // No time-out: the callee may run a long operation, or call back into us while we wait.
    QDBusPendingCall pending = m_connection.asyncCall(message, std::numeric_limits<int>::max());
    // A call that has already finished needs no loop.
    if (!pending.isFinished()) {
        QEventLoop loop;
        QDBusPendingCallWatcher watcher(pending);
        connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        connect(this, &Bus::serviceGone, &loop, [&loop, &service](const QString& gone) {
            if (gone == service)
                loop.quit();
        });
        // Checked again before exec: a reply, or the service's end, that came before the
        // connections were made would otherwise leave the loop waiting forever.
        if (!pending.isFinished() && !m_goneServices.contains(service))
            loop.exec();
        // Woken by the service's end: errorFromReply turns the NoReply error built here into
        // serverEnded.
        if (!pending.isFinished())
            return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                                            QStringLiteral("The process that owns the object has ended"));
    }
    return pending.reply();
}

QVariant Bus::call(const QString& service, const QString& path, CallKind kind, const QString& name, QVariantList& args)
{
    // A service already seen leaving fails at once, without sending a message.
    if (m_goneServices.contains(service) || !m_connection.isConnected())
        throw serverEnded(service);
    // The peer's unique name is looked up only if some argument gets exported.
    Peer peer{service, {}};
    QVariantList encoded;
    for (const QVariant& arg : args)
        encoded << encode(arg, peer);
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, kInterface, memberOf(kind));
    // The bus must not start a process for a missing name; such a call fails as ServiceUnknown,
    // which errorFromReply turns into serverEnded.
    message.setAutoStartService(false);
    // The body is the member name, then the encoded arguments as one list.
    message.setArguments({name, QVariant::fromValue(encoded)});
    const QDBusMessage reply = waitForReply(message, service);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw errorFromReply(reply, service);
    const QVariantList out = reply.arguments();
    // A reply carries the result, then a map of the written arguments by index.
    if (out.size() < 2)
        throw Error(kErrCallFailed, QStringLiteral("Malformed reply from %1").arg(service));
    const QVariant result = decode(out[0]);
    const QVariantMap written = decode(out[1]).toMap();
    // By-reference arguments: {"1": v} makes args[1] become v; indexes out of range are ignored.
    for (auto it = written.begin(); it != written.end(); ++it) {
        const int index = it.key().toInt();
        if (index >= 0 && index < args.size())
            args[index] = it.value();
    }
    return result;
}

void Bus::release(const QString& service, const QString& path, quint32 count)
{
    // The cache entry goes even when no message is sent.
    m_proxies.remove(service + QLatin1Char('\n') + path);
    if (count == 0 || m_goneServices.contains(service) || !m_connection.isConnected())
        return;
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, kInterface, QStringLiteral("Release"));
    message.setAutoStartService(false);
    message << count;
    // Sent without waiting; the caller does not block on a release.
    m_connection.send(message);
}

// Asks the process owning name for its running object of className.
Object Bus::fetchRunning(const QString& name, const QString& className)
{
    if (!m_connection.isConnected())
        throw Error(kErrCannotCreateObject, QStringLiteral("No running object of class %1").arg(className));
    QDBusMessage message = QDBusMessage::createMethodCall(name, kRunningPath, kInterface, QStringLiteral("GetRunning"));
    message.setAutoStartService(false);
    message << className;
    const QDBusMessage reply = waitForReply(message, name);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        const Error error = errorFromReply(reply, name);
        // A missing process reads as having no running object of that class.
        if (error.number() == kErrServerUnavailable)
            throw Error(kErrCannotCreateObject, QStringLiteral("No running object of class %1").arg(className));
        throw error;
    }
    // The object comes back through decode, so a remote one becomes a proxy.
    return toObject(decode(reply.arguments().value(0)));
}

QString Bus::introspect(const QString&) const
{
    // No introspection data is offered.
    return {};
}

bool Bus::handleMessage(const QDBusMessage& message, const QDBusConnection&)
{
    // Other messages return false and are left to the connection.
    if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != kInterface)
        return false;
    serve(message);
    return true;
}

void Bus::serve(const QDBusMessage& message)
{
    const QString member = message.member();
    const QVariantList in = message.arguments();
    QDBusMessage reply;
    try {
        // The sender's unique name serves as both the service and the unique name, so exports made
        // while serving are counted against the caller.
        Peer peer{message.service(), message.service()};
        if (message.path() == kRunningPath && member == QLatin1String("GetRunning")) {
            // GetRunning at /com/running looks the class up with findRunning; finding none gives
            // kErrCannotCreateObject.
            const Object object = findRunning(in.value(0).toString());
            if (object.isNull())
                throw Error(kErrCannotCreateObject,
                            QStringLiteral("No running object of class %1").arg(in.value(0).toString()));
            reply = message.createReply(QVariant::fromValue(QDBusVariant(encode(QVariant::fromValue(object), peer))));
        } else {
            const auto it = m_exports.find(message.path());
            if (it == m_exports.end())
                throw objectDisconnected();
            if (member == QLatin1String("Release")) {
                const quint32 count = in.value(0).toUInt();
                auto client = it->clients.find(message.service());
                if (client != it->clients.end()) {
                    // Release lowers the caller's count, but not below zero: holding 3 and
                    // releasing 5 leaves none and removes the caller.
                    client.value() = client.value() > count ? client.value() - count : 0;
                    if (client.value() == 0)
                        it->clients.erase(client);
                }
                // The export is removed only when no client remains.
                if (it->clients.isEmpty()) {
                    const Object dropped = it->object; // released once the table no longer names it
                    m_pathByIdentity.remove(dropped.dispatch()->identity());
                    m_exports.erase(it);
                    if (m_exports.isEmpty())
                        emit unreferenced();
                }
                // Release sends its own reply here, so it returns before the general reply.
                if (message.isReplyRequired())
                    m_connection.send(message.createReply());
                return;
            }
            // A copy: the callee may release the export while it runs.
            const Object target = it->object;
            const CallKind kind = member == QLatin1String("Get")   ? CallKind::Get
                                  : member == QLatin1String("Put") ? CallKind::Put
                                                                   : CallKind::Method;
            QVariantList args = decode(in.value(1)).toList();
            // A copy used to find the arguments the callee wrote.
            const QVariantList before = args;
            const QVariant result = target.dispatch()->invoke(kind, in.value(0).toString(), args);
            QVariantMap written;
            // Only Method calls report written arguments; a change of type alone, such as int 1 to
            // qint64 1, counts as written.
            for (int i = 0; i < args.size(); ++i)
                if (kind == CallKind::Method && !(args[i] == before[i] && args[i].metaType() == before[i].metaType()))
                    written.insert(QString::number(i), encode(args[i], peer));
            reply = message.createReply({QVariant::fromValue(QDBusVariant(encode(result, peer))), written});
        }
    } catch (const Error& e) {
        // Failures become error replies whose names carry the number, e.g. N5.
        reply = message.createErrorReply(errorName(e.number()), e.description());
    } catch (const std::exception& e) {
        reply = message.createErrorReply(errorName(kErrCallFailed), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reply = message.createErrorReply(errorName(kErrCallFailed), QStringLiteral("The call failed"));
    }
    // No reply is sent when the caller asked for none.
    if (message.isReplyRequired())
        m_connection.send(reply);
}

} // namespace com::detail
