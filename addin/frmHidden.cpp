#include "frmHidden.h"

#include "CDocumentControl.h"
#include "CGlobal.h"
#include "MLibraryPane.h"
#include "VWordPaneControl.h"
#include "frmLibraryPane.h"
#include "modMessages.h"

#include "controls/PopupMenu.h"
#include "win/MessageLoop.h"

namespace {

constexpr int kPrintPreview = 4;

// Items named ...S<digit> are the separators.
void addItems(controls::PopupMenu& menu, std::initializer_list<const char*> items)
{
    for (const char* item : items) {
        const QString name = QLatin1String(item);
        const bool separator = name.size() > 2 && name.back().isDigit() && name.at(name.size() - 2) == QLatin1Char('S');
        menu.addItem(name, separator ? QStringLiteral("-") : name);
    }
}

} // namespace

frmHidden::frmHidden(CGlobal& global) : controls::Form(QStringLiteral("frmHidden")), m_global(global)
{
    mnuOperate = new controls::PopupMenu(this, QStringLiteral("mnuOperate"));
    addItems(*mnuOperate, {"miOperateDeploy", "miOperateS1", "miOperateSwitch", "miOperateLock", "miOperateS3",
                           "miOperateAbout", "miOperateS4", "miOperateClose"});
    mnuFolder = new controls::PopupMenu(this, QStringLiteral("mnuFolder"));
    addItems(*mnuFolder, {"miAddFolder", "miAddWord", "miAddExcel", "miAddPowerPoint", "miFolderS1", "miModifyFolder",
                          "miDeleteFolder", "miFolderS2", "miFolderRefresh"});
    mnuFile = new controls::PopupMenu(this, QStringLiteral("mnuFile"));
    addItems(*mnuFile, {"miModifyFile", "miDeleteFile"});
    for (controls::PopupMenu* menu : {mnuOperate, mnuFolder, mnuFile}) {
        connect(menu, &controls::PopupMenu::itemChosen, this,
                [this](const QString& name) { guarded("a pane menu item", [&] { menuItem(name); }); });
    }
    LoadMenuCaptions();
    timerWordPreview.setInterval(10);
    connect(&timerWordPreview, &QTimer::timeout, this, [this] {
        QPointer<frmHidden> self(this);
        bool ticked = false;
        guarded("the print-preview watch", [&] {
            timerWordPreview_Timer();
            ticked = true;
        });
        // A watch that cannot look at Word stops instead of failing every 10 ms.
        if (self && !ticked)
            timerWordPreview.stop();
    });
}

frmHidden::~frmHidden() = default;

void frmHidden::LoadMenuCaptions()
{
    const std::pair<const char*, int> items[] = {
        {"miOperateDeploy", 2111}, {"miOperateSwitch", 2105}, {"miOperateLock", 2101},   {"miOperateAbout", 2028},
        {"miOperateClose", 2115},  {"miAddFolder", 2121},     {"miAddWord", 2122},       {"miAddExcel", 2123},
        {"miAddPowerPoint", 2124}, {"miFolderRefresh", 2120}, {"miModifyFolder", 2128},  {"miModifyFile", 2128},
        {"miDeleteFolder", 2129},  {"miDeleteFile", 2129},
    };
    for (const auto& [name, id] : items) {
        for (controls::PopupMenu* menu : {mnuOperate, mnuFolder, mnuFile})
            menu->setItemCaption(QLatin1String(name), LoadResString(id));
    }
}

void frmHidden::menuItem(const QString& name)
{
    if (name == QLatin1String("miOperateClose")) {
        // Only the bar of the pane that opened the menu closes.
        if (QPointer<frmLibraryPane> form = TaskForm)
            form->DoClose();
        return;
    }
    const std::shared_ptr<MLibraryPane> pane = pTree.lock();
    if (!pane)
        return;
    if (name == QLatin1String("miOperateDeploy"))
        pane->DoDeploy();
    else if (name == QLatin1String("miOperateSwitch")) {
        pane->DoSwitch();
        pane->DoClose();
    } else if (name == QLatin1String("miOperateLock")) {
        pane->DoLock();
        pane->DoClose();
    } else if (name == QLatin1String("miOperateAbout"))
        pane->DoAbout();
    else if (name == QLatin1String("miAddFolder"))
        pane->DoAddFolder();
    else if (name == QLatin1String("miAddWord"))
        pane->DoAdd(QStringLiteral("word"));
    else if (name == QLatin1String("miAddExcel"))
        pane->DoAdd(QStringLiteral("excel"));
    else if (name == QLatin1String("miAddPowerPoint"))
        pane->DoAdd(QStringLiteral("ppt"));
    else if (name == QLatin1String("miModifyFolder"))
        pane->DoModifyFolder();
    else if (name == QLatin1String("miDeleteFolder"))
        pane->DoDeleteFolder();
    else if (name == QLatin1String("miFolderRefresh"))
        pane->DoFolderRefresh();
    else if (name == QLatin1String("miModifyFile"))
        pane->DoModify();
    else if (name == QLatin1String("miDeleteFile"))
        pane->DoDelete();
}

void frmHidden::timerWordPreview_Timer()
{
    QPointer<frmHidden> self(this);
    win::DoEvents();
    // What the pump may have changed is read again after it.
    if (!self)
        return;
    VWordPaneControl* panes = m_global.gWordPaneControl.get();
    if (!m_global.gWordApp || !panes) {
        timerWordPreview.stop();
        return;
    }
    bool waiting = false;
    const com::Object documents = m_global.gWordApp.getObject(QStringLiteral("Documents"));
    if (documents.get(QStringLiteral("Count")).toInt() > 0) {
        const com::Object window = m_global.gWordApp.getObject(QStringLiteral("ActiveWindow"));
        if (window && window.getObject(QStringLiteral("View")).get(QStringLiteral("Type")).toInt() == kPrintPreview) {
            panes->SetPrintPreviewed(
                m_global.gWordApp.getObject(QStringLiteral("ActiveDocument")).get(QStringLiteral("FullName")).toString());
            waiting = true;
        }
    }
    if (!waiting && !panes->checkExistPrintPreviewed())
        timerWordPreview.stop();
}
