/*
 * Owns the launcher's configuration service, its lock-password change and its two windows, each
 * window built through a FormInstance factory on first get(). Load reads the configuration before
 * building the startup window. The startup window reaches the library dialog and UnloadAllForms
 * through callbacks into this object.
 */
#include "CLauncher.h"

#include "frmLib.h"
#include "frmStartup.h"

#include "controls/MessageBox.h"
#include "win/Error.h"

#include <QTimer>

namespace launcher {

// Members are initialised in declaration order, so m_config exists before makeLockChange uses it
// and before the window factories capture it; the factories themselves run only later, on first
// use.
CLauncher::CLauncher(TConfigHostFolders folders, std::unique_ptr<LockChange> lockChange)
    : m_config(std::move(folders)), m_lockChange(lockChange ? std::move(lockChange) : makeLockChange(m_config)),
      m_startup([this] {
          return std::make_unique<frmStartup>(
              m_config, *m_lockChange, [this]() -> frmLib& { return libDialog(); }, [this] { UnloadAllForms(); });
      }),
      m_lib([this] { return std::make_unique<frmLib>(m_config, *m_lockChange); })
{
}

CLauncher::~CLauncher()
{
    // Both windows are unloaded explicitly, the library dialog first, the same order
    // UnloadAllForms uses.
    m_lib.unload();
    m_startup.unload();
}

frmStartup& CLauncher::startup()
{
    return m_startup.get();
}

frmLib& CLauncher::libDialog()
{
    return m_lib.get();
}

bool CLauncher::isStartupLoaded() const
{
    return m_startup.isLoaded();
}

bool CLauncher::Load(const QString& commandLine)
{
    // The window is built from the configuration: read it first, so that a missing shipped file leaves no
    // half-built window behind.
    try {
        m_config.getConfigVO();
    } catch (const std::exception& e) {
        controls::MsgBox(QString::fromUtf8(e.what()), controls::MsgButtons::OK, QStringLiteral("Dossaros"),
                         controls::MsgIcon::Critical);
        return false;
    }
    try {
        frmStartup& form = startup();
        if (commandLine == QLatin1String("excel"))
            form.choose(form.btnExcel);
        else if (commandLine == QLatin1String("ppt"))
            form.choose(form.btnPowerPoint);
    } catch (const std::exception& e) {
        // A startup window that failed while being built or preset is dropped, so a failed Load
        // leaves no window loaded.
        m_startup.unload();
        controls::MsgBox(QString::fromUtf8(e.what()), controls::MsgButtons::OK, m_config.getCaption(),
                         controls::MsgIcon::Critical);
        return false;
    }
    return true;
}

void CLauncher::UnloadAllForms()
{
    m_lib.unload();
    m_startup.unload();
    if (onUnloaded)
        QTimer::singleShot(0, [done = onUnloaded] { done(); });
}

} // namespace launcher
