#pragma once

#include "com/ComExport.h"

#include "com/Errors.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <type_traits>

namespace com {

namespace detail {
class Dispatch;
}

// A shared reference to an automation object: a QObject of this process, or a proxy to an object that another
// process exports over the session bus. Copies share the object, which lives while any copy (here or in another
// process) holds it. A default-constructed Object is Nothing.
//
// Members are reached by name, without regard to letter case (an exact match wins): Q_INVOKABLE methods and public
// slots of the object's own classes, and its Q_PROPERTY properties. Argument values are converted to the parameter
// types; a parameter declared as a non-const reference (bool& Cancel, QVariant& value) is written back into the
// caller's argument list. Methods and properties pass further objects as com::Object (or return a QObject*, which
// is taken as an unowned reference). A member that fails throws win::Error; its number reaches the caller.
//
// The layer is used from the UI thread only. Every call is synchronous. A call into another process waits without a
// time-out and processes the caller's events meanwhile, so the callee may call back; it fails with
// kErrServerUnavailable when that process ends.
class COM_EXPORT Object
{
public:
    Object() = default;
    // Takes shared ownership of a QObject that has no parent.
    template <class T, std::enable_if_t<std::is_base_of_v<QObject, T>, int> = 0>
    Object(std::shared_ptr<T> object) : Object(std::static_pointer_cast<QObject>(std::move(object)), 0)
    {
    }
    template <class T, class... Args> static Object create(Args&&... args)
    {
        return Object(std::make_shared<T>(std::forward<Args>(args)...));
    }
    // Refers to a QObject owned elsewhere (a widget in its window, an object of its parent); calls made after it
    // is deleted fail with kErrObjectDisconnected.
    static Object unowned(QObject* object);

    bool isNull() const { return !m_dispatch; }
    explicit operator bool() const { return !isNull(); }

    // Calls a method; with no arguments, a property of that name serves as well.
    QVariant call(const QString& name, QVariantList& args) const;
    QVariant call(const QString& name, const QVariantList& args = {}) const;
    // Reads a property; a method of that name serves as well (parameterised properties such as Item(1)).
    QVariant get(const QString& name, const QVariantList& args = {}) const;
    void put(const QString& name, const QVariant& value) const;
    // Shorthands for results that are objects.
    Object callObject(const QString& name, const QVariantList& args = {}) const;
    Object getObject(const QString& name, const QVariantList& args = {}) const;

    // The items of a collection that offers Count and Item(index from 1), in order.
    QVariantList items() const;

    // The QObject of a reference in this process; null for Nothing and for proxies.
    QObject* local() const;
    template <class T> T* as() const { return qobject_cast<T*>(local()); }
    // A proxy to an object of another process.
    bool isRemote() const;

    COM_EXPORT friend bool operator==(const Object& a, const Object& b);
    friend bool operator!=(const Object& a, const Object& b) { return !(a == b); }

    // Internal: references are built over a dispatch by the layer itself.
    explicit Object(std::shared_ptr<detail::Dispatch> dispatch) : m_dispatch(std::move(dispatch)) {}
    const std::shared_ptr<detail::Dispatch>& dispatch() const { return m_dispatch; }

private:
    Object(std::shared_ptr<QObject> object, int);
    std::shared_ptr<detail::Dispatch> m_dispatch;
};

// The object a value holds (a QObject* is taken unowned); Nothing for an empty value. Any other value is a type
// mismatch.
COM_EXPORT Object toObject(const QVariant& value);
inline QVariant toVariant(const Object& object)
{
    return QVariant::fromValue(object);
}

// A named argument of a call by name, as Office's members are called (Open(FileName:=..., PasswordDocument:=...)):
// it goes to the callee's parameter of that name (any letter case); positional arguments come before the first
// named one, and the parameters left out are omitted. Calls into another process take positional arguments only.
struct COM_EXPORT NamedArgument
{
    QString name;
    QVariant value;
};
inline QVariant named(const QString& name, const QVariant& value)
{
    return QVariant::fromValue(NamedArgument{name, value});
}

// An object whose parameter names are not those of its C++ declarations (one class standing for the members of
// several applications) tells them here; an empty list means the declared names.
class COM_EXPORT NamedParameters
{
public:
    virtual ~NamedParameters() = default;
    virtual QStringList parameterNames(const QString& member) const = 0;
};

// "Named argument not found".
using win::kErrNamedArgumentNotFound;

} // namespace com

Q_DECLARE_METATYPE(com::Object)
Q_DECLARE_METATYPE(com::NamedArgument)
Q_DECLARE_INTERFACE(com::NamedParameters, "org.dossara.com.NamedParameters")
