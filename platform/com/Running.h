#pragma once

#include "com/Object.h"

#include <QString>
#include <functional>

namespace com {

// Registers an object as the running object of a class ("Word.Application") for as long as the registration
// lives. getObject finds it at once inside this process, and from other processes through the session bus: each
// class is a bus name that the registering processes queue for, so the oldest live registration answers. When
// this process was started by createObject, the registration also tells the creator that its object is ready.
class RunningObject
{
public:
    RunningObject() = default;
    RunningObject(const QString& className, const Object& object);
    ~RunningObject();
    RunningObject(RunningObject&& other) noexcept;
    RunningObject& operator=(RunningObject&& other) noexcept;
    RunningObject(const RunningObject&) = delete;
    RunningObject& operator=(const RunningObject&) = delete;

    bool isActive() const { return m_id != 0; }
    void revoke();

private:
    quint64 m_id = 0;
};

// Calls back (on context's thread, while context lives) whenever the last reference that other processes held to
// the objects of this process has gone, released or with the process that held it. Throws without a bus.
void onUnreferenced(QObject* context, std::function<void()> callback);

// The running object of a class: this process's own registration first, else the one of another process.
// Throws kErrCannotCreateObject when none runs.
Object getObject(const QString& className);

namespace detail {

// This process's running object of a class, or Nothing.
Object findRunning(const QString& className);
// The bus name under which a class's running object is found. $DOSSARA_COM_SCOPE, when set, keeps the running
// objects of one test run apart from those of others on the same bus.
QString runningBusName(const QString& className);
// prefix + "." + the bus scope's element (when $DOSSARA_COM_SCOPE is set) + "." + the elements of a dotted name.
QString scopedBusName(const QString& prefix, const QString& name);
// The bus name by which a started program reports to its creator (token from $DOSSARA_COM_ACTIVATION).
QString activationBusName(const QString& token);
inline constexpr const char* kActivationVariable = "DOSSARA_COM_ACTIVATION";

} // namespace detail
} // namespace com
