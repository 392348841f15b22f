/*
 * Claims a program's single-instance bus name without queueing, and then exports this object's
 * scriptable Activate slot at a fixed path. A later process whose claim fails calls Activate on
 * the holder, which emits activateRequested. The destructor gives back the path and the name only
 * when claim succeeded and the bus is still connected.
 */
#include "SingleInstance.h"

#include "Bus.h"
#include "Running.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace com {
namespace {

const QString kPath = QStringLiteral("/org/dossara/SingleInstance");
const QString kInterface = QStringLiteral("org.dossara.SingleInstance");
// activateRunning blocks for up to ten seconds waiting for the first instance to answer.
constexpr int kActivateTimeoutMs = 10000;

} // namespace

SingleInstance::SingleInstance(const QString& programName, QObject* parent)
    : QObject(parent), m_busName(detail::scopedBusName(QStringLiteral("org.dossara.Instance"), programName))
{
}

SingleInstance::~SingleInstance()
{
    if (!m_claimed)
        return;
    if (detail::Bus* bus = detail::Bus::existing(); bus && bus->connected()) {
        QDBusConnection connection = bus->connection();
        connection.unregisterObject(kPath);
        connection.interface()->unregisterService(m_busName);
    }
}

bool SingleInstance::claim()
{
    if (m_claimed)
        return true;
    detail::Bus& bus = detail::Bus::instance();
    // m_claimed stays false here, so the destructor unregisters nothing.
    if (!bus.connected())
        return true;
    QDBusConnection connection = bus.connection();
    const auto reply = connection.interface()->registerService(m_busName, QDBusConnectionInterface::DontQueueService,
                                                               QDBusConnectionInterface::DontAllowReplacement);
    // Any reply other than ServiceRegistered, a failed call included, counts as the name being
    // held by another process.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
        return false;
    m_claimed = true;
    // The object is exported only after the name is won, so only the holder answers Activate.
    connection.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots);
    return true;
}

bool SingleInstance::activateRunning()
{
    detail::Bus& bus = detail::Bus::instance();
    if (!bus.connected())
        return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(m_busName, kPath, kInterface, QStringLiteral("Activate"));
    const QDBusMessage reply = bus.connection().call(call, QDBus::Block, kActivateTimeoutMs);
    // An error reply or a timeout gives false.
    return reply.type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::Activate()
{
    emit activateRequested();
}

} // namespace com
