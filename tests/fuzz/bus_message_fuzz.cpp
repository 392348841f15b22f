// The reader of what other processes send over the session bus: fuzzed values are sent through a real D-Bus
// connection (a peer-to-peer one inside this process) and read as the bus side of the COM layer reads every
// incoming call. A peer may send anything: the reader must end in a value or an error, and every reference it
// lets through must name a process that the bus library itself takes (checked against its own validator).
#include "com/Wire.h"
#include "win/Error.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServer>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

extern "C" unsigned int dbus_validate_bus_name(const char* name, void* error);

using com::detail::WireEmpty;
using com::detail::WireRef;

namespace {

// A structure that no reader expects.
struct OddPair
{
    QString first;
    QString second;
};

} // namespace

Q_DECLARE_METATYPE(OddPair)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const OddPair& pair)
{
    argument.beginStructure();
    argument << pair.first << pair.second;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, OddPair& pair)
{
    argument.beginStructure();
    argument >> pair.first >> pair.second;
    argument.endStructure();
    return argument;
}

bool busTakes(const QString& name)
{
    return dbus_validate_bus_name(name.toUtf8().constData(), nullptr) != 0;
}

QVariant checkRef(const WireRef& ref)
{
    if (!ref.service.isEmpty() && !busTakes(ref.service)) {
        std::fprintf(stderr, "a reference to \"%s\" passed the reader\n", qPrintable(ref.service));
        std::abort();
    }
    return QVariant(ref.service);
}

// Reads every argument of each call as the bus side does, and answers.
class Reader : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QString outcome;
        try {
            for (const QVariant& argument : message.arguments())
                com::detail::readWire(argument, checkRef);
        } catch (const win::Error& e) {
            outcome = e.description();
        }
        connection.send(message.createReply(outcome));
        return true;
    }
};

// The fuzzer's bytes, taken one value at a time.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    QString text()
    {
        const size_t length = qMin<size_t>(byte(), m_size - m_at);
        const auto* start = reinterpret_cast<const char*>(m_data + m_at);
        m_at += length;
        return QString::fromUtf8(start, qsizetype(length));
    }
    QDBusObjectPath path()
    {
        QString out;
        for (int parts = byte() % 4; parts > 0; --parts) {
            out += QLatin1Char('/');
            for (int n = 1 + byte() % 6; n > 0; --n)
                out += QLatin1Char("aZ9_"[byte() % 4]);
        }
        return QDBusObjectPath(out.isEmpty() ? QStringLiteral("/") : out);
    }
    bool done() const { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

QVariant value(Input& in, int depth)
{
    const int kind = in.byte() % (depth < 6 ? 12 : 8);
    switch (kind) {
    case 0:
        return qint32(in.byte() << 8 | in.byte());
    case 1:
        return in.text();
    case 2:
        return in.text().toUtf8();
    case 3:
        return QStringList{in.text(), in.text()};
    case 4:
        return QVariant::fromValue(WireRef{in.text(), in.path()});
    case 5:
        return QVariant::fromValue(WireEmpty{});
    case 6:
        return QVariant::fromValue(OddPair{in.text(), in.text()});
    case 7:
        return double(in.byte()) / 7;
    case 8: {
        QVariantList list;
        for (int n = in.byte() % 5; n > 0 && !in.done(); --n)
            list << value(in, depth + 1);
        return list;
    }
    case 9: {
        QVariantMap map;
        for (int n = in.byte() % 5; n > 0 && !in.done(); --n)
            map.insert(in.text(), value(in, depth + 1));
        return map;
    }
    case 10:
        return QVariant::fromValue(QDBusVariant(value(in, depth + 1)));
    default:
        return QVariant::fromValue(QVariantList{QVariant::fromValue(WireRef{in.text(), in.path()})});
    }
}

struct Harness
{
    Harness()
    {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        qDBusRegisterMetaType<WireRef>();
        qDBusRegisterMetaType<WireEmpty>();
        qDBusRegisterMetaType<OddPair>();
        server = std::make_unique<QDBusServer>(QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("bus")));
        QObject::connect(server.get(), &QDBusServer::newConnection, [this](const QDBusConnection& connection) {
            QDBusConnection(connection).registerVirtualObject(QStringLiteral("/"), &reader, QDBusConnection::SubPath);
            accepted = true;
        });
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToPeer(server->address(), "fuzz"));
        while (!accepted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    int argc = 1;
    char name[5] = "fuzz";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
    Reader reader;
    std::unique_ptr<QDBusServer> server;
    std::unique_ptr<QDBusConnection> client;
    bool accepted = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness harness;
    Input in(data, size);

    // Every name the check lets through is one the bus library takes (which is laxer about unique names).
    const QString name = in.text();
    if (com::detail::isValidBusName(name) && !busTakes(name)) {
        std::fprintf(stderr, "the name check let \"%s\" through\n", qPrintable(name));
        std::abort();
    }

    QDBusMessage call = QDBusMessage::createMethodCall(
        QString(), QStringLiteral("/com/o1"), QStringLiteral("org.dossara.Com.Object"), QStringLiteral("Call"));
    QVariantList arguments;
    for (int n = 1 + in.byte() % 3; n > 0; --n)
        arguments << value(in, 0);
    call.setArguments(arguments);
    QDBusPendingCall pending = harness.client->asyncCall(call, 10000);
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    if (!pending.isFinished())
        loop.exec();
    return 0;
}
