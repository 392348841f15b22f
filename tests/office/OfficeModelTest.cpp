/*
 * Exercises the object model of the three application classes without a running host. Recorder
 * connects to each application's signals, logs them as "Event(args)" strings in emission order and
 * can cancel one named event. take() drains the log, so each expectation sees only what the steps
 * since the previous take raised. The OfficeModel fixture writes input files into the isolated
 * work directory. The tests cover event order around open, save and close, password-sealed files,
 * the file-dialog and save-prompt handlers, the lifetime of objects made by late-bound calls,
 * command bars, and named and positional arguments.
 */
#include "ExpectWinError.h"
#include "TestEnv.h"
#include "com/Object.h"
#include "office/CommandBar.h"
#include "office/CommandBarControl.h"
#include "office/CommandBarControls.h"
#include "office/CommandBars.h"
#include "office/Document.h"
#include "office/DocumentWindow.h"
#include "office/Documents.h"
#include "office/ExcelApplication.h"
#include "office/FileDialog.h"
#include "office/PasswordEnvelope.h"
#include "office/PowerPointApplication.h"
#include "office/WordApplication.h"
#include "win/Error.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

using namespace office;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// A null object is logged as "-", so an event without a document reads "Event(-)" instead of
// crashing the handler.
QString nameOf(QObject* o)
{
    return o ? o->property("Name").toString() : QStringLiteral("-");
}

// Writes down every event of an application as "Event(Name)"; set cancelOn to cancel the event of that name.
struct Recorder
{
    // Entries in the order the signals fired; a test that calls take() discards everything logged
    // so far.
    QStringList events;
    // Empty means no event is cancelled. The match is exact and case-sensitive, and every handler
    // assigns cancel, so a non-matching handler writes false rather than leaving an earlier value.
    QString cancelOn;

    void attach(WordApplication& app)
    {
        QObject::connect(&app, &WordApplication::DocumentBeforeSave, [this](QObject* d, bool ui, bool& cancel) {
            // The bool is logged as 0 or 1, so a programmatic save reads
            // "DocumentBeforeSave(memo.doc,0)" and one that asks for a name reads ",1".
            events << QStringLiteral("DocumentBeforeSave(%1,%2)").arg(nameOf(d)).arg(ui);
            cancel = cancelOn == QLatin1String("DocumentBeforeSave");
        });
        QObject::connect(&app, &WordApplication::DocumentBeforeClose, [this](QObject* d, bool& cancel) {
            events << QStringLiteral("DocumentBeforeClose(%1)").arg(nameOf(d));
            cancel = cancelOn == QLatin1String("DocumentBeforeClose");
        });
        QObject::connect(&app, &WordApplication::WindowActivate, [this](QObject* d, QObject* w) {
            // Word's entry logs the window's Caption second, which can differ from the document
            // name once the caption is set by hand.
            events << QStringLiteral("WindowActivate(%1,%2)").arg(nameOf(d), w->property("Caption").toString());
        });
        QObject::connect(&app, &WordApplication::DocumentOpen,
                         [this](QObject* d) { events << QStringLiteral("DocumentOpen(%1)").arg(nameOf(d)); });
        QObject::connect(&app, &WordApplication::NewDocument,
                         [this](QObject* d) { events << QStringLiteral("NewDocument(%1)").arg(nameOf(d)); });
    }
    void attach(ExcelApplication& app)
    {
        QObject::connect(&app, &ExcelApplication::WorkbookBeforeSave, [this](QObject* d, bool ui, bool& cancel) {
            events << QStringLiteral("WorkbookBeforeSave(%1,%2)").arg(nameOf(d)).arg(ui);
            cancel = cancelOn == QLatin1String("WorkbookBeforeSave");
        });
        QObject::connect(&app, &ExcelApplication::WorkbookBeforeClose, [this](QObject* d, bool& cancel) {
            events << QStringLiteral("WorkbookBeforeClose(%1)").arg(nameOf(d));
            cancel = cancelOn == QLatin1String("WorkbookBeforeClose");
        });
        QObject::connect(&app, &ExcelApplication::WorkbookActivate,
                         [this](QObject* d) { events << QStringLiteral("WorkbookActivate(%1)").arg(nameOf(d)); });
    }
    void attach(PowerPointApplication& app)
    {
        // Connects one single-document signal under the given name; name points at a string
        // literal, so it outlives the connection.
        auto simple = [this, &app](auto signal, const char* name) {
            QObject::connect(&app, signal, [this, name](QObject* d) {
                events << QStringLiteral("%1(%2)").arg(QLatin1String(name), nameOf(d));
            });
        };
        simple(&PowerPointApplication::AfterNewPresentation, "AfterNewPresentation");
        simple(&PowerPointApplication::AfterPresentationOpen, "AfterPresentationOpen");
        simple(&PowerPointApplication::NewPresentation, "NewPresentation");
        simple(&PowerPointApplication::PresentationClose, "PresentationClose");
        simple(&PowerPointApplication::PresentationOpen, "PresentationOpen");
        simple(&PowerPointApplication::PresentationSave, "PresentationSave");
        QObject::connect(&app, &PowerPointApplication::PresentationBeforeSave, [this](QObject* d, bool& cancel) {
            events << QStringLiteral("PresentationBeforeSave(%1)").arg(nameOf(d));
            cancel = cancelOn == QLatin1String("PresentationBeforeSave");
        });
        // PowerPoint's window events log only the presentation and ignore the window, unlike
        // Word's two-part entry.
        QObject::connect(&app, &PowerPointApplication::WindowActivate, [this](QObject* d, QObject*) {
            events << QStringLiteral("WindowActivate(%1)").arg(nameOf(d));
        });
        QObject::connect(&app, &PowerPointApplication::WindowDeactivate, [this](QObject* d, QObject*) {
            events << QStringLiteral("WindowDeactivate(%1)").arg(nameOf(d));
        });
    }
    // Returns the log and empties it, so consecutive expectations do not overlap.
    QStringList take()
    {
        QStringList result = events;
        events.clear();
        return result;
    }
};

