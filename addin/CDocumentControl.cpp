/*
 * Implements the document handling that the Office hosts share, and the shared rules of their
 * event sinks. DoOpen first looks for a document already open, by its working copy's virtual name
 * and then by the key itself. Otherwise it asks TMemoryBO for a working copy, reports any refusal,
 * and hands the record to the subclass's openRecord. Saves of working copies go through
 * saveAndWriteBack, which marks the record unsent, lets the host save and then writes the copy
 * back to the library. beforeSave and beforeClose route through saveAndWriteBack and return the
 * value for Cancel. Every handler registered through on runs inside a guard, so its exceptions are
 * logged there.
 */
#include "CDocumentControl.h"

#include "Logging.h"

#include "ConnectionState.h"
#include "SavingMark.h"
#include "TConfigBO.h"
#include "TMemoryBO.h"
#include "VCtpLibraryPane.h"
#include "controls/MessageBox.h"
#include "modMessages.h"
#include "win/Error.h"
#include "win/ShownName.h"
#include "win/Swallowed.h"

#include <QDir>
#include <QLoggingCategory>
#include <exception>

namespace {

// Reason logged by the guards in this file when a step fails and the surrounding code carries on.
constexpr const char* kStepGoesOn = "the handler goes on without this step";

// Message numbers passed to LoadResString for the texts shown by report.
constexpr int kMsgSaveFailed = 2501;
constexpr int kMsgReadOnly = 2571;
constexpr int kMsgFtpFailed = 1533;

// The host's FullName: the path matched against working-copy virtual names and library files.
QString fullNameOf(const com::Object& doc)
{
    return doc.get(QStringLiteral("FullName")).toString();
}

// The document's file name: the last part of its tree key.
QString captionOf(const QString& key)
{
    // lastIndexOf gives -1 when there is no backslash, so mid(0) returns the whole key;
    // "\Reports\q1.xlsx" gives "q1.xlsx".
    return key.mid(key.lastIndexOf(QLatin1Char('\\')) + 1);
}

// Clearing Saved makes a later close ask again; a null document is skipped.
void markUnsaved(const com::Object& doc)
{
    try {
        if (doc)
            doc.put(QStringLiteral("Saved"), false);
    } catch (...) {
        win::logSwallowed(lcDocuments(), "markUnsaved", "a document gone away asks nothing at its close");
    }
}

} // namespace

void CDocumentControl::report(const QString& text) const
{
    // Without a configuration the message box gets an empty title.
    const QString title = m_global.gConfigBO ? m_global.gConfigBO->getCaption() : QString();
    controls::MsgBox(text, controls::MsgButtons::OK, title, controls::MsgIcon::Exclamation);
}

com::Object CDocumentControl::findDocument(const QString& fullName) const
{
    // Both sides are lowered, so paths that differ only in letter case match.
    const QString wanted = fullName.toLower();
    // Walks the host collection that the subclass names (Workbooks for Excel).
    for (const QVariant& item : application().getObject(collectionName()).items()) {
        const com::Object doc = com::toObject(item);
        if (fullNameOf(doc).toLower() == wanted)
            return doc;
    }
    // A null object means no match; callers test it through its boolean conversion.
    return {};
}

com::Object CDocumentControl::findOpenDocument(const QString& key, const std::shared_ptr<TConfigLibVO>& lib) const
{
    TMemoryBO& memory = *m_global.gMemoryBO;
    // Uses the given library, else the current one; a registered working copy is looked up first,
    // because the host opened it under its virtual name.
    if (const auto vo = memory.getVOByRealName(lib ? *lib : *m_global.gConfigBO->curLib(), key)) {
        if (const com::Object doc = findDocument(vo->virtualname))
            return doc;
    }
    // Fallback: a document opened directly under the key's own path.
    return findDocument(key);
}

std::shared_ptr<TMemoryVO> CDocumentControl::recordOf(const com::Object& doc) const
{
    // Null when the document's path is not a registered virtual name.
    return m_global.gMemoryBO->getVOByVirtualName(fullNameOf(doc));
}

