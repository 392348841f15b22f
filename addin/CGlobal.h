#pragma once

#include "HostInterfaces.h"
#include "TConfigBO.h"
#include "com/Object.h"
#include "controls/FormInstance.h"
#include "frmAbout.h"
#include "frmDeploy.h"
#include "frmHidden.h"
#include "frmLog.h"
#include "frmName.h"
#include "frmPassword.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TCryptBO;
class TLibraryBO;
class TLockBO;
class TMemoryBO;
class VCommandBarControl;
class VOfficeTaskPaneBar;
class VRibbonControl;
class VWordPaneControl;

// The add-in's module state: everything one connection to one Office application holds, from the host facts and
// references to the library services and the panes. One object per connection (never globals), so that several
// applications may load the add-in into one process. Every part of the add-in reaches it by reference; objects
// that may outlive the connection (the automation object, pane commands held by a pane control) hold it weakly
// (weak_from_this).
class CGlobal : public std::enable_shared_from_this<CGlobal>
{
public:
    enum class Host
    {
        Other,
        Word,
        Excel,
        PowerPoint,
    };

    // appPath: the add-in's program folder (ending with "/"); empty takes the folder of the add-in's own module.
    explicit CGlobal(QString appPath = {});
    ~CGlobal();
    CGlobal(const CGlobal&) = delete;
    CGlobal& operator=(const CGlobal&) = delete;

    // Host facts.
    bool isDebug = false;
    QString appPath;
    bool is2003 = false;
    // The leading number of the host's Version.
    int majorVersion = 0;
    // Records the host and fills is2003 from its Version (below 12: the Office 2003 road).
    void Load(const com::Object& application);
    void Unload() {}
    // "excel", "ppt" or "word" for the typed application that is set, else "" (an inactive host).
    QString getKind() const;
    // What the host application is, active or not.
    bool isExcel() const { return m_host == Host::Excel; }
    bool isPowerPoint() const { return m_host == Host::PowerPoint; }
    bool isWord() const { return m_host == Host::Word; }
    Host host() const { return m_host; }

    // Host references. The typed application of the host is set only while the add-in is active there.
    com::Object gApplication;
    com::Object gAddIn;
    com::Object gWordApp;
    com::Object gExcelApp;
    com::Object gPptApp;
    // The typed application that is set (Nothing in an inactive host).
    com::Object hostApp() const;

    // The host's document handler and event sink (active hosts only).
    std::unique_ptr<IDocumentControl> documentControl;
    std::unique_ptr<IHostEventSink> eventSink;

    // Office 2007 and later.
    com::Object gCtpFactory;
    com::Object gRibbonUI;
    std::unique_ptr<VRibbonControl> gRibbonControl;
    // Every pane made in this host, in creation order; the first entry stays empty.
    std::vector<std::shared_ptr<ILibraryPaneView>> gCtpPanes;
    // The library pane counts as shown in this host.
    bool gPaneShown = false;

    // Office 2003: the Library button and command hooks, and the pane bar of Excel and PowerPoint or the pane bars
    // of Word.
    std::unique_ptr<VCommandBarControl> gCommandBarControl;
    std::unique_ptr<VOfficeTaskPaneBar> gOfficeTaskPaneBar;
    std::unique_ptr<VWordPaneControl> gWordPaneControl;
    // The Office 2003 panes' menus and print-preview watch, loaded on first use.
    controls::FormInstance<frmHidden> hiddenForm;
    // Makes the Office 2003 objects of the host (connection start-up).
    void LoadOffice2003();
    // Closes and releases them (shut-down).
    void UnloadOffice2003();
    // Shows the Office 2003 pane of the host (Word: of the active window) with the node of the library's
    // SelectedKey selected; its form, or null when no bar window took it.
    frmLibraryPane* ShowPane2003();

    // The library services; they exist exactly while an active host is connected. Made in this order and
    // released in the reverse one: the later ones hold references to the earlier.
    std::unique_ptr<TConfigBO> gConfigBO;
    std::unique_ptr<TLockBO> gLockBO;
    std::unique_ptr<TCryptBO> gCryptBO;
    std::unique_ptr<TMemoryBO> gMemoryBO;
    std::unique_ptr<TLibraryBO> gLibraryBO;
    bool servicesReady() const { return gConfigBO && gLockBO && gCryptBO && gMemoryBO && gLibraryBO; }

    // The lock-password prompt, loaded on first use.
    controls::FormInstance<frmPassword> passwordForm;
    // The name prompt and the About box, loaded on first use and unloaded with the other forms.
    controls::FormInstance<frmName> nameForm;
    controls::FormInstance<frmAbout> aboutForm;
    // The packaging dialog, kept between uses for its folder and passwords.
    controls::FormInstance<frmDeploy> deployForm;
    // The trace list; it stays loaded until the add-in itself goes.
    controls::FormInstance<frmLog> logForm;

    // The folders the core asks for: this add-in's program folder and the per-user data folder.
    TConfigHostFolders hostFolders() const;
    // A configuration service over the host folders, for the enablement test.
    std::unique_ptr<TConfigBO> newConfigBO() const;
    // False when the configuration disables the library in this kind of host. Errors of the configuration
    // reach the caller.
    bool isAddinEnabled();

    void InitBusinessObjects();
    void FreeBusinessObjects();
    void UnloadForms();
    // Closes every library pane of this host and clears gPaneShown; errors are ignored pane by pane.
    void ClosePanes();
    // Starts the launcher of the program folder with the host kind as its argument ("word" in Word); false,
    // logged, when it could not start.
    bool StartLauncher();
    // A message box with an OK button under the product's caption ("" before the configuration is loaded).
    void ShowMessage(const QString& text) const;
    // The trace list.
    void WriteLog(const QString& text);
    QStringList traceLines() { return logForm.isLoaded() ? logForm->lines() : QStringList(); }

private:
    Host m_host = Host::Other;
};