class OfficeModel : public testsupport::IsolatedTest
{
protected:
    // Writes content under the work directory and returns the full path, for use as a file name in
    // Open.
    QString file(const QString& name, const QByteArray& content)
    {
        writeFile(work() + name, content);
        return work() + name;
    }
};

} // namespace

TEST(PasswordEnvelope, OpensOnlyWithItsPasswordAndHidesTheBody)
{
    const QByteArray body("quarterly figures 2026");
    const QByteArray sealed = PasswordEnvelope::seal(body, "Secret1");
    EXPECT_TRUE(PasswordEnvelope::isSealed(sealed));
    EXPECT_FALSE(sealed.contains("quarterly"));
    EXPECT_FALSE(sealed.contains("Secret1"));
    // value_or("") turns a refused open into an empty array, which fails the comparison with the
    // body.
    EXPECT_EQ(PasswordEnvelope::open(sealed, "Secret1").value_or(""), body);
    EXPECT_FALSE(PasswordEnvelope::open(sealed, "secret1").has_value());
    EXPECT_FALSE(PasswordEnvelope::open(sealed, "").has_value());
    EXPECT_FALSE(PasswordEnvelope::isSealed(body));
    // Sealing the same body twice gives different bytes, so tests must compare opened contents,
    // never sealed files.
    EXPECT_NE(PasswordEnvelope::seal(body, "Secret1"), sealed); // fresh salt every time
}

