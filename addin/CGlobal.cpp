/*
 * Builds, shows, closes and tears down the Office-side parts of one connection. The constructor
 * points the shared callbacks in m_roads at this object. LoadOffice2003 makes the command bars and
 * then either Word's pane bars or the single pane bar; the destructor unloads the bars, then the
 * forms, then the business objects. closePanes, showPane2003 and paneCommands each look at every
 * pane holder the connection may have: the panes in gCtpPanes, the single pane bar and Word's
 * per-window bars. Teardown steps run under win::guard, so a failure is logged and the later steps
 * still run.
 */
#include "CGlobal.h"

#include "Logging.h"

#include "CLibraryPane.h"
#include "TLibraryBO.h"
#include "VCommandBarControl.h"
#include "VOfficeTaskPaneBar.h"
#include "VRibbonControl.h"
#include "VWordPaneControl.h"
#include "controls/TreeView.h"
#include "frmLibraryPane.h"
#include "win/Error.h"
#include "win/ShownName.h"
#include "win/Swallowed.h"

CGlobal::CGlobal(QString path)
    : ConnectionState(std::move(path)), hiddenForm([this] {
          return std::make_unique<frmHidden>(*this, [this]() -> IPrintPreviewPanes* { return gWordPaneControl.get(); });
      })
{
    // Every callback captures this, so none may run once this object is destroyed.
    m_roads.closePanes = [this] { closePanes(); };
    m_roads.showPane2003 = [this] { return showPane2003(); };
    m_roads.paneMenus = [this]() -> controls::FormInstance<frmHidden>& { return hiddenForm; };
    m_roads.deploy = [this] { deployForm->DoDeploy(*this); };
    m_roads.paneCommands = [this] { return paneCommands(); };
}

CGlobal::~CGlobal()
{
    // Bars go before forms: the command bar control was given a reference to hiddenForm when it
    // was made.
    UnloadOffice2003();
    UnloadForms();
    FreeBusinessObjects();
}

void CGlobal::UnloadForms()
{
    const auto unload = [](const char* form, auto& instance) {
        win::guard(lcGlobal(), form, "the other forms are unloaded all the same", [&] { instance.unload(); });
    };
    unload("unloading frmName", nameForm);
    unload("unloading frmPassword", passwordForm);
    unload("unloading frmDeploy", deployForm);
    unload("unloading frmHidden", hiddenForm);
    unload("unloading frmAbout", aboutForm);
}

void CGlobal::closePanes()
{
    if (gOfficeTaskPaneBar) {
        win::guard(lcGlobal(), "closing the pane bar", "the other panes are closed all the same",
                   [this] { gOfficeTaskPaneBar->CloseTaskPanel(); });
    }
    if (gWordPaneControl)
        gWordPaneControl->CloseAll();
    // Copies: a pane may be listed while the list is walked.
    const auto panes = gCtpPanes;
    for (const auto& pane : panes) {
        if (pane) {
            win::guard(lcGlobal(), "closing a pane", "the other panes are closed all the same",
                       [&] { pane->DoClose(); });
        }
    }
    // Reached even when a close failed, since each close is guarded.
    setPaneShown(false);
}

std::vector<std::shared_ptr<CLibraryPane>> CGlobal::paneCommands() const
{
    std::vector<std::shared_ptr<CLibraryPane>> all;
    const auto add = [&all](const std::shared_ptr<CLibraryPane>& commands) {
        if (commands)
            all.push_back(commands);
    };
    for (const auto& pane : gCtpPanes) {
        if (pane)
            add(std::dynamic_pointer_cast<CLibraryPane>(pane->pPane()));
    }
    if (gOfficeTaskPaneBar && gOfficeTaskPaneBar->TaskForm())
        add(gOfficeTaskPaneBar->TaskForm()->pTree);
    if (gWordPaneControl) {
        for (const auto& [handle, bar] : gWordPaneControl->panes) {
            if (bar && bar->TaskForm())
                add(bar->TaskForm()->pTree);
        }
    }
    return all;
}

void CGlobal::LoadOffice2003()
{
    // Made before the pane bar, so gOfficeTaskPaneBar is still empty at this point.
    gCommandBarControl = std::make_unique<VCommandBarControl>(*this, hiddenForm, gOfficeTaskPaneBar);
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
    const char* why = "the other bars are released all the same";
    win::guard(lcGlobal(), "unloading the Word pane bars", why, [this] {
        if (gWordPaneControl)
            gWordPaneControl->UnloadPanes();
    });
    // Released even when unloading failed, so a later unload finds nothing to close again.
    gWordPaneControl.reset();
    win::guard(lcGlobal(), "closing the pane bar", why, [this] {
        if (gOfficeTaskPaneBar)
            gOfficeTaskPaneBar->CloseTaskPanel();
    });
    gOfficeTaskPaneBar.reset();
    win::guard(lcGlobal(), "unloading the command bars", why, [this] {
        if (gCommandBarControl)
            gCommandBarControl->UnloadCommandBars();
    });
    gCommandBarControl.reset();
}

frmLibraryPane* CGlobal::showPane2003()
{
    frmLibraryPane* form = nullptr;
    // LoadOffice2003 makes only one of the two, so at most one branch has anything to show.
    if (gWordPaneControl) {
        form = gWordPaneControl->ShowTemplatePane();
    } else if (gOfficeTaskPaneBar) {
        gOfficeTaskPaneBar->ShowTaskPanel();
        form = gOfficeTaskPaneBar->TaskForm();
    }
    if (form && gLibraryBO) {
        const QString key = gLibraryBO->SelectedKey;
        // A key the tree does not hold raises win::Error; it is only logged, and the pane is still
        // marked shown and returned.
        try {
            form->tree->Nodes().Item(key).setSelected(true);
        } catch (const win::Error& e) {
            qCInfo(lcGlobal).noquote() << "no node" << win::shownName(key) << "in the pane:" << e.number();
        }
    }
    setPaneShown(true);
    return form;
}
