#pragma once

#include "com/Dispatch.h"

#include <QMetaMethod>
#include <QPointer>
#include <memory>

namespace com::detail {

// How a member's parameters and results meet QVariant, shared by calls and by event handlers.
// A result that is a QObject pointer becomes an unowned Object.
QVariant wrapResult(QVariant value);
// The parameter is a non-const reference: the callee's value goes back to the caller.
bool isByReference(const QMetaMethod& m, int i);
// The parameter's type without its reference.
QMetaType parameterType(const QMetaMethod& m, int i);

// Calls by name on a QObject of this process through its meta-object.
class LocalDispatch : public Dispatch
{
public:
    // Shared ownership.
    explicit LocalDispatch(std::shared_ptr<QObject> object);
    // No ownership: the object is watched and calls fail once it is deleted.
    explicit LocalDispatch(QObject* object);

    QVariant invoke(CallKind kind, const QString& name, QVariantList& args) override;
    QObject* local() const override { return m_object.data(); }
    const void* identity() const override { return m_identity; }

private:
    std::shared_ptr<QObject> m_owned;
    QPointer<QObject> m_object;
    const void* m_identity;
};

} // namespace com::detail
