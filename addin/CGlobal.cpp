#include "CGlobal.h"

#include "Logging.h"

#include "TCryptBO.h"
#include "TLibraryBO.h"
#include "TLockBO.h"
#include "TMemoryBO.h"
#include "VCommandBarControl.h"
#include "VOfficeTaskPaneBar.h"
#include "VRibbonControl.h"
#include "VWordPaneControl.h"
#include "controls/MessageBox.h"
#include "controls/TreeView.h"
#include "win/Error.h"
#include "win/ModuleFolder.h"
#include "win/Process.h"

#include <QLoggingCategory>

namespace {

// An address inside the add-in's own module, for its folder.
void moduleAnchor() {}

} // namespace

CGlobal::CGlobal(QString path)
    : appPath(std::move(path)), hiddenForm([this] { return std::make_unique<frmHidden>(*this); }),
      passwordForm([this] { return std::make_unique<frmPassword>(*gConfigBO); }),
      aboutForm([this] { return std::make_unique<frmAbout>(gConfigBO->getConfigVO()->productName()); })
{
    if (appPath.isEmpty())
        appPath = win::ModuleFolderOf(reinterpret_cast<const void*>(&moduleAnchor));
    if (!appPath.isEmpty() && !appPath.endsWith(QLatin1Char('/')))
        appPath += QLatin1Char('/');
}

CGlobal::~CGlobal()
{
    UnloadOffice2003();
    UnloadForms();
    FreeBusinessObjects();
}

void CGlobal::Load(const com::Object& application)
{
    gApplication = application;
    const QString name = application.get(QStringLiteral("Name")).toString();
    m_host = name.contains(QLatin1String("Excel"), Qt::CaseInsensitive)        ? Host::Excel
             : name.contains(QLatin1String("PowerPoint"), Qt::CaseInsensitive) ? Host::PowerPoint
             : name.contains(QLatin1String("Word"), Qt::CaseInsensitive)       ? Host::Word
                                                                                 : Host::Other;
    // The leading number of the version text ("11.0", "16.0").
    const QString version = application.get(QStringLiteral("Version")).toString();
    qsizetype digits = 0;
    while (digits < version.size() && version.at(digits).isDigit())
        ++digits;
    majorVersion = version.left(digits).toInt();
    is2003 = majorVersion < 12;
}

QString CGlobal::getKind() const
{
    if (gExcelApp)
        return QStringLiteral("excel");
    if (gPptApp)
        return QStringLiteral("ppt");
    if (gWordApp)
        return QStringLiteral("word");
    return {};
}

com::Object CGlobal::hostApp() const
{
    return gExcelApp ? gExcelApp : gPptApp ? gPptApp : gWordApp;
}

TConfigHostFolders CGlobal::hostFolders() const
{
    TConfigHostFolders folders;
    const QString program = appPath;
    folders.GetProgramFolder = [program] { return program; };
    folders.GetDataFolder = [](const QString& name) { return TConfigBO::DefaultDataFolder(name); };
    return folders;
}

std::unique_ptr<TConfigBO> CGlobal::newConfigBO() const
{
    return std::make_unique<TConfigBO>(hostFolders());
}

bool CGlobal::isAddinEnabled()
{
    const auto config = gConfigBO->getConfigVO();
    switch (m_host) {
    case Host::Word:
        return config->isWordLib();
    case Host::Excel:
        return config->isExcelLib();
    case Host::PowerPoint:
        return config->isPowerPointLib();
    case Host::Other:
        break;
    }
    return true;
}

void CGlobal::InitBusinessObjects()
{
    // A fresh configuration service: the one of the enablement test goes.
    gConfigBO = newConfigBO();
    gConfigBO->getConfigVO();
    gLockBO = std::make_unique<TLockBO>(*this);
    gCryptBO = std::make_unique<TCryptBO>();
    gMemoryBO = std::make_unique<TMemoryBO>(*gConfigBO, *gCryptBO);
    // The add-in never re-keys a library: its step of the lock-password walk does nothing.
    gLibraryBO = std::make_unique<TLibraryBO>(*gConfigBO, ChangeFilePasswordFn());
}

