// The simulated applications as strict as the real ones where the add-in must not lean on leniency, and the
// commands a person gives by key, with their events and questions.
#include "ExpectWinError.h"
#include "TestEnv.h"
#include "com/Errors.h"
#include "com/Object.h"
#include "office/CommandBarControl.h"
#include "office/CommandBars.h"
#include "office/CustomTaskPane.h"
#include "office/Document.h"
#include "office/DocumentView.h"
#include "office/DocumentWindow.h"
#include "office/Documents.h"
#include "office/ExcelApplication.h"
#include "office/FileDialog.h"
#include "office/MainFrame.h"
#include "office/PasswordEnvelope.h"
#include "office/PowerPointApplication.h"
#include "office/WordApplication.h"
#include "controls/MessageBox.h"
#include "win/Error.h"
#include "win/SafeFile.h"
#include "win/Windows.h"

#include <QFileInfo>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace office;

namespace {

// Returns the object's "Name" property, or "-" for a null object, so the event log still gets an
// entry when an event carries no document.
QString nameOf(QObject* o)
{
    return o ? o->property("Name").toString() : QStringLiteral("-");
}

// Builds a simulated application of the given kind and version; any kind other than Word or Excel
// yields PowerPoint. It is made visible so that keys, windows and titles in the tests behave as in
// a shown application.
std::unique_ptr<OfficeApplication> make(AppKind kind, const QString& version)
{
    std::unique_ptr<OfficeApplication> app;
    if (kind == AppKind::Word)
        app = std::make_unique<WordApplication>(version);
    else if (kind == AppKind::Excel)
        app = std::make_unique<ExcelApplication>(version);
    else
        app = std::make_unique<PowerPointApplication>(version);
    app->setVisible(true);
    return app;
}

// Adds a new document through the Documents collection; the cast gives null if Add returns
// anything that is not a Document.
Document* add(OfficeApplication& app)
{
    return qobject_cast<Document*>(app.documents()->Add());
}

// The editor of the window in front.
QPlainTextEdit* editor(OfficeApplication& app)
{
    // Null when no window is active or the active window has no page.
    return app.activeWindow() && app.activeWindow()->page() ? app.activeWindow()->page()->editor() : nullptr;
}

// Every event of the application that tells of saves and closes, as "Event(Name)".
QStringList* recordCloses(OfficeApplication& app)
{
    // The list lives on the heap and is deleted when the application is destroyed, so the returned
    // pointer is valid only while the application lives.
    auto* events = new QStringList;
    QObject::connect(&app, &QObject::destroyed, [events] { delete events; });
    // For example, Word's before-close on Document1 appends "BeforeClose(Document1)".
    auto note = [events](const QString& event, QObject* d) { *events << event + "(" + nameOf(d) + ")"; };
    if (auto* w = qobject_cast<WordApplication*>(&app)) {
        // The cancel flag is never touched, so recording changes nothing about the close or save.
        QObject::connect(w, &WordApplication::DocumentBeforeClose, [=](QObject* d, bool&) { note("BeforeClose", d); });
        // Word and Excel say whether the save brings its own dialog, which selects "BeforeSaveUI"
        // over "BeforeSave".
        QObject::connect(w, &WordApplication::DocumentBeforeSave,
                         [=](QObject* d, bool ui, bool&) { note(ui ? "BeforeSaveUI" : "BeforeSave", d); });
    } else if (auto* x = qobject_cast<ExcelApplication*>(&app)) {
        QObject::connect(x, &ExcelApplication::WorkbookBeforeClose, [=](QObject* d, bool&) { note("BeforeClose", d); });
        QObject::connect(x, &ExcelApplication::WorkbookBeforeSave,
                         [=](QObject* d, bool ui, bool&) { note(ui ? "BeforeSaveUI" : "BeforeSave", d); });
    } else if (auto* p = qobject_cast<PowerPointApplication*>(&app)) {
        // PowerPoint tells of a close in up to three steps (before-close, close, close-final),
        // each recorded under its own name.
        QObject::connect(p, &PowerPointApplication::PresentationBeforeClose,
                         [=](QObject* d, bool&) { note("BeforeClose", d); });
        QObject::connect(p, &PowerPointApplication::PresentationClose, [=](QObject* d) { note("Close", d); });
        QObject::connect(p, &PowerPointApplication::PresentationCloseFinal, [=](QObject* d) { note("CloseFinal", d); });
        // PowerPoint's before-save carries no dialog flag, so it always records plain
        // "BeforeSave".
        QObject::connect(p, &PowerPointApplication::PresentationBeforeSave,
                         [=](QObject* d, bool&) { note("BeforeSave", d); });
    }
    // For any other application nothing is connected and the list stays empty.
    return events;
}

// Adds nothing of its own; every test runs with what testsupport::IsolatedTest sets up.
class StrictHost : public testsupport::IsolatedTest
{
};

} // namespace