void CDocumentControl::bringForward(const com::Object& doc)
{
    // Windows(1) is the document's first window; a hidden one is shown before Activate.
    const com::Object window = doc.callObject(QStringLiteral("Windows"), {1});
    if (!window.get(QStringLiteral("Visible")).toBool())
        window.put(QStringLiteral("Visible"), true);
    doc.call(QStringLiteral("Activate"));
}

void CDocumentControl::DoOpen(const QString& key, const std::shared_ptr<TConfigLibVO>& lib)
{
    // Any exception that escapes the body is logged and swallowed here, so DoOpen itself never
    // throws.
    win::guard(lcDocuments(), "DoOpen", kStepGoesOn, [&] {
        const auto library = lib ? lib : m_global.gConfigBO->curLib();
        // An open copy is only brought forward; no working copy is fetched again.
        if (const com::Object doc = findOpenDocument(key, library)) {
            bringForward(doc);
            return;
        }
        TMemoryBO& memory = *m_global.gMemoryBO;
        TMemoryBO::Refusal why = TMemoryBO::Refusal::None;
        QString keptAs;
        const auto registered = memory.getVOByRealName(*library, key);
        // Read before the record is refreshed, for the FTP message below.
        const bool hadEdits = registered && registered->writeBackFailed;
        const QString caption = win::shownName(captionOf(key));
        std::shared_ptr<TMemoryVO> vo;
        try {
            // A registered record is refreshed against the library, otherwise a new one is made;
            // either call fills why when it declines, and currentMemoryVO fills keptAs with where
            // unsent edits were put.
            vo = registered ? memory.currentMemoryVO(registered, &why, &keptAs) : memory.newMemoryVO(library, key, &why);
        } catch (...) {
            // The library's file could not be read (gone, unreadable, not a regular file): nothing opens.
            const QString reason = win::currentErrorDescription();
            qCWarning(lcDocuments).noquote() << "no working copy of" << win::shownName(key) << "reason:" << reason;
            report(QStringLiteral("%1 could not be opened.\n%2").arg(caption, reason));
            return;
        }
        // Reported even when vo turns out null, so the person learns of the kept file either way.
        if (!keptAs.isEmpty())
            report(QStringLiteral("%1 was changed in the library since it was opened here, and the edits made here "
                                  "never reached the library. They are kept in %2.")
                       .arg(caption, QDir::toNativeSeparators(keptAs)));
        // Refusals other than the three handled below produce only this log line.
        if (!vo) {
            qCInfo(lcDocuments).noquote() << "no working copy of" << win::shownName(key) << "reason" << static_cast<int>(why);
            // The person learns why nothing opens; a document of another lock password stays silent.
            if (why == TMemoryBO::Refusal::FtpUnreachable)
                report(LoadResString(kMsgFtpFailed) + QStringLiteral("\n%1 was not opened.").arg(caption) +
                       (hadEdits && keptAs.isEmpty()
                            ? QStringLiteral(" The edits made here that never reached the library are kept.")
                            : QString()));
            else if (why == TMemoryBO::Refusal::NotDownloaded)
                report(QStringLiteral("%1 was not opened: the FTP server did not send it.").arg(caption));
            else if (why == TMemoryBO::Refusal::LockedAway)
                report(QStringLiteral("%1 was not opened: it is locked with a password that the library \"%2\" "
                                      "does not have.")
                           .arg(caption, library->name()));
            return;
        }
        try {
            openRecord(*vo);
        } catch (...) {
            const QString reason = win::currentErrorDescription();
            qCWarning(lcDocuments).noquote() << "opening" << win::shownName(key) << "failed:" << reason;
            // A copy that did not open is fetched anew at the next try, unless it holds edits of its own.
            win::guard(lcDocuments(), "withdrawing a copy that did not open", kStepGoesOn, [&] {
                // Removed only when it holds no failed write-back and the host shows no document
                // under its virtual name.
                if (!vo->writeBackFailed && !findDocument(vo->virtualname))
                    memory.removeMemoryVO(*vo);
            });
            report(QStringLiteral("%1 could not be opened. It may be damaged.\n%2").arg(caption, reason));
        }
    });
}