TEST_F(OfficeModel, WordEventsAroundEachDocumentOperation)
{
    WordApplication word("11.0");
    Recorder rec;
    rec.attach(word);
    auto* docs = word.documents();
    // Add names the first document Document1 and activates its window, logged as two events in
    // that order.
    auto* d1 = qobject_cast<Document*>(docs->Add());
    EXPECT_EQ(rec.take(), QStringList({"NewDocument(Document1)", "WindowActivate(Document1,Document1)"}));

    const QString path = file("memo.doc", "hello");
    auto* d2 = qobject_cast<Document*>(docs->Open(path));
    EXPECT_EQ(rec.take(), QStringList({"DocumentOpen(memo.doc)", "WindowActivate(memo.doc,memo.doc)"}));
    // FullName is the full path given to Open, while the logged name is only the file name.
    EXPECT_EQ(d2->FullName(), path);
    EXPECT_EQ(d2->Content(), QByteArray("hello"));
    EXPECT_EQ(word.ActiveDocument(), d2);

    // Save: the event first; a cancelled save writes nothing.
    d2->setContent("changed");
    // The cancelled save is logged with ui 0 because Save was called by code, and Saved stays
    // false since nothing was written.
    rec.cancelOn = "DocumentBeforeSave";
    d2->Save();
    EXPECT_EQ(rec.take(), QStringList({"DocumentBeforeSave(memo.doc,0)"}));
    EXPECT_EQ(readFile(path), QByteArray("hello"));
    EXPECT_FALSE(d2->Saved());
    rec.cancelOn.clear();
    d2->Save();
    EXPECT_EQ(readFile(path), QByteArray("changed"));
    EXPECT_TRUE(d2->Saved());
    // Discards the events of the successful save; they are not checked here.
    rec.take();

    // SaveAs names the document anew and resets its caption.
    d1->ActiveWindow()->setProperty("Caption", "custom");
    // The file format passed as 0 is what FileFormat reports afterwards, and the hand-set caption
    // "custom" is replaced by the new name.
    d1->SaveAs(work() + "new.doc", 0, QVariant(), QVariant(), false);
    EXPECT_EQ(rec.take(), QStringList({"DocumentBeforeSave(Document1,0)"}));
    EXPECT_EQ(d1->Name(), "new.doc");
    EXPECT_EQ(d1->FileFormat(), QVariant(0));
    EXPECT_EQ(d1->ActiveWindow()->property("Caption").toString(), "new.doc");

    // Close: a cancelled close keeps the document; otherwise the window in front before comes back.
    d1->Activate();
    rec.take();
    rec.cancelOn = "DocumentBeforeClose";
    d1->Close();
    EXPECT_EQ(docs->Count(), 2);
    rec.cancelOn.clear();
    d1->Close();
    // Both attempts raise DocumentBeforeClose, but only the uncancelled one removes the document
    // and reactivates memo.doc.
    EXPECT_EQ(rec.take(), QStringList({"DocumentBeforeClose(new.doc)", "DocumentBeforeClose(new.doc)",
                                       "WindowActivate(memo.doc,memo.doc)"}));
    EXPECT_EQ(docs->Count(), 1);

    d2->Close();
    EXPECT_EQ(docs->Count(), 0);
    // With no document left Word's ActiveDocument throws win::Error, while Excel's ActiveWorkbook
    // below returns nullptr.
    EXPECT_THROW(word.ActiveDocument(), win::Error);
}

TEST_F(OfficeModel, ExcelAndPowerPointEventOrders)
{
    ExcelApplication excel("12.0");
    Recorder xl;
    xl.attach(excel);
    auto* wb = qobject_cast<Document*>(excel.documents()->Add());
    auto* other = qobject_cast<Document*>(excel.documents()->Open(file("a.xls", "A")));
    // Add and Open each log only WorkbookActivate, because the Recorder connects no open or
    // new-workbook signal for Excel.
    EXPECT_EQ(xl.take(), QStringList({"WorkbookActivate(Book1)", "WorkbookActivate(a.xls)"}));
    wb->SaveAs(work() + "b.xlsx", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), 1, QVariant(), false);
    other->Close(false);
    EXPECT_EQ(xl.take(),
              QStringList({"WorkbookBeforeSave(Book1,0)", "WorkbookBeforeClose(a.xls)", "WorkbookActivate(b.xlsx)"}));
    EXPECT_EQ(excel.ActiveWorkbook(), wb);
    wb->Close(false);
    EXPECT_EQ(excel.ActiveWorkbook(), nullptr);

    PowerPointApplication ppt("14.0");
    Recorder pp;
    pp.attach(ppt);
    // Add(-1) creates a window, so window activation sits between NewPresentation and
    // AfterNewPresentation; Add(0) below creates none.
    auto* p1 = qobject_cast<Document*>(ppt.documents()->Add(-1));
    EXPECT_EQ(pp.take(), QStringList({"NewPresentation(Presentation1)", "WindowActivate(Presentation1)",
                                      "AfterNewPresentation(Presentation1)"}));
    auto* p2 = qobject_cast<Document*>(ppt.documents()->Open(file("deck.ppt", "D"), 0, 0, -1));
    // Opening deactivates the previous presentation's window before activating the new one, all
    // inside PresentationOpen and AfterPresentationOpen.
    EXPECT_EQ(pp.take(), QStringList({"PresentationOpen(deck.ppt)", "WindowDeactivate(Presentation1)",
                                      "WindowActivate(deck.ppt)", "AfterPresentationOpen(deck.ppt)"}));
    // The uncancelled Save logs PresentationBeforeSave then PresentationSave; the cancelled SaveAs
    // logs only the before-save and creates no file.
    p2->Save();
    pp.cancelOn = "PresentationBeforeSave";
    p2->SaveAs(work() + "never.ppt", 1, -2);
    EXPECT_FALSE(QFile::exists(work() + "never.ppt"));
    pp.cancelOn.clear();
    p2->Close();
    EXPECT_EQ(pp.take(), QStringList({"PresentationBeforeSave(deck.ppt)", "PresentationSave(deck.ppt)",
                                      "PresentationBeforeSave(deck.ppt)", "PresentationClose(deck.ppt)",
                                      "WindowDeactivate(deck.ppt)", "WindowActivate(Presentation1)"}));
    // Closing deck.ppt hands activation back to Presentation1.
    EXPECT_EQ(ppt.ActivePresentation(), p1);
    // A presentation without a window raises no window events.
    ppt.documents()->Add(0);
    EXPECT_EQ(pp.take(), QStringList({"NewPresentation(Presentation2)", "AfterNewPresentation(Presentation2)"}));
}

