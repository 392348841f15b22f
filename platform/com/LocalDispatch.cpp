/*
 * Performs calls by name on a QObject of this process through its meta-object. invoke looks up a
 * property and then methods, both limited to the object's own classes and searched exact case
 * before any case. Put writes the property and Get with no arguments reads it; otherwise the
 * methods are tried, through invokeNamed when any argument is a NamedArgument. Values cross in
 * through convertTo and out through wrapResult, and each call goes straight into the object's
 * qt_metacall with argument arrays built here. Failures leave as Error, and other exceptions are
 * wrapped with kErrCallFailed.
 */
#include "LocalDispatch.h"

#include "com/Object.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <vector>

namespace com::detail {
namespace {

// A member typed QVariant receives the caller's QVariant itself rather than its contents.
const QMetaType kVariantType = QMetaType::fromType<QVariant>();

[[noreturn]] void memberNotFound(const QObject* object, const QString& name)
{
    throw Error(kErrMemberNotFound, QStringLiteral("Object doesn't support this property or method: %1.%2")
                                        .arg(QString::fromLatin1(object->metaObject()->className()), name));
}

// Members of QObject itself (deleteLater, objectName, ...) are not reachable by name: a caller could delete an
// object that a shared reference owns.
bool nameMatches(const QByteArray& memberName, const QString& name, bool exact)
{
    const QString member = QString::fromLatin1(memberName);
    // The exact pass compares the names as they are; the second pass ignores letter case.
    return exact ? member == name : member.compare(name, Qt::CaseInsensitive) == 0;
}

int findProperty(const QMetaObject* meta, const QString& name)
{
    // The exact pass comes first, and the range starts past QObject's properties, so objectName
    // cannot be reached.
    for (bool exact : {true, false})
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
            if (nameMatches(meta->property(i).name(), name, exact))
                return i;
    return -1;
}

std::vector<QMetaMethod> findMethods(const QMetaObject* meta, const QString& name)
{
    std::vector<QMetaMethod> found;
    // Overloads are gathered per pass. If the exact pass finds any, case-insensitive matches are
    // not added; if it finds none, "open" and "OPEN" are both collected for "Open".
    for (bool exact : {true, false}) {
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            // Only public methods and slots qualify: signals, constructors and protected or
            // private members are skipped.
            if (m.access() != QMetaMethod::Public ||
                (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot))
                continue;
            if (nameMatches(m.name(), name, exact))
                found.push_back(m);
        }
        if (!found.empty())
            break;
    }
    return found;
}

bool isObjectType(QMetaType type)
{
    return type == QMetaType::fromType<Object>();
}

// Converts a caller's value to a parameter or property type; false when it cannot be.
bool convertTo(const QVariant& in, QMetaType type, QVariant& out)
{
    // A QVariant parameter accepts any value as it is, the empty one included.
    if (type == kVariantType || in.metaType() == type) {
        out = in;
        return true;
    }
    // Checked before the empty case, so an empty value becomes Nothing for an Object parameter. A
    // QObject* is taken as unowned, and any other value fails.
    if (isObjectType(type)) {
        try {
            out = QVariant::fromValue(toObject(in));
            return true;
        } catch (const Error&) {
            return false; // not an object: the caller reports the type mismatch
        }
    }
    if (!in.isValid()) { // an empty value becomes 0, "", False
        out = QVariant(type);
        return true;
    }
    // A QObject* parameter receives the local object. A proxy, which is non-null but has no local
    // object, is refused, and Nothing passes a null pointer.
    if ((type.flags() & QMetaType::PointerToQObject) && in.metaType() == QMetaType::fromType<Object>()) {
        QObject* o = in.value<Object>().local();
        if (!o && !in.value<Object>().isNull())
            return false;
        out = QVariant(type, &o);
        return true;
    }
    out = in;
    // Anything else follows QVariant::convert; for example, "abc" to int fails and reports a
    // mismatch.
    return out.convert(type);
}

QVariant readProperty(QObject* object, const QMetaProperty& p)
{
    const QMetaType type = p.metaType();
    QVariant value;
    int status = -1;
    // argv[0] is where the getter writes. For a QVariant property it is the variant itself;
    // otherwise it is the storage of a default value of the property's type.
    void* argv[] = {nullptr, &value, &status};
    if (type == kVariantType) {
        argv[0] = &value;
    } else {
        value = QVariant(type);
        argv[0] = value.data();
    }
    // Straight into the object's own meta-call, so that a getter's win::Error passes no Qt frame on its way out.
    object->qt_metacall(QMetaObject::ReadProperty, p.propertyIndex(), argv);
    return wrapResult(value);
}

void writeProperty(QObject* object, const QMetaProperty& p, const QVariant& in)
{
    // A property without a setter is refused before any conversion is tried.
    if (!p.isWritable())
        throw Error(kErrArgumentCount, QStringLiteral("Property %1 is read-only").arg(QString::fromLatin1(p.name())));
    QVariant value;
    if (!convertTo(in, p.metaType(), value))
        throw Error(kErrTypeMismatch, QStringLiteral("Type mismatch: property %1").arg(QString::fromLatin1(p.name())));
    int status = -1;
    int flags = 0;
    // Same layout as reading: a QVariant property gets the variant itself, and any other type gets
    // the converted value's storage.
    void* data = p.metaType() == kVariantType ? static_cast<void*>(&value) : value.data();
    void* argv[] = {data, &value, &status, &flags};
    object->qt_metacall(QMetaObject::WriteProperty, p.propertyIndex(), argv);
}

QVariant invokeMethod(QObject* object, const std::vector<QMetaMethod>& candidates, const QString& name,
                      QVariantList& args)
{
    // Tells the two failures apart: if no overload has as many parameters as there are arguments,
    // the error is kErrArgumentCount; otherwise it is a type mismatch. For example, Item(1, 2)
    // against Item(int) reports the count.
    bool countMatched = false;
    // The first candidate in meta-object order whose parameter count fits and whose arguments all
    // convert is called; candidates are not ranked.
    for (const QMetaMethod& m : candidates) {
        if (m.parameterCount() != args.size())
            continue;
        countMatched = true;
        const int n = m.parameterCount();
        std::vector<QVariant> storage(n);
        std::vector<void*> argv(n + 1, nullptr);
        bool converted = true;
        for (int i = 0; i < n && converted; ++i) {
            const QMetaType type = parameterType(m, i);
            converted = type.isValid() && convertTo(args[i], type, storage[i]);
            // The pointers lead into storage, which lives until the call has returned.
            argv[i + 1] = type == kVariantType ? static_cast<void*>(&storage[i]) : storage[i].data();
        }
        if (!converted)
            continue;
        const QMetaType returnType = m.returnMetaType();
        QVariant result;
        // For a void return argv[0] stays null, so the callee writes nothing.
        if (returnType == kVariantType)
            argv[0] = &result;
        else if (returnType.isValid() && returnType.id() != QMetaType::Void) {
            result = QVariant(returnType);
            argv[0] = result.data();
        }
        object->qt_metacall(QMetaObject::InvokeMetaMethod, m.methodIndex(), argv.data());
        // The converted values go back, so the caller sees them in the parameter's type, for
        // example a bool rather than the int it passed.
        for (int i = 0; i < n; ++i)
            if (isByReference(m, i))
                args[i] = storage[i];
        return wrapResult(result);
    }
    if (!countMatched)
        throw Error(kErrArgumentCount, QStringLiteral("Wrong number of arguments: %1").arg(name));
    throw Error(kErrTypeMismatch, QStringLiteral("Type mismatch: arguments of %1").arg(name));
}

bool isNamed(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<NamedArgument>();
}

// Places named arguments at the positions of their parameters, then calls; values the callee changes go back
// into the named arguments.
QVariant invokeNamed(QObject* object, const std::vector<QMetaMethod>& candidates, const QString& name,
                     QVariantList& args)
{
    QStringList names;
    // Objects implementing NamedParameters supply names per member; otherwise, or when the list is
    // empty, the declared names are used.
    if (auto* declared = qobject_cast<NamedParameters*>(object))
        names = declared->parameterNames(name);
    if (names.isEmpty()) {
        // candidates is never empty here, because invoke calls this only when methods were found.
        // The longest overload gives the names.
        const QMetaMethod* longest = &candidates.front();
        for (const QMetaMethod& m : candidates)
            if (m.parameterCount() > longest->parameterCount())
                longest = &m;
        for (const QByteArray& n : longest->parameterNames())
            names << QString::fromLatin1(n);
    }
    QVariantList positional;
    std::vector<bool> given;
    std::vector<std::pair<int, int>> namedAt; // (index in args, index in positional)
    bool seenNamed = false;
    // Example: args (a, named("Password", p)) against names [FileName, ReadOnly, Password] give
    // positional [a, empty, p] and given [true, false, true].
    for (int i = 0; i < args.size(); ++i) {
        if (!isNamed(args[i])) {
            if (seenNamed)
                throw Error(kErrArgumentCount,
                            QStringLiteral("A positional argument follows a named one: %1").arg(name));
            positional << args[i];
            given.push_back(true);
            continue;
        }
        seenNamed = true;
        const NamedArgument arg = args[i].value<NamedArgument>();
        int at = -1;
        for (bool exact : {true, false}) {
            for (int k = 0; k < names.size() && at < 0; ++k)
                if (exact ? names[k] == arg.name : names[k].compare(arg.name, Qt::CaseInsensitive) == 0)
                    at = k;
            if (at >= 0)
                break;
        }
        if (at < 0)
            throw Error(kErrNamedArgumentNotFound, QStringLiteral("Named argument not found: %1").arg(arg.name));
        // The gaps become empty values, which convertTo turns into 0, "" or False.
        while (positional.size() <= at) {
            positional << QVariant();
            given.push_back(false);
        }
        // This catches a name given twice, and also a name aimed at a slot already filled by a
        // positional argument.
        if (given[at])
            throw Error(kErrArgumentCount, QStringLiteral("Argument %1 given twice").arg(arg.name));
        positional[at] = arg.value;
        given[at] = true;
        namedAt.emplace_back(i, at);
    }
    const QVariant result = invokeMethod(object, candidates, name, positional);
    // Positional arguments occupy the leading slots, so index i in args maps to index i in
    // positional.
    for (int i = 0; i < args.size() && !isNamed(args[i]); ++i)
        args[i] = positional[i];
    for (const auto& [i, at] : namedAt)
        args[i] = named(args[i].value<NamedArgument>().name, positional[at]);
    return result;
}

} // namespace