void CDocumentControl::DoSave(const com::Object& doc)
{
    // The result is dropped; saveAndWriteBack reports its own failures.
    saveAndWriteBack(doc);
}

bool CDocumentControl::saveAndWriteBack(const com::Object& given, bool* keptAside)
{
    com::Object doc;
    try {
        // Inside the try, so that a missing active document is reported like any other save
        // failure.
        doc = given ? given : activeDocument();
        TMemoryBO& memory = *m_global.gMemoryBO;
        const QString fullName = fullNameOf(doc);
        // A document that is not a working copy is saved by the host alone, with no write-back.
        if (!memory.isVirtualFile(fullName)) {
            doc.call(QStringLiteral("Save"));
            return true;
        }
        const auto vo = memory.getVOByVirtualName(fullName);
        // Marked before the host writes the copy: a kill while it writes leaves the edit to the next sweep.
        memory.markUnsent(*vo);
        {
            // The mark's scope ends right after the host's Save, before the write-back.
            SavingMark mark(*vo);
            doc.call(QStringLiteral("Save"));
        }
        // Only a save that happened is written back: a cancelled one left the working copy as it was.
        if (!doc.get(QStringLiteral("Saved")).toBool())
            throw win::Error(
                TMemoryBO::kErrWriteBack,
                QStringLiteral("%1 was not saved, so the library did not receive it.").arg(vo->getCaption()));
        // saveMemoryVO returns a non-empty path when a conflicting library change forced the edit
        // aside; the save still counts as done.
        if (const QString kept = memory.saveMemoryVO(*vo); !kept.isEmpty()) {
            if (keptAside)
                *keptAside = true;
            win::guard(lcDocuments(), "reporting a conflicting edit", kStepGoesOn,
                       [&] { report(TMemoryBO::conflictText(*vo, kept)); });
        }
        return true;
    } catch (...) {
        const QString reason = win::currentErrorDescription();
        qCWarning(lcDocuments).noquote() << "saving failed:" << reason;
        markUnsaved(doc);
        win::guard(lcDocuments(), "reporting a failed save", kStepGoesOn,
                   [&] { report(LoadResString(kMsgSaveFailed) + QStringLiteral("\n") + reason); });
        return false;
    }
}