TEST_F(OfficeModel, DocumentsSavedWithAPasswordOpenOnlyWithIt)
{
    struct Case
    {
        const char* password;
        bool opens;
    };
    // A null password stands for an omitted argument and is passed as an empty QVariant.
    const Case cases[] = {{"Pw1", true}, {"pw1", false}, {"", false}, {nullptr, false}};

    WordApplication word("11.0");
    auto* doc = qobject_cast<Document*>(word.documents()->Add());
    doc->setContent("word body");
    // Word takes the password as the fourth SaveAs argument; the file on disk must not contain the
    // body in plain text.
    doc->SaveAs(work() + "locked.doc", QVariant(), QVariant(), "Pw1", false);
    doc->Close(0);
    EXPECT_FALSE(readFile(work() + "locked.doc").contains("word body"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password ? c.password : "(omitted)");
        const QVariant pw = c.password ? QVariant(QString::fromLatin1(c.password)) : QVariant();
        if (c.opens) {
            auto* d = qobject_cast<Document*>(
                word.documents()->Open(work() + "locked.doc", QVariant(), QVariant(), false, pw));
            EXPECT_EQ(d->Content(), QByteArray("word body"));
            d->Close(0);
        } else {
            try {
                word.documents()->Open(work() + "locked.doc", QVariant(), QVariant(), false, pw);
                ADD_FAILURE() << "opened";
            } catch (const win::Error& e) {
                EXPECT_EQ(e.number(), kErrWordBadPassword);
            }
            // A refused open must leave no half-opened document in the collection.
            EXPECT_EQ(word.documents()->Count(), 0);
        }
    }

    ExcelApplication excel("11.0");
    auto* wb = qobject_cast<Document*>(excel.documents()->Add());
    wb->setContent("cells");
    // Excel takes the password as the third SaveAs argument and as the fifth Open argument; a
    // wrong one throws.
    wb->SaveAs(work() + "locked.xls", QVariant(), "x", QVariant(), QVariant(), QVariant(), 1, QVariant(), false);
    wb->Close(false);
    EXPECT_THROW(excel.documents()->Open(work() + "locked.xls", QVariant(), QVariant(), QVariant(), "y"), win::Error);
    EXPECT_EQ(
        qobject_cast<Document*>(excel.documents()->Open(work() + "locked.xls", QVariant(), QVariant(), QVariant(), "x"))
            ->Content(),
        "cells");
    // Clearing the password writes a plain file again.
    auto* opened = qobject_cast<Document*>(excel.ActiveWorkbook());
    // An empty password makes the next Save write the bare content, so the file equals "cells"
    // exactly.
    opened->setPassword("");
    opened->Save();
    EXPECT_EQ(readFile(work() + "locked.xls"), QByteArray("cells"));

    // PowerPoint's own Open takes no password; the password open does, and activates the presentation.
    PowerPointApplication ppt("12.0");
    auto* p = qobject_cast<Document*>(ppt.documents()->Add(-1));
    p->setContent("slides");
    p->SaveAs(work() + "deck.ppt", 1, -2);
    // The password set as a property after SaveAs takes effect on the next Save.
    p->setProperty("Password", "s3");
    p->Save();
    p->Close();
    // The plain Open throws on the sealed deck, and openWithPassword throws on a wrong password.
    EXPECT_THROW(ppt.documents()->Open(work() + "deck.ppt", 0, 0, -1), win::Error);
    EXPECT_THROW(ppt.openWithPassword(work() + "deck.ppt", "s4"), win::Error);
    QObject* deck = ppt.openWithPassword(work() + "deck.ppt", "s3");
    EXPECT_EQ(ppt.ActivePresentation(), deck);
    // The opened presentation keeps its password, so a later Save would seal it again.
    EXPECT_EQ(deck->property("Password").toString(), "s3");

    // The check is on the error number kErrWordFileNotFound, not just on a thrown win::Error.
    EXPECT_WIN_ERROR(word.documents()->Open(work() + "missing.doc"), kErrWordFileNotFound);
}