// Results that are QObject pointers become unowned references, so that every object reaches callers as Object.
QVariant wrapResult(QVariant value)
{
    // A null QObject* becomes Nothing, because unowned returns Nothing for null.
    if (value.metaType().flags() & QMetaType::PointerToQObject)
        return QVariant::fromValue(Object::unowned(*static_cast<QObject* const*>(value.constData())));
    return value;
}

bool isByReference(const QMetaMethod& m, int i)
{
    const QByteArray typeName = m.parameterTypeName(i);
    // For example, "bool&" counts as by reference, while "const QString&" does not.
    return typeName.endsWith('&') && !typeName.startsWith("const ");
}

QMetaType parameterType(const QMetaMethod& m, int i)
{
    QMetaType type = m.parameterMetaType(i);
    // When the declared type has no known meta-type, its name without a trailing & is looked up,
    // so "bool&" resolves to bool.
    if (!type.isValid()) {
        QByteArray typeName = m.parameterTypeName(i);
        if (typeName.endsWith('&'))
            typeName.chop(1);
        type = QMetaType::fromName(typeName);
    }
    return type;
}

LocalDispatch::LocalDispatch(std::shared_ptr<QObject> object)
    : m_owned(std::move(object)), m_object(m_owned.get()), m_identity(m_owned.get())
{
}

