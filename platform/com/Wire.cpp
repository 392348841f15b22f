/*
 * Marshals object references and empty values as D-Bus structures, and turns values received from
 * other processes back into plain QVariants. readWire unwraps variants and walks lists and maps.
 * Raw QDBusArgument values go to readArgument, which picks the conversion by the current D-Bus
 * signature: "(so)" for a reference, "(y)" for empty, "av" and "a{sv}" read recursively, and "as"
 * and "ay" read directly. References are checked with isValidBusName before readRef sees them. Any
 * other shape becomes an Error instead of reaching the bus library.
 */
#include "Wire.h"

#include "com/Errors.h"

#include <QDBusVariant>
#include <QStringList>

namespace com::detail {

QDBusArgument& operator<<(QDBusArgument& argument, const WireRef& ref)
{
    // Written as a structure of a string and an object path, signature "(so)", which is what
    // readArgument matches.
    argument.beginStructure();
    argument << ref.service << ref.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, WireRef& ref)
{
    argument.beginStructure();
    argument >> ref.service >> ref.path;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const WireEmpty&)
{
    argument.beginStructure();
    // A structure with one placeholder byte gives the signature "(y)"; the reader discards the
    // byte.
    argument << uchar(0);
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, WireEmpty&)
{
    uchar unused = 0;
    argument.beginStructure();
    argument >> unused;
    argument.endStructure();
    return argument;
}

bool isValidBusName(const QString& name)
{
    // 255 characters is the bus's limit on a name's length.
    if (name.isEmpty() || name.size() > 255)
        return false;
    // The leading colon of a unique name is dropped before splitting; ":1.42" gives the elements
    // "1" and "42", and digits are allowed there.
    const bool unique = name.startsWith(QLatin1Char(':'));
    const QStringList elements = name.mid(unique ? 1 : 0).split(QLatin1Char('.'));
    // A single element such as "org" is refused.
    if (elements.size() < 2)
        return false;
    for (const QString& element : elements) {
        // A well-known element like the "2x" in "org.2x" fails here, while a unique name's
        // elements may start with a digit.
        if (element.isEmpty() || (!unique && element[0].isDigit()))
            return false;
        for (const QChar c : element)
            if (!(c.isDigit() || c == QLatin1Char('_') || c == QLatin1Char('-') ||
                  (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
                return false;
    }
    return true;
}

namespace {

// Leaves an array or map of a received argument however its reading ends, so that the argument's reader is freed.
class ReadScope
{
public:
    enum Kind
    {
        Array,
        Map
    };
    ReadScope(const QDBusArgument& argument, Kind kind) : m_argument(argument), m_kind(kind)
    {
        kind == Array ? argument.beginArray() : argument.beginMap();
    }
    // The array or map is ended even when a nested readWire throws partway, so the argument's
    // reader is still released.
    ~ReadScope() { m_kind == Array ? m_argument.endArray() : m_argument.endMap(); }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    const QDBusArgument& m_argument;
    Kind m_kind;
};

QVariant readRefChecked(const WireRef& ref, const RefReader& readRef)
{
    // Handed to the bus library, a name or path that the bus would refuse fails its argument check, which ends
    // the process. (A path that was not valid arrives empty.)
    if (!ref.service.isEmpty() && (!isValidBusName(ref.service) || ref.path.path().isEmpty()))
        throw Error(kErrCallFailed, QStringLiteral("A reference from another process names no object: %1 %2")
                                        .arg(ref.service.left(300), ref.path.path().left(300)));
    return readRef(ref);
}

QVariant readArgument(const QDBusArgument& argument, const RefReader& readRef)
{
    const QString signature = argument.currentSignature();
    if (signature == QLatin1String("(so)")) {
        WireRef ref;
        argument >> ref;
        return readRefChecked(ref, readRef);
    }
    // An empty value becomes an invalid QVariant.
    if (signature == QLatin1String("(y)"))
        return {};
    if (signature == QLatin1String("av")) {
        QVariantList out;
        ReadScope scope(argument, ReadScope::Array);
        // Each item is a variant whose content may itself be an argument or a reference, so it
        // goes back through readWire.
        while (!argument.atEnd()) {
            QDBusVariant item;
            argument >> item;
            out << readWire(item.variant(), readRef);
        }
        return out;
    }
    if (signature == QLatin1String("a{sv}")) {
        QVariantMap out;
        ReadScope scope(argument, ReadScope::Map);
        while (!argument.atEnd()) {
            QString key;
            QDBusVariant item;
            // Each key and value pair is read inside its own map entry.
            argument.beginMapEntry();
            argument >> key >> item;
            argument.endMapEntry();
            out.insert(key, readWire(item.variant(), readRef));
        }
        return out;
    }
    if (signature == QLatin1String("as")) {
        QStringList out;
        argument >> out;
        return out;
    }
    if (signature == QLatin1String("ay")) {
        QByteArray out;
        argument >> out;
        return out;
    }
    // Any other shape ends here, for example a structure of two integers, "(ii)".
    throw Error(kErrTypeMismatch, QStringLiteral("A value of D-Bus type %1 is not understood").arg(signature));
}

} // namespace

QVariant readWire(const QVariant& value, const RefReader& readRef)
{
    const QMetaType type = value.metaType();
    // Compound values that are received still marshalled arrive as a QDBusArgument.
    if (type == QMetaType::fromType<QDBusArgument>())
        return readArgument(value.value<QDBusArgument>(), readRef);
    // A variant nested in a variant is unwrapped until its content is reached.
    if (type == QMetaType::fromType<QDBusVariant>())
        return readWire(value.value<QDBusVariant>().variant(), readRef);
    // Lists and maps that are already demarshalled are still walked, because their items may hold
    // arguments or references.
    if (type == QMetaType::fromType<QVariantList>()) {
        QVariantList out;
        for (const QVariant& item : value.toList())
            out << readWire(item, readRef);
        return out;
    }
    if (type == QMetaType::fromType<QVariantMap>()) {
        QVariantMap out;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            out.insert(it.key(), readWire(it.value(), readRef));
        return out;
    }
    // Numbers, texts and other plain values are returned as they stand.
    return value;
}

} // namespace com::detail