TEST_F(OfficeModel, SaveOfANewDocumentAsksThroughTheFileDialog)
{
    ExcelApplication excel("14.0");
    QStringList asked;
    QString answer;
    // The handler logs "Type:InitialFileName" for each dialog; returning false is the person's
    // Cancel, and true accepts the Selected path.
    excel.setFileDialogHandler([&](FileDialog& dialog) {
        asked << QString::number(dialog.Type()) + ":" + dialog.InitialFileName();
        if (answer.isEmpty())
            return false;
        dialog.setSelected({answer});
        return true;
    });
    Recorder rec;
    rec.attach(excel);
    auto* wb = qobject_cast<Document*>(excel.documents()->Add());
    rec.take();
    // The cancelled dialog still follows a before-save event with ui 1, and the workbook keeps its
    // unsaved name Book1.
    wb->Save(); // cancelled in the dialog
    EXPECT_EQ(wb->FullName(), "Book1");
    answer = work() + "chosen.xlsx";
    wb->Save();
    EXPECT_EQ(asked, QStringList({"2:Book1", "2:Book1"}));
    EXPECT_EQ(rec.take(), QStringList({"WorkbookBeforeSave(Book1,1)", "WorkbookBeforeSave(Book1,1)"}));
    // The accepted answer becomes the workbook's FullName and the file is written there.
    EXPECT_EQ(wb->FullName(), answer);
    EXPECT_TRUE(QFile::exists(answer));

    // pickerRef holds the dialog while the typed pointer picker is used.
    const com::Object pickerRef = excel.FileDialog(msoFileDialogFolderPicker);
    auto* picker = pickerRef.as<FileDialog>();
    ASSERT_NE(picker, nullptr);
    answer = work();
    // Show returns -1 when the handler accepts and 0 when it cancels; after a cancel there is no
    // first selected item, so SelectedItems(1) throws.
    EXPECT_EQ(picker->Show(), -1);
    EXPECT_EQ(picker->SelectedItems(1).toString(), work());
    answer.clear();
    EXPECT_EQ(picker->Show(), 0);
    EXPECT_THROW(picker->SelectedItems(1), win::Error);
    // A dialog type the application does not offer throws instead of returning Nothing.
    EXPECT_THROW(excel.FileDialog(3), win::Error);

    // Excel's own question before closing a modified workbook: Cancel keeps it, "don't save" drops the change.
    SavePromptAnswer reply = SavePromptAnswer::Cancel;
    // reply is captured by reference, so changing it between the two closes changes the answer.
    excel.setSavePromptHandler([&](Document&) { return reply; });
    wb->setContent("edited");
    wb->Close();
    EXPECT_EQ(excel.documents()->Count(), 1);
    reply = SavePromptAnswer::DontSave;
    wb->Close();
    EXPECT_EQ(excel.documents()->Count(), 0);
    // answer was cleared earlier, so this reads chosen.xlsx. That file got the workbook's content
    // at the save, still empty after Add, and DontSave keeps "edited" out of it.
    EXPECT_EQ(readFile(answer.isEmpty() ? work() + "chosen.xlsx" : answer), QByteArray());
}