// Nothing is owned here; the QPointer clears itself when the object is deleted elsewhere.
LocalDispatch::LocalDispatch(QObject* object) : m_object(object), m_identity(object) {}

QVariant LocalDispatch::invoke(CallKind kind, const QString& name, QVariantList& args)
{
    QObject* object = m_object.data();
    if (!object)
        throw objectDisconnected();
    const QMetaObject* meta = object->metaObject();
    try {
        const int property = findProperty(meta, name);
        if (kind == CallKind::Put) {
            if (property < 0)
                memberNotFound(object, name);
            if (args.size() != 1)
                throw Error(kErrArgumentCount, QStringLiteral("Wrong number of arguments: %1").arg(name));
            writeProperty(object, meta->property(property), args[0]);
            return {};
        }
        // A Get with arguments skips the property and goes on to methods, for parameterised
        // properties such as Item(1).
        if (kind == CallKind::Get && property >= 0 && args.isEmpty())
            return readProperty(object, meta->property(property));
        const std::vector<QMetaMethod> methods = findMethods(meta, name);
        if (!methods.empty()) {
            for (const QVariant& arg : std::as_const(args))
                if (isNamed(arg))
                    return invokeNamed(object, methods, name, args);
            return invokeMethod(object, methods, name, args);
        }
        // A method call with no arguments falls back to reading the property.
        if (property >= 0) {
            if (!args.isEmpty())
                throw Error(kErrArgumentCount, QStringLiteral("Wrong number of arguments: %1").arg(name));
            return readProperty(object, meta->property(property));
        }
        memberNotFound(object, name);
    } catch (const Error&) {
        throw;
    } catch (const std::exception& e) {
        throw Error(kErrCallFailed, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        throw Error(kErrCallFailed, QStringLiteral("The call of %1 failed").arg(name));
    }
}

} // namespace com::detail
