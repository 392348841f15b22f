/*
 * Builds the three shared popup menus and sends each chosen item to menuItem inside a guard, so
 * that a failing command ends only itself. It also runs the print-preview watch on a 10 ms timer,
 * which this constructor sets up but does not start. menuItem sends the close item to the pane
 * form in TaskForm and every other item to the pane commands held weakly in pTree. Each watch tick
 * pumps messages and checks whether Word's active window is in print preview. If so, it hands the
 * active document's full name to the pane bars.
 */
#include "frmHidden.h"

#include "HostFacts.h"
#include "HostInterfaces.h"
#include "Logging.h"
#include "MLibraryPane.h"
#include "PaneMenus.h"
#include "modMessages.h"

#include "controls/PopupMenu.h"
#include "controls/TreeView.h"
#include "win/MessageLoop.h"
#include "win/Swallowed.h"

namespace {

// The value of Word's View.Type that the watch compares with the active window's view.
constexpr int kPrintPreview = 4;

} // namespace

frmHidden::frmHidden(const HostFacts& host, std::function<IPrintPreviewPanes*()> wordPanes)
    : controls::Form(QStringLiteral("frmHidden")), m_host(host), m_wordPanes(std::move(wordPanes))
{
    mnuOperate = panemenus::makeMenu(this, QStringLiteral("mnuOperate"), panemenus::kOperateItems);
    mnuFolder = panemenus::makeMenu(this, QStringLiteral("mnuFolder"), panemenus::kFolderItems);
    mnuFile = panemenus::makeMenu(this, QStringLiteral("mnuFile"), panemenus::kFileItems);
    for (controls::PopupMenu* menu : {mnuOperate, mnuFolder, mnuFile}) {
        connect(menu, &controls::PopupMenu::itemChosen, this, [this](const QString& name) {
            win::guard(lcCommands(), "a pane menu item", "only this command ends", [&] { menuItem(name); });
        });
    }
    panemenus::loadCaptions({mnuOperate, mnuFolder, mnuFile}, [](int id) { return LoadResString(id); });
    timerWordPreview.setInterval(10);
    connect(&timerWordPreview, &QTimer::timeout, this, [this] {
        // A tick pumps messages, which can delete this form, so the timer is touched only while
        // the form still exists; ticked stays false when the tick did not run to its end.
        QPointer<frmHidden> self(this);
        bool ticked = false;
        win::guard(lcCommands(), "the print-preview watch", "the watch stops", [&] {
            timerWordPreview_Timer();
            ticked = true;
        });
        // A watch that cannot look at Word stops instead of failing every 10 ms.
        if (self && !ticked)
            timerWordPreview.stop();
    });
}

frmHidden::~frmHidden() = default;

void frmHidden::menuItem(const QString& name)
{
    // The close item never reaches the pane commands.
    if (name == QLatin1String("miOperateClose")) {
        // Only the bar of the pane that opened the menu closes.
        if (auto* form = dynamic_cast<IPaneBarForm*>(TaskForm.data()))
            form->DoClose();
        return;
    }
    // The weak pointer locks to null once the pane that last opened a menu is gone, and the item
    // is then dropped; the third argument is false when no tree is remembered, when it was
    // destroyed, or when it has no selection.
    if (const std::shared_ptr<MLibraryPane> pane = pTree.lock())
        panemenus::choose(*pane, name, menuTree && menuTree->SelectedItem());
}

void frmHidden::timerWordPreview_Timer()
{
    QPointer<frmHidden> self(this);
    // Pumping can run any handler, including one that deletes this form.
    win::DoEvents();
    // What the pump may have changed is read again after it.
    if (!self)
        return;
    // The bars are asked for again on every tick; an empty callback counts as no bars.
    IPrintPreviewPanes* panes = m_wordPanes ? m_wordPanes() : nullptr;
    const com::Object& word = m_host.gWordApp;
    if (!word || !panes) {
        timerWordPreview.stop();
        return;
    }
    // waiting is set only when a document is open, an active window exists and its view is print
    // preview.
    bool waiting = false;
    const com::Object documents = word.getObject(QStringLiteral("Documents"));
    if (documents.get(QStringLiteral("Count")).toInt() > 0) {
        const com::Object window = word.getObject(QStringLiteral("ActiveWindow"));
        if (window && window.getObject(QStringLiteral("View")).get(QStringLiteral("Type")).toInt() == kPrintPreview) {
            panes->SetPrintPreviewed(
                word.getObject(QStringLiteral("ActiveDocument")).get(QStringLiteral("FullName")).toString());
            waiting = true;
        }
    }
    // Outside preview, the watch keeps running as long as a bar still records a previewed
    // document.
    if (!waiting && !panes->checkExistPrintPreviewed())
        timerWordPreview.stop();
}