TEST_F(OfficeModel, ObjectsMadeByACallAreFreedWithTheirLastReference)
{
    WordApplication word("11.0");
    word.documents()->Add();
    const com::Object app = com::Object::unowned(&word);
    const com::Object bars = app.getObject("CommandBars");
    // Both baselines are taken after Add, so the document and its window are already counted.
    const qsizetype appChildren = word.children().size();
    const qsizetype barChildren = word.commandBars()->children().size();
    for (int i = 0; i < 200; ++i) {
        // Each iteration's dialog and FindControls result are released at the end of the iteration
        // or the statement; the child counts afterwards prove that none of the 200 is left behind.
        const com::Object dialog = app.callObject("FileDialog", {msoFileDialogSaveAs});
        dialog.put("Title", "Save");
        EXPECT_EQ(bars.callObject("FindControls", {QVariant(), 748}).get("Count").toInt(), 1);
    }
    EXPECT_EQ(word.children().size(), appChildren);
    EXPECT_EQ(word.commandBars()->children().size(), barChildren);

    // A reference kept longer keeps its object; the dialog of an application that is gone refuses to show.
    com::Object kept;
    {
        ExcelApplication excel("12.0");
        // excel is destroyed at the end of this block while kept still holds the dialog.
        kept = com::Object::unowned(&excel).callObject("FileDialog", {msoFileDialogFolderPicker});
    }
    EXPECT_EQ(kept.get("Type").toInt(), msoFileDialogFolderPicker);
    // The orphaned dialog still answers Type but throws on Show.
    EXPECT_THROW(kept.call("Show"), win::Error);
}

