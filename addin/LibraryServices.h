#pragma once

#include "HostFacts.h"

#include <QString>
#include <memory>

class TConfigBO;
class TCryptBO;
class TLibraryBO;
class TLockBO;
class TMemoryBO;
class frmPassword;

namespace controls {
template <class F> class FormInstance;
}

// The library services of one connection. They exist exactly while an active host is connected: made in this
// order and released in the reverse one (the later ones hold references to the earlier). Only the connection
// makes and frees them; the parts use them through the names below.
class LibraryServices
{
public:
    LibraryServices();
    ~LibraryServices();
    LibraryServices(const LibraryServices&) = delete;
    LibraryServices& operator=(const LibraryServices&) = delete;

    const std::unique_ptr<TConfigBO>& gConfigBO = m_config;
    const std::unique_ptr<TLockBO>& gLockBO = m_lock;
    const std::unique_ptr<TCryptBO>& gCryptBO = m_crypt;
    const std::unique_ptr<TMemoryBO>& gMemoryBO = m_memory;
    const std::unique_ptr<TLibraryBO>& gLibraryBO = m_library;
    bool servicesReady() const { return m_config && m_lock && m_crypt && m_memory && m_library; }

    // The configuration service of the enablement test, before the others exist.
    void LoadConfig(const HostFacts& host);
    // False when the configuration disables the library in this kind of host. Errors of the configuration
    // reach the caller.
    bool isAddinEnabled(const HostFacts& host) const;
    // The configuration service (the enablement test's one, else a new one) with the configuration read, then
    // the others. The lock asks for its password with lockPrompt.
    void InitBusinessObjects(const HostFacts& host, controls::FormInstance<frmPassword>& lockPrompt);
    void FreeBusinessObjects();

    // A message box with an OK button under the product's caption ("" before the configuration is loaded).
    void ShowMessage(const QString& text) const;

private:
    std::unique_ptr<TConfigBO> m_config;
    std::unique_ptr<TLockBO> m_lock;
    std::unique_ptr<TCryptBO> m_crypt;
    std::unique_ptr<TMemoryBO> m_memory;
    std::unique_ptr<TLibraryBO> m_library;
};
