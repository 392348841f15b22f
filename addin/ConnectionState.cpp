/*
 * HostFacts takes the application path; AddinForms takes this connection's LibraryServices.
 */
#include "ConnectionState.h"

ConnectionState::ConnectionState(QString appPath)
    : HostFacts(std::move(appPath)), AddinForms(static_cast<const LibraryServices&>(*this))
{
}