TEST_F(OfficeModel, CommandBarsFindAddClickAndReset)
{
    WordApplication word("11.0");
    word.documents()->Add();
    CommandBars* bars = word.commandBars();
    // Bar names are looked up case-insensitively; an unknown name throws win::Error.
    EXPECT_EQ(bars->Item("standard"), bars->Item("Standard"));
    EXPECT_THROW(bars->Item("No Such Bar"), win::Error);

    // FindControls finds every control of an Id, also inside pop-ups, and Nothing when there is none.
    const com::Object saveAs = bars->FindControls(QVariant(), 748);
    ASSERT_NE(saveAs.as<CommandBarControls>(), nullptr);
    EXPECT_EQ(saveAs.as<CommandBarControls>()->Count(), 1);
    // Each of these Ids must be found at least once on Word's bars; a search that finds nothing
    // yields a null Object.
    for (int id : {750, 748, 3823, 3655, 30095, 11535, 15925, 2188, 3738, 5958, 259, 7392, 6349, 938})
        EXPECT_FALSE(bars->FindControls(QVariant(), id).isNull()) << id;
    EXPECT_TRUE(bars->FindControls(QVariant(), 846).isNull()); // Excel's own
    EXPECT_TRUE(bars->FindControls(QVariant(), QVariant(), "nothing").isNull());
    auto* standard = qobject_cast<CommandBar*>(bars->Item("Standard"));
    EXPECT_NE(standard->FindControl(QVariant(), 109), nullptr);
    auto* menu = qobject_cast<CommandBar*>(bars->Item("Menu Bar"));
    // The true in fourth place is not enough to search inside the menu's pop-ups; the fifth
    // argument true is.
    EXPECT_EQ(menu->FindControl(QVariant(), 748, QVariant(), true), nullptr); // only with Recursive
    auto* saveAsControl = qobject_cast<CommandBarControl*>(menu->FindControl(QVariant(), 748, QVariant(), true, true));
    ASSERT_NE(saveAsControl, nullptr);

    // A temporary button before the first control; the Tag finds it.
    auto* button = qobject_cast<CommandBarControl*>(standard->controls()->Add(1, QVariant(), QVariant(), 1, true));
    button->setTag("tagLib");
    button->setDescriptionText("Library");
    EXPECT_EQ(standard->controls()->Item(1), button);
    EXPECT_EQ(bars->FindControl(QVariant(), QVariant(), "tagLib"), button);
    EXPECT_EQ(bars->FindControls(QVariant(), QVariant(), "tagLib").get("Count").toInt(), 1);

    // Click: every handler sees it, CancelDefault stops the built-in command, a disabled control hears nothing.
    int clicks = 0;
    int updates = 0;
    bool cancel = true;
    // The handler writes cancel into cancelDefault; the first Execute, with cancel true, logs a
    // click and one OnUpdate but runs no built-in command.
    QObject::connect(saveAsControl, &CommandBarControl::Click, [&](QObject* ctrl, bool& cancelDefault) {
        ++clicks;
        EXPECT_EQ(ctrl, saveAsControl);
        cancelDefault = cancel;
    });
    QObject::connect(bars, &CommandBars::OnUpdate, [&] { ++updates; });
    int dialogs = 0;
    word.setFileDialogHandler([&](FileDialog&) {
        ++dialogs;
        return false;
    });
    saveAsControl->Execute();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(updates, 1);
    // Now the built-in command runs: the dialog handler is called and executedCommands logs 748
    // once, so the cancelled run was never recorded.
    cancel = false;
    saveAsControl->Execute();
    EXPECT_EQ(dialogs, 1); // the built-in Save As asked for a name
    EXPECT_EQ(bars->executedCommands, QList<int>({748}));
    // A disabled control runs neither its Click handlers nor its command: clicks and dialogs stay
    // unchanged.
    saveAsControl->setEnabled(false);
    saveAsControl->Execute();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(dialogs, 1);

    // Print preview switches Word's view.
    qobject_cast<CommandBarControl*>(standard->FindControl(QVariant(), 109))->Execute();
    // The active window's view must report Type 4 after the print-preview control runs.
    EXPECT_EQ(word.activeWindow()->view()->Type(), 4);

    // A bar of our own: added once, Reset of a built-in bar drops what was added to it.
    auto* pane = qobject_cast<CommandBar*>(bars->Add("LibraryPane", msoBarLeft, QVariant(), true));
    // Bar names are unique regardless of case, so a second Add of the same name throws.
    EXPECT_THROW(bars->Add("librarypane", msoBarLeft), win::Error);
    EXPECT_EQ(pane->Position(), msoBarLeft);
    EXPECT_FALSE(pane->Visible());
    // Reset removes exactly the one control added here. It also re-enables the Save As control
    // disabled above, which the Enabled check shows.
    menu->controls()->Add(1);
    const int before = menu->controls()->Count();
    menu->Reset();
    EXPECT_EQ(menu->controls()->Count(), before - 1);
    EXPECT_EQ(bars->FindControl(QVariant(), 748)->property("Enabled").toBool(), true);
    pane->Delete();
    // After Delete the bar can no longer be found by name.
    EXPECT_EQ(bars->bar("LibraryPane"), nullptr);
}

// Members called by name take Office's positions and names: a password in its own place, named arguments anywhere.
TEST_F(OfficeModel, OpenAndSaveAsTakeTheApplicationsArguments)
{
    WordApplication word("16.0");
    const com::Object documents = com::Object::unowned(word.documents());
    const com::Object doc = documents.callObject("Add");
    doc.put("Content", QByteArray("memo"));
    // Positional SaveAs puts Word's password in fourth place.
    doc.call("SaveAs", {work() + "memo.doc", 0, QVariant(), "pw"});
    doc.call("Close");
    EXPECT_THROW(documents.call("Open", {work() + "memo.doc", QVariant(), QVariant(), false, "wrong"}), win::Error);
    // Named arguments match case-insensitively and may follow positional ones.
    const com::Object opened = documents.callObject(
        "Open", {work() + "memo.doc", com::named("passworddocument", "pw"), com::named("ReadOnly", true)});
    EXPECT_EQ(opened.get("Content").toByteArray(), "memo");
    EXPECT_TRUE(opened.get("ReadOnly").toBool());
    // Password is not one of Word's Open argument names, so the call fails with
    // kErrNamedArgumentNotFound; the streamed text is printed only on failure.
    EXPECT_WIN_ERROR(
        documents.call("Open", {com::named("FileName", work() + "memo.doc"), com::named("Password", "pw")}),
        com::kErrNamedArgumentNotFound)
        << "Word's Open took Excel's argument name";

    ExcelApplication excel("16.0");
    const com::Object wb = com::Object::unowned(excel.documents()).callObject("Add");
    wb.call("SaveAs", {com::named("Filename", work() + "b.xls"), com::named("Password", "x"),
                       com::named("FileFormat", 56), com::named("AccessMode", 1)});
    // The FileFormat given by name is what the workbook reports afterwards.
    EXPECT_EQ(wb.get("FileFormat").toInt(), 56);
    wb.call("Close", {false});
    // Reopening with the password in Excel's fifth Open place must succeed and keep the name
    // b.xls.
    EXPECT_EQ(com::Object::unowned(excel.documents())
                  .callObject("Open", {work() + "b.xls", QVariant(), QVariant(), QVariant(), "x"})
                  .get("Name")
                  .toString(),
              "b.xls");
}