void CGlobal::FreeBusinessObjects()
{
    gLibraryBO.reset();
    gMemoryBO.reset();
    gCryptBO.reset();
    gLockBO.reset();
    gConfigBO.reset();
}

void CGlobal::UnloadForms()
{
    try {
        passwordForm.unload();
        nameForm.unload();
        aboutForm.unload();
        deployForm.unload();
        hiddenForm.unload();
    } catch (...) {
        qCWarning(lcGlobal) << "unloading the password form failed";
    }
}

void CGlobal::ClosePanes()
{
    if (gOfficeTaskPaneBar) {
        try {
            gOfficeTaskPaneBar->CloseTaskPanel();
        } catch (...) {
            qCWarning(lcGlobal) << "closing the pane bar failed";
        }
    }
    if (gWordPaneControl)
        gWordPaneControl->CloseAll();
    // Copies: a pane may be listed while the list is walked.
    const auto panes = gCtpPanes;
    for (const auto& pane : panes) {
        if (!pane)
            continue;
        try {
            pane->DoClose();
        } catch (const win::Error& e) {
            qCWarning(lcGlobal).noquote() << "closing a pane failed:" << e.description();
        } catch (...) {
            qCWarning(lcGlobal) << "closing a pane failed";
        }
    }
    gPaneShown = false;
}

bool CGlobal::StartLauncher()
{
    // Not hidden: that would keep the launcher's window off every screen; the launcher shows its own window.
    const win::StartResult result = win::StartProgram(appPath + QStringLiteral("Dossaros.exe"), {getKind()});
    if (!result.started)
        qCWarning(lcGlobal).noquote() << "the launcher did not start:" << result.errorText;
    return result.started;
}

void CGlobal::ShowMessage(const QString& text) const
{
    controls::MsgBox(text, controls::MsgButtons::OK, gConfigBO ? gConfigBO->getCaption() : QString());
}

void CGlobal::WriteLog(const QString& text)
{
    logForm->log(text);
    qCDebug(lcGlobal).noquote() << text;
}

void CGlobal::LoadOffice2003()
{
    gCommandBarControl = std::make_unique<VCommandBarControl>(*this);
    gCommandBarControl->LoadCommandBars();
    if (isWord()) {
        gWordPaneControl = std::make_unique<VWordPaneControl>(*this);
        gWordPaneControl->LoadPanes(gWordApp);
    } else {
        gOfficeTaskPaneBar = std::make_unique<VOfficeTaskPaneBar>(*this);
        gOfficeTaskPaneBar->initTaskPanel(QStringLiteral("DossaraPane"), &OfficeBarWndProc, 0);
    }
}

void CGlobal::UnloadOffice2003()
{
    // Each part on its own: whatever fails, no bar window keeps a procedure of this add-in (the bars put the
    // procedures back when they go).
    auto step = [](const char* what, const std::function<void()>& f) {
        try {
            f();
        } catch (...) {
            qCWarning(lcGlobal) << what << "failed";
        }
    };
    step("unloading the Word pane bars", [this] {
        if (gWordPaneControl)
            gWordPaneControl->UnloadPanes();
    });
    gWordPaneControl.reset();
    step("closing the pane bar", [this] {
        if (gOfficeTaskPaneBar)
            gOfficeTaskPaneBar->CloseTaskPanel();
    });
    gOfficeTaskPaneBar.reset();
    step("unloading the command bars", [this] {
        if (gCommandBarControl)
            gCommandBarControl->UnloadCommandBars();
    });
    gCommandBarControl.reset();
}

frmLibraryPane* CGlobal::ShowPane2003()
{
    frmLibraryPane* form = nullptr;
    if (gWordPaneControl) {
        form = gWordPaneControl->ShowTemplatePane();
    } else if (gOfficeTaskPaneBar) {
        gOfficeTaskPaneBar->ShowTaskPanel();
        form = gOfficeTaskPaneBar->TaskForm();
    }
    if (form && gLibraryBO) {
        const QString key = gLibraryBO->SelectedKey;
        try {
            form->tree->Nodes().Item(key).setSelected(true);
        } catch (const win::Error& e) {
            qCInfo(lcGlobal).noquote() << "no node" << key << "in the pane:" << e.number();
        }
    }
    return form;
}
