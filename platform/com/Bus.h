#pragma once

#include "com/ComExport.h"

#include "com/Dispatch.h"
#include "com/Object.h"
#include "com/Wire.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QHash>
#include <QSet>
#include <memory>

namespace com::detail {

class RemoteDispatch;

// The session-bus side of the layer, one per process. It exports this process's objects under one well-known
// name (by path, "/com/o<n>", counting the references each peer holds), answers the running-object lookup at
// "/com/running", and makes the calls of proxies: blocking, without a time-out, processing events meanwhile.
class COM_EXPORT Bus : public QDBusVirtualObject
{
    Q_OBJECT
public:
    // Throws when there is no application object.
    static Bus& instance();
    // Null once the application object is gone.
    static Bus* existing();
    ~Bus() override;

    bool connected() const { return m_connection.isConnected(); }
    const QDBusConnection& connection() const { return m_connection; }
    // This process's well-known name; registers it and the object tree on first use. Throws without a bus.
    QString processName();

    // Asks for a name in the queue of its owners; false without a bus.
    bool acquireName(const QString& name);
    void releaseName(const QString& name);
    bool hasOwner(const QString& name) const;

    QVariant call(const QString& service, const QString& path, CallKind kind, const QString& name, QVariantList& args);
    void release(const QString& service, const QString& path, quint32 count);
    // The running object of a class, asked of the process that owns name; throws kErrCannotCreateObject when no
    // process owns it or none runs there.
    Object fetchRunning(const QString& name, const QString& className);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

signals:
    void serviceGone(const QString& service);
    // No other process holds a reference to any object of this one any more.
    void unreferenced();

private:
    struct Export
    {
        Object object;
        QHash<QString, quint32> clients; // references by peer (unique name)
    };
    // Where encoded references go: the destination's well-known name, and its unique name (resolved on demand)
    // under which references are counted.
    struct Peer
    {
        QString service;
        QString unique;
    };

    Bus();
    QVariant encode(const QVariant& value, Peer& peer);
    QVariant decode(const QVariant& value);
    QVariant refToObject(const WireRef& ref);
    QString exportObject(const Object& object, Peer& peer);
    void dropClient(const QString& client);
    QDBusMessage waitForReply(const QDBusMessage& message, const QString& service);
    void watchService(const QString& service);
    void serve(const QDBusMessage& message);

    QDBusConnection m_connection;
    QString m_processName;
    QHash<QString, Export> m_exports;
    QHash<const void*, QString> m_pathByIdentity;
    quint64 m_nextPath = 1;
    QDBusServiceWatcher m_clientWatcher;
    QDBusServiceWatcher m_serviceWatcher;
    QSet<QString> m_goneServices;
    QHash<QString, std::weak_ptr<RemoteDispatch>> m_proxies; // by service + "\n" + path
    QHash<QString, int> m_nameHolds;
};

} // namespace com::detail