// What a person's commands raise: Save As tells its before-save it asks for a name before its dialog (and a Cancel
// there shows no dialog); closing a modified presentation through the Close command asks, a programmatic Close not.
TEST_F(OfficeModel, CommandsOfAPersonAskAsOfficeDoes)
{
    WordApplication word("16.0");
    Recorder rec;
    rec.attach(word);
    int dialogs = 0;
    word.setFileDialogHandler([&](FileDialog& dialog) {
        // The dialog writes into the same log as the events, so the order of before-save and
        // dialog can be checked together.
        rec.events << "dialog";
        ++dialogs;
        dialog.setSelected({work() + "copy.doc"});
        return true;
    });
    auto* doc = qobject_cast<Document*>(word.documents()->Open(file("memo.doc", "m")));
    rec.take();
    auto* saveAs = word.commandBars()->findAll(748, QString()).first();
    rec.cancelOn = "DocumentBeforeSave";
    // A before-save cancelled from the command stops Save As before its dialog, so dialogs stays
    // 0.
    saveAs->Execute();
    EXPECT_EQ(dialogs, 0);
    rec.cancelOn.clear();
    saveAs->Execute();
    // Each command logs the before-save with ui 1; only the uncancelled one is followed by the
    // dialog.
    EXPECT_EQ(rec.take(), QStringList({"DocumentBeforeSave(memo.doc,1)", "DocumentBeforeSave(memo.doc,1)", "dialog"}));
    EXPECT_EQ(doc->FullName(), work() + "copy.doc");

    PowerPointApplication ppt("16.0");
    // Answers are handed out in order: the first Close command gets Cancel, the second gets Save.
    QList<SavePromptAnswer> answers{SavePromptAnswer::Cancel, SavePromptAnswer::Save};
    int asked = 0;
    ppt.setSavePromptHandler([&](Document&) {
        ++asked;
        return answers.takeFirst();
    });
    auto* deck = qobject_cast<Document*>(ppt.documents()->Open(file("deck.ppt", "d"), 0, 0, -1));
    auto* close = ppt.commandBars()->findAll(106, QString()).first();
    deck->setContent("changed");
    close->Execute();
    // Cancel keeps the modified deck open; Save writes "changed" to deck.ppt and then closes it.
    EXPECT_EQ(ppt.documents()->Count(), 1);
    close->Execute();
    EXPECT_EQ(ppt.documents()->Count(), 0);
    EXPECT_EQ(readFile(work() + "deck.ppt"), "changed");
    auto* other = qobject_cast<Document*>(ppt.documents()->Open(file("other.ppt", "o"), 0, 0, -1));
    other->setContent("dropped");
    // A programmatic Close of a modified presentation asks nothing, so asked stays 2, and drops
    // the change, so other.ppt still holds "o".
    other->Close();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(readFile(work() + "other.ppt"), "o");
}

// A list that FindControls made lives as long as its references: asking on every window change leaves nothing.
TEST_F(OfficeModel, FindControlsResultsGoWithTheirReferences)
{
    WordApplication word("11.0");
    const int before = static_cast<int>(word.commandBars()->children().size());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(word.commandBars()->FindControls(QVariant(), 748).items().size(), 1);
    EXPECT_EQ(word.commandBars()->children().size(), before);
}
