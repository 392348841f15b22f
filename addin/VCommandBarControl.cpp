/*
 * Builds and wires the command-bar user interface. LoadCommandBars hooks the bars' update event,
 * the Print Preview button of the standard toolbar and the Save As entry of the menu bar, adds the
 * tagged Library button when none exists yet, and then gives every tagged button its own
 * VCommandBarEvent sink. A Print Preview click in Excel sets a pending flag that the next OnUpdate
 * consumes by reloading a visible task pane; in Word it starts the hidden form's timer. Save As on
 * a working copy is cancelled and replaced by the add-in's own dialog and exportCopy. Each handler
 * runs inside win::guard, so an error is logged and the host's event goes on.
 */
#include "VCommandBarControl.h"

#include "Logging.h"

#include "CDocumentControl.h"
#include "ConnectionState.h"
#include "TMemoryBO.h"
#include "TMemoryVO.h"
#include "VCommandBarEvent.h"
#include "VOfficeTaskPaneBar.h"
#include "frmHidden.h"
#include "frmLibraryPane.h"
#include "modMessages.h"
#include "modSpecialFolder.h"

#include "controls/FormInstance.h"
#include "controls/MessageBox.h"
#include "win/Error.h"
#include "win/Swallowed.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

namespace {

constexpr const char* kStepGoesOn = "the hook goes on without this step";

const QString kTag = QStringLiteral("tagDossara");
constexpr int kPrintPreview = 109;
constexpr int kSaveAs = 748;
constexpr int kMsgSaveFailed = 2501;

// Falls back to a flat 16 x 16 fill when the resource is missing. Scaling keeps the aspect ratio,
// so only a square source fills all 16 x 16.
QImage libraryIcon()
{
    QImage source(QStringLiteral(":/res/RIBBON/LIBRARY.png"));
    if (source.isNull()) {
        source = QImage(16, 16, QImage::Format_ARGB32);
        source.fill(QColor(0x2f, 0x6f, 0xb0));
    }
    return source.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// Hooks Click only when there is a control, and returns control as given, so the caller can store
// it even when FindControl found nothing. The handler gets the clicked control and the cancel flag
// from the event's second argument; whatever it leaves in cancel is written back into args[1] for
// Office.
com::Object connectClick(const com::Object& control, com::EventConnection& hook,
                         std::function<void(const com::Object&, bool&)> handler, const char* what)
{
    if (control) {
        hook = com::connectEvent(control, QStringLiteral("Click"), [handler, what](QVariantList& args) {
            win::guard(lcLibraryButton(), what, kStepGoesOn, [&] {
                bool cancel = args.value(1).toBool();
                handler(com::toObject(args.value(0)), cancel);
                args[1] = cancel;
            });
        });
    }
    return control;
}

} // namespace

VCommandBarControl::VCommandBarControl(ConnectionState& global, controls::FormInstance<frmHidden>& hidden,
                                       const std::unique_ptr<VOfficeTaskPaneBar>& bar)
    : m_global(global), m_hidden(hidden), m_bar(bar)
{
}

VCommandBarControl::~VCommandBarControl() = default;

QImage VCommandBarControl::libraryPicture()
{
    // RGB888 has no alpha, so the white fill shows through where the icon is transparent.
    QImage picture(16, 16, QImage::Format_RGB888);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(0, 0, libraryIcon());
    return picture;
}

QImage VCommandBarControl::libraryMask()
{
    const QImage icon = libraryIcon();
    // Pixels more than half opaque become black, the rest white; e.g. alpha 200 gives black, alpha
    // 100 white.
    QImage mask(16, 16, QImage::Format_RGB888);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            mask.setPixelColor(x, y, icon.pixelColor(x, y).alpha() > 127 ? Qt::black : Qt::white);
    }
    return mask;
}