// Each member as the add-in reaches it, by name, against what the real application does.
TEST_F(StrictHost, MembersBehaveAsInTheRealApplications)
{
    // A case names the check, the application kind, a step run on a fresh application, and whether
    // the step must end in a win::Error.
    struct Case
    {
        const char* what;
        AppKind kind;
        std::function<void(OfficeApplication&)> step;
        bool fails;
    };
    // Wraps a newly added document as an object reached by name, without taking ownership, as the
    // add-in reaches it.
    const auto doc = [](OfficeApplication& app) { return com::Object::unowned(add(app)); };
    const Case cases[] = {
        {"Word Document.Password is write-only", AppKind::Word,
         [&](OfficeApplication& app) {
             const com::Object d = doc(app);
             // Setting the password must succeed; only reading it back is expected to throw.
             d.put("Password", "pw");
             d.get("Password");
         },
         true},
        {"Excel Workbook.Password reads back", AppKind::Excel,
         [&](OfficeApplication& app) { EXPECT_EQ(doc(app).get("Password").toString(), ""); }, false},
        {"PowerPoint DocumentWindow.Caption is read-only", AppKind::PowerPoint,
         [&](OfficeApplication& app) { doc(app).getObject("Windows", {1}).put("Caption", "other"); }, true},
        {"Word Window.Caption is writable", AppKind::Word,
         [&](OfficeApplication& app) {
             doc(app).getObject("ActiveWindow").put("Caption", "other");
             EXPECT_EQ(app.activeWindow()->Caption(), "other");
         },
         false},
        {"Word ShowMe shows help and leaves a hidden Word hidden", AppKind::Word,
         [&](OfficeApplication& app) {
             // Hidden first, so the check shows ShowMe counts one help display without making Word
             // visible.
             app.setVisible(false);
             com::Object::unowned(&app).call("ShowMe");
             EXPECT_FALSE(app.isVisible());
             EXPECT_EQ(qobject_cast<WordApplication*>(&app)->helpShown(), 1);
         },
         false},
        {"Word Activate leaves a hidden Word hidden", AppKind::Word,
         [&](OfficeApplication& app) {
             add(app);
             app.setVisible(false);
             com::Object::unowned(&app).call("Activate");
             EXPECT_FALSE(app.isVisible());
         },
         false},
        {"Word Window.SetFocus brings no window forward", AppKind::Word,
         [&](OfficeApplication& app) {
             Document* first = add(app);
             Document* second = add(app);
             com::Object::unowned(first->firstWindow()).call("SetFocus");
             // The second, most recently added document stays active after SetFocus on the first
             // one's window.
             EXPECT_EQ(app.activeDocument(), second);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets its own 16.0 application, so documents and visibility from one case
        // never carry into the next.
        auto app = make(c.kind, "16.0");
        bool failed = false;
        try {
            c.step(*app);
        } catch (const win::Error& e) {
            failed = true;
            // Any win::Error must be member-not-found; other exception types are not caught here.
            EXPECT_EQ(e.number(), com::kErrMemberNotFound);
        }
        // Catches both directions: a step expected to fail that succeeds, and one that throws
        // unexpectedly.
        EXPECT_EQ(failed, c.fails);
    }
}

// A person's close (the window's close, Ctrl+W) raises the before-close event first and then asks in every
// application; PowerPoint tells of the close before its question and, from 14.0, also before and after.
TEST_F(StrictHost, APersonsCloseAsksAfterTheEventsOfItsApplication)
{
    // The fields give the application, its version, the answer the save prompt returns, the
    // expected sequence with "asked" marking the prompt, and whether the document must remain
    // open.
    struct Case
    {
        AppKind kind;
        const char* version;
        SavePromptAnswer answer;
        QStringList events;
        bool stays;
    };
    // PowerPoint 12.0 records only Close before asking, 14.0 adds BeforeClose first, and 16.0
    // answering DontSave also records CloseFinal after the question.
    const Case cases[] = {
        {AppKind::Word, "16.0", SavePromptAnswer::Cancel, {"BeforeClose(Document1)", "asked"}, true},
        {AppKind::Word, "16.0", SavePromptAnswer::DontSave, {"BeforeClose(Document1)", "asked"}, false},
        {AppKind::Excel, "16.0", SavePromptAnswer::Cancel, {"BeforeClose(Book1)", "asked"}, true},
        {AppKind::PowerPoint, "12.0", SavePromptAnswer::Cancel, {"Close(Presentation1)", "asked"}, true},
        {AppKind::PowerPoint,
         "14.0",
         SavePromptAnswer::Cancel,
         {"BeforeClose(Presentation1)", "Close(Presentation1)", "asked"},
         true},
        {AppKind::PowerPoint,
         "16.0",
         SavePromptAnswer::DontSave,
         {"BeforeClose(Presentation1)", "Close(Presentation1)", "asked", "CloseFinal(Presentation1)"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2 answer %3").arg(int(c.kind)).arg(c.version).arg(int(c.answer)).toStdString());
        auto app = make(c.kind, c.version);
        QStringList* events = recordCloses(*app);
        // The prompt writes into the same list as the events, so a single comparison checks the
        // order of question and events.
        app->setSavePromptHandler([&](Document&) {
            *events << "asked";
            return c.answer;
        });
        // A QPointer turns null if the close deletes the document.
        QPointer<Document> d = add(*app);
        // Typing leaves the document unsaved, which is what makes a close ask at all.
        QTest::keyClicks(editor(*app), "typed");
        EXPECT_FALSE(d->Saved());
        QTest::keyClick(editor(*app), Qt::Key_W, Qt::ControlModifier);
        EXPECT_EQ(*events, c.events);
        // The document counts as staying only if it still exists and is not marked closed.
        EXPECT_EQ(d && !d->isClosed(), c.stays);
    }

    // A programmatic Close of PowerPoint asks nothing.
    auto ppt = make(AppKind::PowerPoint, "16.0");
    bool asked = false;
    ppt->setSavePromptHandler([&](Document&) {
        asked = true;
        return SavePromptAnswer::Cancel;
    });
    Document* p = add(*ppt);
    // Changed content and a handler that would cancel make sure that only the absence of a
    // question lets this close go through.
    p->setContent("changed");
    p->Close();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(p->isClosed());
}

TEST_F(StrictHost, KeysSaveWhatWasTypedAndHonourADisabledCommand)
{
    for (AppKind kind : {AppKind::Word, AppKind::Excel, AppKind::PowerPoint}) {
        SCOPED_TRACE(int(kind));
        // Version 11.0 for all three kinds.
        auto app = make(kind, "11.0");
        QStringList* events = recordCloses(*app);
        // One path per kind keeps the three runs apart; the ".doc" ending is used for every kind.
        const QString path = work() + QString::number(int(kind)) + ".doc";
        testsupport::writeFile(path, "text");
        auto* d = qobject_cast<Document*>(app->documents()->Open(path));
        QTest::keyClicks(editor(*app), " more");
        QTest::keyClick(editor(*app), Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(d->Saved());
        // The expected "text more" shows the typed text lands after the opened text and reaches
        // the file.
        EXPECT_EQ(testsupport::readFile(path), "text more");

        // F12 is Save As with its own dialog: the before-save event tells so first.
        events->clear();
        const QString copy = work() + QString::number(int(kind)) + "-copy.doc";
        // The handler picks the copy path and returns true, accepting the dialog without a person.
        app->setFileDialogHandler([&](FileDialog& dialog) {
            dialog.setSelected({copy});
            return true;
        });
        QTest::keyClick(editor(*app), Qt::Key_F12);
        // PowerPoint's before-save has no dialog flag and is not checked; Word and Excel must
        // report exactly one BeforeSaveUI named after the opened file.
        if (kind != AppKind::PowerPoint) {
            EXPECT_EQ(*events, QStringList{QStringLiteral("BeforeSaveUI(%1)").arg(QFileInfo(path).fileName())});
        }
        EXPECT_EQ(testsupport::readFile(copy), "text more");

        // The add-in switched Save As off on the bars: the key does nothing.
        for (CommandBarControl* c : app->commandBars()->findAll(kCommandSaveAs, QString()))
            c->setEnabled(false);
        events->clear();
        QTest::keyClick(editor(*app), Qt::Key_F12);
        // No event at all shows the command never started a save.
        EXPECT_TRUE(events->isEmpty());
    }
}

// The main window names the document in front, and the page heading shows the window's caption.
TEST_F(StrictHost, TitlesAndHeadingsNameTheDocumentInFront)
{
    auto ppt = make(AppKind::PowerPoint, "16.0");
    add(*ppt);
    MainFrame* frame = ppt->frames().first();
    // Version 16.0 titles read "document - application"; version 11.0, checked below, reads
    // "application - [document]".
    EXPECT_EQ(frame->windowTitle(), "Presentation1 - Microsoft PowerPoint");
    // A title set through the window functions stays while that window is in front.
    win::SetWindowText(win::handleOf(frame), "Microsoft PowerPoint");
    // The relayout shows a title set from outside survives while the same window stays in front;
    // adding a document then brings Presentation2 forward and restores the generated title.
    ppt->relayout();
    EXPECT_EQ(frame->windowTitle(), "Microsoft PowerPoint");
    add(*ppt);
    EXPECT_EQ(frame->windowTitle(), "Presentation2 - Microsoft PowerPoint");
    auto old = make(AppKind::PowerPoint, "11.0");
    add(*old);
    EXPECT_EQ(old->frames().first()->windowTitle(), "Microsoft PowerPoint - [Presentation1]");

    auto word = make(AppKind::Word, "16.0");
    Document* d = add(*word);
    // A caption set by name on Word's window feeds both the page heading and the main window's
    // title.
    com::Object::unowned(d->firstWindow()).put("Caption", "Report.doc");
    EXPECT_EQ(d->firstWindow()->page()->heading()->text(), "Report.doc");
    EXPECT_EQ(word->frameOf(d->firstWindow())->windowTitle(), "Report.doc - Microsoft Word");
}

// A save by key that fails is told to the person, and the typing stays unsaved in the document.
TEST_F(StrictHost, AFailedSaveByKeyIsTold)
{
    auto app = make(AppKind::Word, "16.0");
    const QString path = work() + "memo.doc";
    testsupport::writeFile(path, "memo");
    auto* d = qobject_cast<Document*>(app->documents()->Open(path));
    QTest::keyClicks(editor(*app), "!");
    // Collects the texts of message boxes shown while it exists.
    controls::MessageBoxAnswers answers;
    // A hook returning false makes every SafeFile write fail; it is cleared right after the key so
    // later writes work again.
    win::SafeFile::setFaultHook([](const QString&, qint64, qint64) { return false; });
    QTest::keyClick(editor(*app), Qt::Key_S, Qt::ControlModifier);
    win::SafeFile::setFaultHook({});
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts().first().startsWith("Cannot save")) << answers.texts().first().toStdString();
    EXPECT_FALSE(d->Saved());
    // The typed "!" stays in the document while the file keeps its old "memo".
    EXPECT_EQ(d->Content(), "memo!");
    EXPECT_EQ(testsupport::readFile(path), "memo");
}

// Where each document window has panes of its own, a pane goes with its window, and no later window takes it.
TEST_F(StrictHost, ATaskPaneGoesWithItsWindow)
{
    // Only Word and PowerPoint are checked.
    for (const auto& [kind, version] : {std::pair{AppKind::Word, "16.0"}, std::pair{AppKind::PowerPoint, "16.0"}}) {
        SCOPED_TRACE(int(kind));
        auto app = make(kind, version);
        Document* d = add(*app);
        // The pane is tied to the document's first window, with the application as its parent.
        auto* pane =
            new CustomTaskPane(app.get(), com::Object(std::make_shared<QWidget>()), "Library", d->firstWindow());
        const com::Object byName = com::Object::unowned(pane);
        byName.put("Visible", true);
        d->Close(0);
        // Once the document and its window are closed, the pane reached by name reports
        // object-disconnected.
        EXPECT_WIN_ERROR(byName.get("Visible"), com::kErrObjectDisconnected);
        add(*app);
        // No pane remains under the application, so the new document's window cannot inherit one.
        EXPECT_TRUE(app->findChildren<CustomTaskPane*>().isEmpty());
    }
}

// The application ends its documents and their windows while it is still whole.
TEST_F(StrictHost, DocumentsEndBeforeTheirApplication)
{
    for (AppKind kind : {AppKind::Word, AppKind::Excel, AppKind::PowerPoint}) {
        auto app = make(kind, "16.0");
        // qobject_cast goes through the virtual metaObject, which no longer reports
        // OfficeApplication once the application's own destructor has finished, so a count of 2
        // shows both documents ended before that.
        QObject* whole = app.get();
        int endedWithItsApplication = 0;
        for (int i = 0; i < 2; ++i) {
            QObject::connect(add(*app), &QObject::destroyed,
                             [&] { endedWithItsApplication += qobject_cast<OfficeApplication*>(whole) ? 1 : 0; });
        }
        app.reset();
        EXPECT_EQ(endedWithItsApplication, 2);
    }
}