bool CDocumentControl::DoSaveAs(const QString& key, const com::Object& given, const std::shared_ptr<TConfigLibVO>& lib)
{
    const com::Object app = application();
    // Screen updating is turned off only when the subclass allows it; ScreenBack turns it on again
    // on every return path.
    const bool screen = switchesScreenUpdating();
    if (screen)
        win::guard(lcDocuments(), "ScreenUpdating", kStepGoesOn,
                   [&] { app.put(QStringLiteral("ScreenUpdating"), false); });
    // Holds a reference to app, which is declared before it and so outlives it.
    struct ScreenBack
    {
        const com::Object& app;
        bool on;
        ~ScreenBack()
        {
            if (on)
                win::guard(lcDocuments(), "ScreenUpdating", kStepGoesOn,
                           [this] { app.put(QStringLiteral("ScreenUpdating"), true); });
        }
    } screenBack{app, screen};

    // Logs, reports and returns false, so each failure path ends in one statement.
    const auto fail = [this](const QString& reason) {
        qCWarning(lcDocuments).noquote() << "saving into the library failed:" << reason;
        win::guard(lcDocuments(), "reporting a failed save", kStepGoesOn,
                   [&] { report(LoadResString(kMsgSaveFailed) + QStringLiteral("\n") + reason); });
        return false;
    };

    com::Object doc;
    std::shared_ptr<TMemoryVO> vo;
    try {
        doc = given ? given : activeDocument();
        if (!doc)
            throw win::Error(com::kErrObjectNotSet, QStringLiteral("No document is open."));
        // addMemoryVO creates the record and its working copy for the key in the given or the
        // current library.
        vo = m_global.gMemoryBO->addMemoryVO(lib ? lib : m_global.gConfigBO->curLib(), key);
    } catch (...) {
        return fail(win::currentErrorDescription());
    }
    try {
        m_global.gMemoryBO->markUnsent(*vo);
        SavingMark mark(*vo);
        saveAsRecord(key, doc, *vo);
        // A SaveAs that was cancelled or landed elsewhere leaves a different path; the path must
        // equal the virtual name, letter case ignored, or the save counts as failed.
        if (fullNameOf(doc).toLower() != vo->virtualname.toLower())
            throw win::Error(TMemoryBO::kErrWriteBack, QStringLiteral("The document was not saved."));
    } catch (...) {
        // Nothing reached the library: the record and its reserved working copy go.
        const QString reason = win::currentErrorDescription();
        win::guard(lcDocuments(), "withdrawing the record", kStepGoesOn,
                   [&] { m_global.gMemoryBO->removeMemoryVO(*vo); });
        return fail(reason);
    }
    // A write-back that fails after a good SaveAs leaves written false, but the caption and
    // commands below are still updated.
    bool written = true;
    try {
        SavingMark mark(*vo);
        if (const QString kept = m_global.gMemoryBO->saveMemoryVO(*vo); !kept.isEmpty())
            win::guard(lcDocuments(), "reporting a conflicting edit", kStepGoesOn,
                       [&] { report(TMemoryBO::conflictText(*vo, kept)); });
    } catch (...) {
        // The document is the working copy now and keeps its record: a later save writes it back.
        written = false;
        markUnsaved(doc);
        fail(win::currentErrorDescription());
    }
    // Each update runs in its own guard, so a failed caption does not stop the command update.
    win::guard(lcDocuments(), "caption after saving into the library", kStepGoesOn,
               [&] { showSavedCaption(doc, *vo); });
    win::guard(lcDocuments(), "commands after saving into the library", kStepGoesOn, [&] {
        // Under Office 2003 the listed command-bar controls are disabled for the working copy;
        // later versions have the ribbon invalidated instead.
        if (m_global.is2003)
            enableCommandBar(false);
        else if (m_global.gRibbonUI)
            m_global.gRibbonUI.call(QStringLiteral("Invalidate"));
    });
    return written;
}

void CDocumentControl::enableCommandBar(bool enabled)
{
    // Each id is looked up with FindControls; ids with no match are skipped, and every match gets
    // the same Enabled value.
    const com::Object bars = application().getObject(QStringLiteral("CommandBars"));
    for (int id : controlIds()) {
        const com::Object found =
            bars.callObject(QStringLiteral("FindControls"), {com::named(QStringLiteral("Id"), id)});
        if (!found)
            continue;
        for (const QVariant& item : found.items())
            com::toObject(item).put(QStringLiteral("Enabled"), enabled);
    }
}

void CHostEvent::setApplication(const com::Object& application)
{
    // Old connections are dropped first, so a new or null application never leaves handlers on the
    // previous one; hook runs only for a non-null application.
    m_connections.clear();
    m_app = application;
    if (m_app)
        hook();
}

void CHostEvent::on(const QString& event, std::function<void(QVariantList&)> handler)
{
    // Copied as Latin-1 bytes held by the lambda, so the guard's label stays valid for as long as
    // the handler lives.
    const QByteArray name = event.toLatin1();
    m_connections.push_back(com::connectEvent(m_app, event, [name, handler = std::move(handler)](QVariantList& args) {
        win::guard(lcDocuments(), name.constData(), kStepGoesOn, [&] { handler(args); });
    }));
}

CDocumentControl* CHostEvent::control() const
{
    // documentControl is held as the interface; a null one or one of another type raises error 91.
    auto* control = dynamic_cast<CDocumentControl*>(m_global.documentControl.get());
    if (!control)
        throw win::Error(com::kErrObjectNotSet, QStringLiteral("No document handler"));
    return control;
}