void VCommandBarControl::LoadCommandBars()
{
    const com::Object app = m_global.hostApp();
    // Must come first: every later lookup and the update hook go through pCommandBars.
    pCommandBars = app.getObject(QStringLiteral("CommandBars"));
    m_update = com::connectEvent(pCommandBars, QStringLiteral("OnUpdate"), [this](QVariantList&) {
        win::guard(lcLibraryButton(), "the command-bar update", kStepGoesOn, [this] { pCommandBars_OnUpdate(); });
    });
    const com::Object standard = pCommandBars.getObject(QStringLiteral("Item"), {QStringLiteral("standard")});
    pPreviewControl = connectClick(
        standard.callObject(QStringLiteral("FindControl"), {QVariant(), kPrintPreview}), m_preview,
        [this](const com::Object& c, bool& cancel) { pPreviewControl_Click(c, cancel); }, "the Print Preview hook");

    // Excel's main menu bar has another name than Word's and PowerPoint's.
    QString menuBar = QStringLiteral("Menu Bar");
    if (m_global.isExcel())
        menuBar = QStringLiteral("Worksheet Menu Bar");
    const com::Object menu = pCommandBars.getObject(QStringLiteral("Item"), {menuBar});
    // Only Word's menu bar is reset before its Save As control is looked up.
    if (m_global.isWord())
        menu.call(QStringLiteral("Reset"));
    pSaveasControl = connectClick(
        menu.callObject(QStringLiteral("FindControl"), {QVariant(), kSaveAs, QVariant(), true, true}), m_saveas,
        [this](const com::Object& c, bool& cancel) { pSaveasControl_Click(c, cancel); }, "the Save As hook");

    // The button is added only when no control of the standard toolbar carries the tag, so a
    // reconnection does not add a second one; pLibraryButton stays empty then.
    if (!standard.callObject(QStringLiteral("FindControl"), {QVariant(), QVariant(), kTag})) {
        pLibraryButton = standard.getObject(QStringLiteral("Controls"))
                             .callObject(QStringLiteral("Add"), {1, QVariant(), QVariant(), 1, true});
        pLibraryButton.put(QStringLiteral("Style"), 1);
        // A debug connection sets no pictures on the button.
        if (!m_global.isDebug) {
            pLibraryButton.put(QStringLiteral("Picture"), libraryPicture());
            pLibraryButton.put(QStringLiteral("Mask"), libraryMask());
        }
        pLibraryButton.put(QStringLiteral("DescriptionText"), QStringLiteral("Library"));
        pLibraryButton.put(QStringLiteral("Enabled"), true);
        pLibraryButton.put(QStringLiteral("TooltipText"), m_global.gConfigBO->getConfigVO()->ribbonName());
        pLibraryButton.put(QStringLiteral("Tag"), kTag);
    }
    // Runs whether the button was just added or was already there.
    HookLibraryButtons();
}

void VCommandBarControl::HookLibraryButtons()
{
    // The old sinks go first, so each tagged control ends up with one sink.
    pLibraryEvents.clear();
    // FindControls searches all bars, so tagged buttons on any bar are hooked; an empty result
    // means there are none.
    const com::Object found = pCommandBars.callObject(QStringLiteral("FindControls"), {QVariant(), QVariant(), kTag});
    if (!found)
        return;
    for (const QVariant& item : found.items()) {
        auto sink = std::make_unique<VCommandBarEvent>(m_global);
        sink->setCmdCtrl(com::toObject(item));
        pLibraryEvents.push_back(std::move(sink));
    }
}

void VCommandBarControl::UnloadCommandBars()
{
    // Only the Print Preview hook is disconnected here; m_update and m_saveas stay connected, with
    // pCommandBars and pSaveasControl.
    m_preview.disconnect();
    pPreviewControl = com::Object();
    pLibraryButton = com::Object();
    pLibraryEvents.clear();
}

void VCommandBarControl::pPreviewControl_Click(const com::Object&, bool&)
{
    // In Excel the reaction waits for the next OnUpdate of the bars.
    if (m_global.isExcel())
        pPrintPreviewPending = true;
    else if (m_global.isWord())
        // Only Word has pane bars that follow print preview.
        m_hidden->timerWordPreview.start();
}

void VCommandBarControl::pCommandBars_OnUpdate()
{
    // Acts only on a flag left by an Excel Print Preview click; the flag is cleared before the bar
    // is looked at, so one click reloads at most once.
    if (!pPrintPreviewPending || !m_global.isExcel())
        return;
    pPrintPreviewPending = false;
    VOfficeTaskPaneBar* bar = m_bar.get();
    // A bar not made yet, or a hidden pane, only consumes the flag.
    if (!bar || !bar->isTaskPanelVisible())
        return;
    // The pane is rebuilt in this order: unload the form, load it again, show it.
    bar->UnloadTaskPanelForm();
    bar->loadTaskForm();
    bar->ShowTaskPanel();
}

