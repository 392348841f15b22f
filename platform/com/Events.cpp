/*
 * Hooks a handler to a signal, found by name, of an object in this process. connectEvent looks
 * through the object's own signals, exact case before any case, and builds an EventReceiver that
 * the returned EventConnection owns. The receiver connects the signal directly to a slot index
 * that no class declares, so Qt delivers each emission to its qt_metacall. There, dispatch turns
 * Qt's raw argument array into values, runs the handler and copies changed reference arguments
 * back into the emitter's variables. Destroying the receiver, through disconnect or the
 * connection's destruction, removes the Qt connection.
 */
#include "com/Events.h"

#include "LocalDispatch.h"
#include "Logging.h"
#include "com/Errors.h"
#include "win/Swallowed.h"

#include <QLoggingCategory>
#include <QMetaMethod>
#include <QPointer>
#include <exception>

namespace com {

namespace detail {

// A receiver with one dynamic slot: the signal's argument array arrives in qt_metacall, is turned into values for
// the handler and, for reference parameters, written back.
class EventReceiver : public QObject
{
public:
    EventReceiver(QObject* source, const QMetaMethod& signal, EventHandler handler)
        : m_source(source), m_signal(signal), m_handler(std::move(handler))
    {
        // The slot index is the first one past QObject's methods. The class has no Q_OBJECT, so
        // its meta-object is QObject's and that index reaches qt_metacall as id 0. A direct
        // connection runs the handler inside the emission, so written-back arguments reach the
        // emitter before it goes on.
        m_connection = QMetaObject::connect(source, signal.methodIndex(), this,
                                            QObject::staticMetaObject.methodCount(), Qt::DirectConnection);
    }
    ~EventReceiver() override { QObject::disconnect(m_connection); }

    // m_source turns null when the source is deleted, which makes the hook report itself
    // disconnected.
    bool connected() const { return m_source && bool(m_connection); }

    int qt_metacall(QMetaObject::Call call, int id, void** argv) override
    {
        // The base class handles QObject's own methods and lowers id by its method count; a
        // negative id means it was handled there.
        id = QObject::qt_metacall(call, id, argv);
        if (id < 0)
            return id;
        if (call == QMetaObject::InvokeMetaMethod) {
            if (id == 0)
                dispatch(argv);
            // Takes away this class's single slot from the count, so that any further id stays
            // relative for the caller.
            --id;
        }
        return id;
    }

private:
    void dispatch(void** argv) noexcept
    {
        // Copies: the handler may unhook itself, which deletes this receiver.
        const QMetaMethod signal = m_signal;
        const EventHandler handler = m_handler;
        const QString name = QString::fromLatin1(signal.name());
        try {
            const int n = signal.parameterCount();
            QVariantList args;
            std::vector<QMetaType> types(n);
            for (int i = 0; i < n; ++i) {
                types[i] = parameterType(signal, i);
                // argv[0] is the return slot, so arguments start at argv[1]. A parameter whose
                // type cannot be resolved reaches the handler as an empty value.
                args << (types[i].isValid() ? wrapResult(QVariant(types[i], argv[i + 1])) : QVariant());
            }
            handler(args);
            // Bounded by args.size() as well, because the handler may shorten the list.
            for (int i = 0; i < n && i < args.size(); ++i) {
                if (!isByReference(signal, i) || !types[i].isValid())
                    continue;
                QVariant value = args[i];
                // A value that cannot be converted to the parameter type leaves the emitter's
                // variable as it was.
                if (value.metaType() != types[i] && !value.convert(types[i]))
                    continue;
                // For a reference parameter the pointer is the emitter's own variable, so
                // destructing and constructing in place replaces its value.
                types[i].destruct(argv[i + 1]);
                types[i].construct(argv[i + 1], value.constData());
            }
        } catch (...) {
            // Everything the handler throws is logged here: dispatch is noexcept, so an exception
            // that escaped would end the program.
            win::logSwallowed(lcEvents(), qPrintable(QStringLiteral("handler of ") + name),
                              "an exception must not return into the object raising the event");
        }
    }

    QPointer<QObject> m_source;
    QMetaMethod m_signal;
    EventHandler m_handler;
    QMetaObject::Connection m_connection;
};

} // namespace detail

// Defined here, where EventReceiver is a complete type, so that the unique_ptr can destroy it.
EventConnection::EventConnection() = default;
EventConnection::~EventConnection() = default;
EventConnection::EventConnection(EventConnection&& other) noexcept = default;
EventConnection& EventConnection::operator=(EventConnection&& other) noexcept = default;

void EventConnection::disconnect()
{
    // Destroying the receiver runs its destructor, which disconnects the signal.
    m_receiver.reset();
}

bool EventConnection::isConnected() const
{
    return m_receiver && m_receiver->connected();
}

EventConnection connectEvent(const Object& source, const QString& eventName, EventHandler handler)
{
    if (source.isNull())
        throw Error(kErrObjectNotSet, QStringLiteral("Object variable not set"));
    QObject* object = source.local();
    // local() gives no QObject for a proxy of another process, so its events cannot be hooked.
    if (!object)
        throw Error(kErrTypeMismatch, QStringLiteral("Events of %1 cannot be hooked from this process").arg(eventName));
    const QMetaObject* meta = object->metaObject();
    // Two passes, so that an exact match wins over signals that differ only in case. The range
    // starts past QObject's methods, so QObject's own signals are never hooked.
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            if (m.methodType() != QMetaMethod::Signal ||
                QString::fromLatin1(m.name()).compare(eventName, cs) != 0)
                continue;
            EventConnection connection;
            // The handler is moved only here, and the function returns at once, so it is moved at
            // most once.
            connection.m_receiver = std::make_unique<detail::EventReceiver>(object, m, std::move(handler));
            return connection;
        }
    }
    throw Error(kErrMemberNotFound, QStringLiteral("Object doesn't support this event: %1.%2")
                                        .arg(QString::fromLatin1(meta->className()), eventName));
}

} // namespace com
