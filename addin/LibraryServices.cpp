/*
 * Makes and frees the library services of one connection. LoadConfig can make the configuration
 * service alone for the enablement test. InitBusinessObjects reuses that service, reads the
 * configuration, and builds the lock, crypt, memory and library services on it.
 * FreeBusinessObjects, also run by the destructor, releases them in reverse order.
 */
#include "LibraryServices.h"

#include "TConfigBO.h"
#include "TCryptBO.h"
#include "TLibraryBO.h"
#include "TLockBO.h"
#include "TMemoryBO.h"
#include "controls/MessageBox.h"

LibraryServices::LibraryServices() = default;

LibraryServices::~LibraryServices()
{
    FreeBusinessObjects();
}

void LibraryServices::LoadConfig(const HostFacts& host)
{
    m_config = host.newConfigBO();
}

bool LibraryServices::isAddinEnabled(const HostFacts& host) const
{
    const auto config = m_config->getConfigVO();
    switch (host.host()) {
    case HostFacts::Host::Word:
        return config->isWordLib();
    case HostFacts::Host::Excel:
        return config->isExcelLib();
    case HostFacts::Host::PowerPoint:
        return config->isPowerPointLib();
    case HostFacts::Host::Other:
        break;
    }
    // A host that is none of Word, Excel or PowerPoint counts as enabled.
    return true;
}

void LibraryServices::InitBusinessObjects(const HostFacts& host, controls::FormInstance<frmPassword>& lockPrompt)
{
    // The enablement test's configuration service serves on: it has just read the configuration.
    if (!m_config)
        m_config = host.newConfigBO();
    // The configuration is read before the other services are built on it.
    m_config->getConfigVO();
    m_lock = std::make_unique<TLockBO>(*m_config, host, lockPrompt);
    m_crypt = std::make_unique<TCryptBO>();
    m_memory = std::make_unique<TMemoryBO>(*m_config, *m_crypt);
    // The add-in never re-keys a library: its step of the lock-password walk does nothing.
    m_library = std::make_unique<TLibraryBO>(*m_config, ChangeFilePasswordFn());
}

void LibraryServices::FreeBusinessObjects()
{
    // Reverse of creation, since later services hold references to earlier ones; resetting empty
    // pointers does nothing, so a second call is harmless.
    m_library.reset();
    m_memory.reset();
    m_crypt.reset();
    m_lock.reset();
    m_config.reset();
}

void LibraryServices::ShowMessage(const QString& text) const
{
    // Before the configuration exists, the caption is empty.
    controls::MsgBox(text, controls::MsgButtons::OK, m_config ? m_config->getCaption() : QString());
}