com::Object VCommandBarControl::activeDocument() const
{
    const com::Object app = m_global.hostApp();
    // Excel gives its active workbook directly; Word and PowerPoint are checked for an open
    // document first, so an empty collection gives an empty object rather than a read of the
    // active one.
    if (m_global.isExcel())
        return app.getObject(QStringLiteral("ActiveWorkbook"));
    const QString collection = m_global.isWord() ? QStringLiteral("Documents") : QStringLiteral("Presentations");
    if (app.getObject(collection).get(QStringLiteral("Count")).toInt() == 0)
        return {};
    return app.getObject(m_global.isWord() ? QStringLiteral("ActiveDocument") : QStringLiteral("ActivePresentation"));
}

void VCommandBarControl::pSaveasControl_Click(const com::Object&, bool& CancelDefault)
{
    // Each early return leaves CancelDefault as it was, so Office's own Save As runs: no memory
    // layer, no active document, or a file that is not a working copy.
    if (!m_global.gMemoryBO)
        return;
    const com::Object doc = activeDocument();
    if (!doc)
        return;
    const QString fullName = doc.get(QStringLiteral("FullName")).toString();
    if (!m_global.gMemoryBO->isVirtualFile(fullName))
        return;
    // Decided before anything can fail: the built-in Save As never runs on such a working copy.
    CancelDefault = true;
    // The record's caption is the suggested name, else the working copy's file name, prefixed with
    // the documents folder when that is known.
    const auto vo = m_global.gMemoryBO->getVOByVirtualName(fullName);
    const QString name = vo ? vo->getCaption() : QFileInfo(fullName).fileName();
    const QString folder = modSpecialFolder::GetMyDocumentsFolder();
    const com::Object dialog = m_global.hostApp().callObject(QStringLiteral("FileDialog"), {2});
    dialog.put(QStringLiteral("InitialFileName"), folder.isEmpty() ? name : QDir(folder).filePath(name));
    // Any result but -1 leaves without saving, and the working copy stays as it was.
    if (dialog.call(QStringLiteral("Show")).toInt() != -1)
        return;
    const QString path = dialog.call(QStringLiteral("SelectedItems"), {1}).toString();
    // Word's Password cannot be read back: the working copy's own record knows it.
    exportCopy(doc, path, vo ? vo->getVirtualPassword(QString()) : QString());
}

void VCommandBarControl::exportCopy(const com::Object& doc, const QString& path, const QString& password)
{
    // The name before the save is the test of success: only a SaveAs that moved the document
    // changes FullName.
    const QString before = doc.get(QStringLiteral("FullName")).toString();
    QString failure;
    try {
        // Excel passes an empty string in SaveAs's password position; Word and PowerPoint clear
        // the Password property before SaveAs, so the export is written without the document
        // password.
        if (m_global.isExcel()) {
            doc.call(QStringLiteral("SaveAs"), {path, QVariant(), QString(), QVariant(), QVariant(), QVariant(), 1});
        } else if (m_global.isWord()) {
            doc.put(QStringLiteral("Password"), QString());
            doc.call(QStringLiteral("SaveAs"), {path});
        } else {
            doc.put(QStringLiteral("Password"), QString());
            doc.call(QStringLiteral("SaveAs"), {path, 1, -2});
        }
    } catch (...) {
        // Any exception becomes its description and is handled below, not rethrown.
        failure = win::currentErrorDescription();
    }
    bool exported = false;
    // Exported only when nothing failed and the document now has a new name; if FullName cannot be
    // read, exported stays false.
    win::guard(lcLibraryButton(), "reading the exported name", kStepGoesOn,
               [&] { exported = failure.isEmpty() && doc.get(QStringLiteral("FullName")).toString() != before; });
    if (exported)
        return;
    // The working copy keeps its document password: later saves still write it sealed.
    win::guard(lcLibraryButton(), "putting the document password back", kStepGoesOn,
               [&] { doc.put(QStringLiteral("Password"), password); });
    // A failure shows message 2501 with the error text on the next line; a save that ran without
    // error but kept the old name only gets its password back.
    if (!failure.isEmpty()) {
        controls::MsgBox(LoadResString(kMsgSaveFailed) + QStringLiteral("\n") + failure, controls::MsgButtons::OK,
                         m_global.gConfigBO->getCaption(), controls::MsgIcon::Exclamation);
    }
}