bool CHostEvent::beforeSave(const com::Object& doc, bool saveAsUi, bool cancel)
{
    TMemoryBO& memory = *m_global.gMemoryBO;
    const QString fullName = fullNameOf(doc);
    // Documents outside the library keep the host's Cancel value.
    if (!memory.isLibFile(fullName))
        return cancel;
    const auto vo = memory.getVOByVirtualName(fullName);
    // A record flagged issaving is already being saved and passes through unchanged.
    if (vo->issaving)
        return cancel;
    // A read-only library document refuses the save with a message.
    if (vo->isReadOnly) {
        control()->report(LoadResString(kMsgReadOnly));
        return true;
    }
    // A library file that is not a working copy saves normally.
    if (!memory.isVirtualFile(fullName))
        return cancel;
    bool keptAside = false;
    // The add-in saves and writes back itself; the result decides whether the host's own save goes
    // on as well.
    const bool saved = control()->saveAndWriteBack(doc, &keptAside);
    if (saveAsUi) {
        // Save As would put the decrypted or downloaded document outside the library: it is saved into the
        // library instead.
        if (saved && !keptAside)
            control()->report(QStringLiteral("%1 has been saved into its library. A library document is not saved "
                                             "elsewhere with Save As.")
                                  .arg(vo->getCaption()));
        // For a working copy, Save As is always cancelled after the add-in's own save.
        return true;
    }
    // A failed save or write-back stops the application's own save too, which would mark the edit as saved.
    return saved ? cancel : true;
}

bool CHostEvent::beforeClose(const com::Object& doc, bool cancel, bool askPlain, int question)
{
    TMemoryBO& memory = *m_global.gMemoryBO;
    const QString fullName = fullNameOf(doc);
    if (!memory.isLibFile(fullName))
        return cancel;
    // Read-only: marked saved so that the host closes without asking, and the close goes ahead.
    if (memory.getVOByVirtualName(fullName)->isReadOnly) {
        doc.put(QStringLiteral("Saved"), true);
        return false;
    }
    // An already saved document, or a plain library document when askPlain is false, is left to
    // the host.
    if (doc.get(QStringLiteral("Saved")).toBool() || (!askPlain && !memory.isVirtualFile(fullName)))
        return cancel;
    const QString title = m_global.gConfigBO->getCaption();
    // Yes saves, and a failure cancels the close; No marks the document saved and closes it;
    // Cancel or closing the box cancels the close.
    switch (controls::MsgBox(LoadResString(question), controls::MsgButtons::YesNoCancel, title,
                             controls::MsgIcon::Question)) {
    case controls::MsgResult::Yes:
        // A save that failed keeps the document open and modified.
        return control()->saveAndWriteBack(doc) ? cancel : true;
    case controls::MsgResult::No:
        doc.put(QStringLiteral("Saved"), true);
        return false;
    default:
        return true;
    }
}

void CHostEvent::activated(const com::Object& doc, const std::function<void(const QString&)>& setCaption)
{
    // A working copy gets its record's caption and the Save As family disabled; any other document
    // re-enables it.
    bool enabled = true;
    TMemoryBO& memory = *m_global.gMemoryBO;
    const QString fullName = fullNameOf(doc);
    if (memory.isVirtualFile(fullName)) {
        setCaption(memory.getVOByVirtualName(fullName)->getCaption());
        enabled = false;
    }
    if (m_global.is2003)
        control()->enableCommandBar(enabled);
    else
        invalidateRibbon();
}

void CHostEvent::invalidateRibbon()
{
    if (m_global.gRibbonUI)
        m_global.gRibbonUI.call(QStringLiteral("Invalidate"));
}

void CHostEvent::paneForActiveWindow(bool searchExisting)
{
    // With searchExisting, a visible pane that already belongs to the active window is shown again
    // instead of a second one being made.
    if (searchExisting) {
        const com::Object window = m_app.getObject(QStringLiteral("ActiveWindow"));
        // Iterates a copy of gCtpPanes, so changes to the list during ShowPane do not disturb the
        // loop.
        for (const auto& pane : std::vector(m_global.gCtpPanes)) {
            if (pane && pane->isTaskPane(window) && pane->isVisible()) {
                pane->ShowPane();
                return;
            }
        }
    }
    // Otherwise a new pane is made and shown.
    VCtpLibraryPane::create(m_global)->ShowPane();
}
