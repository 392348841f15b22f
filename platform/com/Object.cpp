/*
 * Object is a handle over a shared Dispatch. Each call first turns Nothing into kErrObjectNotSet
 * and then forwards to the dispatch with the kind Method, Get or Put. Objects of this process get
 * a LocalDispatch that either shares ownership of the QObject or only watches it, and equality
 * compares the identities of the dispatches.
 */
#include "Object.h"

#include "LocalDispatch.h"

namespace com {
namespace {

void require(const std::shared_ptr<detail::Dispatch>& dispatch)
{
    if (!dispatch)
        throw Error(kErrObjectNotSet, QStringLiteral("Object variable not set"));
}

} // namespace

Object::Object(std::shared_ptr<QObject> object, int)
{
    // A null pointer leaves the dispatch empty, which makes the result Nothing.
    if (object)
        m_dispatch = std::make_shared<detail::LocalDispatch>(std::move(object));
}

Object Object::unowned(QObject* object)
{
    if (!object)
        return {};
    return Object(std::shared_ptr<detail::Dispatch>(std::make_shared<detail::LocalDispatch>(object)));
}

QVariant Object::call(const QString& name, QVariantList& args) const
{
    require(m_dispatch);
    return m_dispatch->invoke(detail::CallKind::Method, name, args);
}

QVariant Object::call(const QString& name, const QVariantList& args) const
{
    // Works on a copy, so values written back for reference parameters land in a list that is
    // thrown away.
    QVariantList copy = args;
    return call(name, copy);
}

QVariant Object::get(const QString& name, const QVariantList& args) const
{
    require(m_dispatch);
    QVariantList copy = args;
    return m_dispatch->invoke(detail::CallKind::Get, name, copy);
}

void Object::put(const QString& name, const QVariant& value) const
{
    require(m_dispatch);
    // Put passes the value as the only argument, which invoke checks.
    QVariantList args{value};
    m_dispatch->invoke(detail::CallKind::Put, name, args);
}

Object Object::callObject(const QString& name, const QVariantList& args) const
{
    return toObject(call(name, args));
}

Object Object::getObject(const QString& name, const QVariantList& args) const
{
    return toObject(get(name, args));
}

QVariantList Object::items() const
{
    // Count is read as an int, and a value that is not a number gives 0 and an empty list. Items
    // are read with indexes 1 to Count.
    const int count = get(QStringLiteral("Count")).toInt();
    QVariantList out;
    for (int i = 1; i <= count; ++i)
        out << get(QStringLiteral("Item"), {i});
    return out;
}

QObject* Object::local() const
{
    return m_dispatch ? m_dispatch->local() : nullptr;
}

bool Object::isRemote() const
{
    return m_dispatch && m_dispatch->isRemote();
}

bool operator==(const Object& a, const Object& b)
{
    // Two Nothings are equal, and Nothing never equals a reference.
    if (!a.m_dispatch || !b.m_dispatch)
        return !a.m_dispatch && !b.m_dispatch;
    // Separate unowned references to the same QObject compare equal, because identity is the
    // object's address.
    return a.m_dispatch->identity() == b.m_dispatch->identity();
}

Object toObject(const QVariant& value)
{
    if (!value.isValid())
        return {};
    if (value.metaType() == QMetaType::fromType<Object>())
        return value.value<Object>();
    if (value.metaType().flags() & QMetaType::PointerToQObject)
        return Object::unowned(*static_cast<QObject* const*>(value.constData()));
    throw Error(kErrTypeMismatch,
                QStringLiteral("Type mismatch: %1 is not an object").arg(QString::fromLatin1(value.metaType().name())));
}

} // namespace com
