#pragma once

#include "com/Object.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

// Handling the events of an object reached by name: Office's application events, a task pane's
// VisibleStateChange. An event is a signal of the object's class, found by name as members are (exact case first).
namespace com {

namespace detail {
class EventReceiver;
}

// The handler gets the event's arguments as call-by-name values (objects as com::Object). It may change the
// arguments that the event passes by reference (Cancel): they go back to the object that raised the event.
// Whatever the handler throws is caught and logged where it was raised: nothing reaches the raising object.
using EventHandler = std::function<void(QVariantList& args)>;

// A live hook; destroying or disconnecting it unhooks the handler. Move-only.
class EventConnection
{
public:
    EventConnection();
    ~EventConnection();
    EventConnection(EventConnection&& other) noexcept;
    EventConnection& operator=(EventConnection&& other) noexcept;
    EventConnection(const EventConnection&) = delete;
    EventConnection& operator=(const EventConnection&) = delete;

    void disconnect();
    // False once disconnected, or when the object that raises the event is gone.
    bool isConnected() const;

private:
    friend EventConnection connectEvent(const Object&, const QString&, EventHandler);
    std::unique_ptr<detail::EventReceiver> m_receiver;
};

// Hooks a handler to the event of that name. Throws kErrMemberNotFound when the object has no such event,
// kErrObjectNotSet for Nothing, and kErrTypeMismatch for an object of another process (events are hooked only
// on objects of this process).
EventConnection connectEvent(const Object& source, const QString& eventName, EventHandler handler);

} // namespace com
