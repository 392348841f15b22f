#pragma once

#include "LockChange.h"
#include "TConfigBO.h"

#include "controls/FormInstance.h"

#include <functional>
#include <memory>

class frmLib;
class frmStartup;

namespace launcher {

// The launcher's single instances for the life of the program: the configuration service, the lock-password
// change and the windows, loaded on first use. Tests make one per test and drive its windows in-process.
class CLauncher
{
public:
    // Missing folder functions take the core's defaults; a missing lock change takes the program's own.
    explicit CLauncher(TConfigHostFolders folders = {}, std::unique_ptr<LockChange> lockChange = nullptr);
    ~CLauncher();
    CLauncher(const CLauncher&) = delete;
    CLauncher& operator=(const CLauncher&) = delete;

    TConfigBO& config() { return m_config; }
    LockChange& lockChange() { return *m_lockChange; }
    frmStartup& startup();
    frmLib& libDialog();
    bool isStartupLoaded() const;

    // Reads the configuration and loads the main window for the command line ("excel" and "ppt" choose that
    // application; anything else changes nothing). False, with the error shown and no window loaded, when the
    // configuration cannot be read.
    bool Load(const QString& commandLine);

    // Unloads every window; the program ends (onUnloaded runs once control is back in the event loop).
    void UnloadAllForms();
    std::function<void()> onUnloaded;

private:
    TConfigBO m_config;
    std::unique_ptr<LockChange> m_lockChange;
    controls::FormInstance<frmStartup> m_startup;
    controls::FormInstance<frmLib> m_lib;
};

} // namespace launcher
