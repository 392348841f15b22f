/*
 * Sends every call on a proxy through the bus and, when the proxy is destroyed, releases its
 * references through the bus if one still exists.
 */
#include "RemoteDispatch.h"

#include "Bus.h"

namespace com::detail {

RemoteDispatch::~RemoteDispatch()
{
    if (Bus* bus = Bus::existing())
        bus->release(m_service, m_path, m_references);
}

QVariant RemoteDispatch::invoke(CallKind kind, const QString& name, QVariantList& args)
{
    return Bus::instance().call(m_service, m_path, kind, name, args);
}

} // namespace com::detail
