// Library documents in Word, Excel and PowerPoint: the add-in's own connector inside simulated applications of the
// test process, so that the test answers its questions and the applications' file dialogs and save prompts.
#include "office/Documents.h"
#include "CGlobal.h"
#include "CLibraryPane.h"
#include "CPptEvent.h"
#include "DossaraConnector.h"
#include "DocumentsLibrary.h"
#include "FtpServer.h"
#include "com/Creation.h"
#include "com/Running.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "TLockBO.h"
#include "TMemoryBO.h"
#include "TestEnv.h"
#include "controls/MessageBox.h"
#include "controls/TreeView.h"
#include "office/AddInHost.h"
#include "office/CommandBarControl.h"
#include "office/CommandBars.h"
#include "office/Document.h"
#include "office/DocumentWindow.h"
#include "office/ExcelApplication.h"
#include "office/FileDialog.h"
#include "office/PasswordEnvelope.h"
#include "office/PowerPointApplication.h"
#include "office/WordApplication.h"
#include "win/TempFolder.h"
#include "win/Windows.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

using controls::MsgResult;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

const QString kBin = QStringLiteral(DOSSARA_BIN_DIR);

enum class App
{
    Word,
    Excel,
    PowerPoint
};

const char* extensionOf(App app)
{
    return app == App::Word ? ".doc" : app == App::Excel ? ".xls" : ".ppt";
}

class Documents : public testsupport::IsolatedTest
{
protected:
    // The user's configuration with one library, the current one, then the application with the add-in.
    void start(App app, const Library& library, const QString& version = QStringLiteral("16.0"))
    {
        m_lib.make(library, work(), kBin + QLatin1Char('/'));

        switch (app) {
        case App::Word:
            m_app = std::make_unique<office::WordApplication>(version);
            break;
        case App::Excel:
            m_app = std::make_unique<office::ExcelApplication>(version);
            break;
        case App::PowerPoint:
            m_app = std::make_unique<office::PowerPointApplication>(version);
            break;
        }
        m_app->setSavePromptHandler([this](office::Document&) { return m_prompt; });
        m_app->setFileDialogHandler([this](office::FileDialog& dialog) {
            ++m_dialogs;
            dialog.setSelected({work() + "outside" + extensionOf(appKind())});
            return true;
        });
        m_host = std::make_unique<office::AddInHost>(m_app.get());
        m_connector = std::make_shared<DossaraConnector>(kBin + QLatin1Char('/'));
        m_host->connectAddIn("Dossara.DossaraConnector", "Dossara", com::Object(m_connector));
        ASSERT_NE(global(), nullptr);
        ASSERT_TRUE(global()->servicesReady());
    }
    void TearDown() override
    {
        if (m_app && !m_app->hasQuit()) {
            controls::MessageBoxAnswers quiet;
            m_prompt = office::SavePromptAnswer::DontSave;
            for (office::Document* d : m_app->documentList())
                d->discard();
            m_app->Quit();
        }
        m_host.reset();
        m_connector.reset();
        m_app.reset();
    }

    App appKind() const
    {
        return m_app->kind() == office::AppKind::Word    ? App::Word
               : m_app->kind() == office::AppKind::Excel ? App::Excel
                                                         : App::PowerPoint;
    }
    CGlobal* global() const { return m_connector->global().get(); }
    QString key() const { return QStringLiteral("\\Docs\\Report") + extensionOf(appKind()); }
    QString libraryPath(const QString& key) const { return m_lib.path(key); }
    void putDocument(const QString& key, const QByteArray& content) { m_lib.put(key, content); }
    QByteArray libraryContent(const QString& key) { return m_lib.content(key); }

    office::Document* active() const { return m_app->activeDocument(); }
    // The user's commands.
    void command(int id)
    {
        const auto controls = m_app->commandBars()->findAll(id, QString());
        ASSERT_FALSE(controls.isEmpty()) << id;
        controls.first()->Execute();
    }
    // The user closes the active document and answers the question (the add-in's or the application's).
    void closeAnswering(MsgResult answer)
    {
        controls::MessageBoxAnswers answers;
        answers.answer(answer);
        m_prompt = answer == MsgResult::Yes  ? office::SavePromptAnswer::Save
                   : answer == MsgResult::No ? office::SavePromptAnswer::DontSave
                                             : office::SavePromptAnswer::Cancel;
        command(106);
    }
    void open(const QString& key) { global()->documentControl->DoOpen(key); }
    // The application with the add-in, and the library's document "v1" opened through it.
    office::Document* startWithDocument(App app, const Library& library, const QString& version = "16.0")
    {
        start(app, library, version);
        putDocument(key(), "v1");
        open(key());
        return active();
    }

    DocumentsLibrary m_lib;
    std::unique_ptr<office::OfficeApplication> m_app;
    std::unique_ptr<office::AddInHost> m_host;
    std::shared_ptr<DossaraConnector> m_connector;
    office::SavePromptAnswer m_prompt = office::SavePromptAnswer::Cancel;
    int m_dialogs = 0;
};

struct RoundTrip
{
    App app;
    Library library;
};

class DocumentRoundTrip : public Documents, public ::testing::WithParamInterface<RoundTrip>
{
};

std::vector<RoundTrip> everyRoundTrip()
{
    std::vector<RoundTrip> cases;
    for (App app : {App::Word, App::Excel, App::PowerPoint})
        for (const Library& library : kLibraries)
            cases.push_back({app, library});
    return cases;
}

} // namespace

// Open, edit, save, save again, then close answering Cancel, No and Yes: the library's bytes after every step.
TEST_P(DocumentRoundTrip, EveryStepReachesTheLibraryOrLeavesIt)
{
    const bool isVirtual = GetParam().library.ftp || GetParam().library.encrypted;
    start(GetParam().app, GetParam().library);
    putDocument(key(), "v1");
    open(key());
    office::Document* doc = active();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Content(), "v1");
    EXPECT_EQ(doc->FullName().startsWith(win::privateTempFolder()), isVirtual) << doc->FullName().toStdString();
    EXPECT_EQ(doc->ActiveWindow()->property("Caption").toString(), "Report" + QString(extensionOf(appKind())));

    // Opening the key again brings the same document forward.
    open(key());
    EXPECT_EQ(m_app->documentList().size(), 1);

    for (const QByteArray content : {"v2", "v3"}) {
        doc->setContent(content);
        doc->Save();
        EXPECT_EQ(libraryContent(key()), content);
        EXPECT_TRUE(doc->Saved());
    }

    doc->setContent("v4");
    closeAnswering(MsgResult::Cancel);
    ASSERT_EQ(m_app->documentList().size(), 1);
    EXPECT_FALSE(doc->Saved());
    EXPECT_EQ(libraryContent(key()), "v3");

    closeAnswering(MsgResult::No);
    EXPECT_EQ(m_app->documentList().size(), 0);
    EXPECT_EQ(libraryContent(key()), "v3");

    // The registered record is opened again, without fetching the document anew.
    open(key());
    doc = active();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Content(), "v3");
    doc->setContent("v5");
    closeAnswering(MsgResult::Yes);
    EXPECT_EQ(m_app->documentList().size(), 0);
    EXPECT_EQ(libraryContent(key()), "v5");
}

INSTANTIATE_TEST_SUITE_P(Libraries, DocumentRoundTrip, ::testing::ValuesIn(everyRoundTrip()), [](const auto& param) {
    const char* app = param.param.app == App::Word ? "Word" : param.param.app == App::Excel ? "Excel" : "PowerPoint";
    return std::string(app) + param.param.library.name;
});

class EveryApp : public Documents, public ::testing::WithParamInterface<App>
{
};

INSTANTIATE_TEST_SUITE_P(
    Apps, EveryApp, ::testing::Values(App::Word, App::Excel, App::PowerPoint), [](const auto& param) {
        return std::string(param.param == App::Word ? "Word" : param.param == App::Excel ? "Excel" : "PowerPoint");
    });

// The server goes away after the open: saves and a close answered Yes keep the edit in the document and its working
// copy; once the server is back, a save reaches the library.
TEST_P(EveryApp, FailingWriteBackKeepsTheEditUntilTheServerIsBack)
{
    office::Document* doc = startWithDocument(GetParam(), kLibraries[2]);
    ASSERT_NE(doc, nullptr);
    m_lib.server().stop();
    doc->setContent("edit");
    {
        controls::MessageBoxAnswers answers;
        doc->Save();
        ASSERT_FALSE(answers.texts().isEmpty());
        EXPECT_TRUE(answers.texts().first().contains("could not be written back"))
            << answers.texts().first().toStdString();
    }
    EXPECT_FALSE(doc->Saved());
    EXPECT_EQ(readFile(doc->FullName()), "edit");
    closeAnswering(MsgResult::Yes);
    ASSERT_EQ(m_app->documentList().size(), 1);
    EXPECT_EQ(libraryContent(key()), "v1");

    m_lib.server().restart();
    doc->Save();
    EXPECT_TRUE(doc->Saved());
    EXPECT_EQ(libraryContent(key()), "edit");
}

// A save that fails in the application leaves no mark behind: the next save is written back.
TEST_P(EveryApp, FailingSaveLeavesTheNextSaveToTheLibrary)
{
    office::Document* doc = startWithDocument(GetParam(), kLibraries[1]);
    ASSERT_NE(doc, nullptr);
    doc->setContent("edit");
    {
        testsupport::WriteFailure failure(doc->FullName(), 0);
        controls::MessageBoxAnswers answers;
        doc->Save();
        EXPECT_EQ(answers.shown().size(), 1);
    }
    EXPECT_FALSE(doc->Saved());
    EXPECT_EQ(doc->Content(), "edit");
    EXPECT_EQ(libraryContent(key()), "v1");
    doc->Save();
    EXPECT_TRUE(doc->Saved());
    EXPECT_EQ(libraryContent(key()), "edit");
}

// Saving the active document into the library: it becomes the working copy of its key; a save that fails
// withdraws the record, so that the same key can be saved later.
TEST_P(EveryApp, SaveIntoTheLibraryAndItsFailure)
{
    start(GetParam(), kLibraries[1]);
    const QString newKey = QStringLiteral("\\Docs\\New") + extensionOf(appKind());
    QDir().mkpath(work() + "lib/Docs");
    m_app->documents()->Add(-1);
    office::Document* doc = active();
    doc->setContent("fresh");
    TMemoryBO& memory = *global()->gMemoryBO;
    {
        testsupport::WriteFailure failure(win::privateTempFolder(), 0);
        controls::MessageBoxAnswers answers;
        EXPECT_FALSE(global()->documentControl->DoSaveAs(newKey, com::Object()));
        EXPECT_EQ(answers.shown().size(), 1);
    }
    EXPECT_FALSE(memory.existRealName(newKey));
    EXPECT_FALSE(QFileInfo::exists(libraryPath(newKey)));

    controls::MessageBoxAnswers none;
    ASSERT_TRUE(global()->documentControl->DoSaveAs(newKey, com::Object()));
    EXPECT_TRUE(none.shown().isEmpty());
    EXPECT_TRUE(memory.isVirtualFile(doc->FullName()));
    EXPECT_EQ(libraryContent(newKey), "fresh");
    EXPECT_EQ(doc->ActiveWindow()->property("Caption").toString(), "New" + QString(extensionOf(appKind())));
    EXPECT_TRUE(m_app->ScreenUpdating());
    doc->setContent("second");
    doc->Save();
    EXPECT_EQ(libraryContent(newKey), "second");
}

// Save As of a working copy puts nothing outside the library: the command is off while the copy is active
// (Office 2003 through the Save As family, later through the ribbon), in PowerPoint too.
TEST_P(EveryApp, SaveAsOfAWorkingCopyWritesNothingOutside)
{
    for (const char* version : {"16.0", "11.0"}) {
        ASSERT_NE(startWithDocument(GetParam(), kLibraries[1], version), nullptr) << version;
        active()->setContent("edit");
        QCoreApplication::processEvents(); // the ribbon asks its callbacks again at the next pass of the loop
        controls::MessageBoxAnswers answers;
        command(748);
        EXPECT_EQ(m_dialogs, 0) << version;
        EXPECT_FALSE(QFileInfo::exists(work() + "outside" + extensionOf(appKind()))) << version;
        EXPECT_TRUE(global()->gMemoryBO->isVirtualFile(active()->FullName())) << version;
        TearDown();
    }
}

// Where Save As still runs (the ribbon not loaded yet), Word's and Excel's before-save tells it apart: the working
// copy is saved into its library instead, saying why.
class WordAndExcel : public EveryApp
{
};

INSTANTIATE_TEST_SUITE_P(Apps, WordAndExcel, ::testing::Values(App::Word, App::Excel),
                         [](const auto& param) { return std::string(param.param == App::Word ? "Word" : "Excel"); });

TEST_P(WordAndExcel, SaveAsOfAWorkingCopyStaysInTheLibrary)
{
    ASSERT_NE(startWithDocument(GetParam(), kLibraries[1]), nullptr);
    active()->setContent("edit");
    controls::MessageBoxAnswers answers;
    active()->saveAsFromCommand();
    EXPECT_EQ(m_dialogs, 0);
    EXPECT_FALSE(QFileInfo::exists(work() + "outside" + extensionOf(appKind())));
    EXPECT_EQ(libraryContent(key()), "edit");
    EXPECT_EQ(answers.shown().size(), 1);
    EXPECT_TRUE(global()->gMemoryBO->isVirtualFile(active()->FullName()));
}

TEST_F(Documents, ReadOnlyLibraryRefusesSavesAndClosesWithoutAsking)
{
    start(App::Word, kLibraries[0]);
    putDocument(key(), "v1");
    global()->gConfigBO->curLib()->setIsReadOnly(true);
    open(key());
    office::Document* doc = active();
    ASSERT_NE(doc, nullptr);
    doc->setContent("edit");
    controls::MessageBoxAnswers answers;
    doc->Save();
    EXPECT_EQ(answers.texts(), QList<QString>({"Failed to save! It's readonly."}));
    EXPECT_EQ(libraryContent(key()), "v1");
    command(106);
    EXPECT_EQ(m_app->documentList().size(), 0);
    EXPECT_EQ(answers.shown().size(), 1);
}

TEST_F(Documents, Office2003SwitchesTheSaveAsFamilyByTheActiveDocument)
{
    start(App::Word, kLibraries[1], "11.0");
    putDocument(key(), "v1");
    auto enabled = [this] {
        QList<bool> states;
        for (int id : {750, 748, 3823, 3655, 30095, 11535, 15925, 2188, 3738, 5958, 259, 7392, 6349, 938})
            for (auto* control : m_app->commandBars()->findAll(id, QString()))
                states << control->Enabled();
        return states;
    };
    m_app->documents()->Add();
    EXPECT_FALSE(enabled().contains(false));
    open(key());
    EXPECT_EQ(enabled().size(), 14);
    EXPECT_FALSE(enabled().contains(true));
    const int children = static_cast<int>(m_app->commandBars()->children().size());
    for (int i = 0; i < 20; ++i)
        m_app->documentList().at(i % 2)->Activate();
    EXPECT_LE(m_app->commandBars()->children().size(), children);
    m_app->documentList().first()->Activate();
    EXPECT_FALSE(enabled().contains(false));
}

TEST_F(Documents, EncryptedPresentationOpensThroughTheLibraryWithItsCaption)
{
    office::Document* doc = startWithDocument(App::PowerPoint, kLibraries[1], "14.0");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Content(), "v1");
    const win::HWND frame = win::FindWindowEx(0, 0, "PPTFrameClass", QString());
    const win::HWND client = win::FindWindowEx(frame, 0, "MDIClient", QString());
    EXPECT_NE(win::FindWindowEx(client, 0, "mdiClass", "Report.ppt"), 0u);
    EXPECT_EQ(win::GetWindowText(frame), "Report.ppt - Microsoft PowerPoint");
}

TEST_F(Documents, PresentationNamedOutsideTheCodePageIsReportedNotLost)
{
    start(App::PowerPoint, kLibraries[1], "14.0");
    const QString cyrillic = QStringLiteral("\\Docs\\\u041e\u0442\u0447\u0451\u0442.ppt");
    putDocument(cyrillic, "slides");
    controls::MessageBoxAnswers answers;
    open(cyrillic);
    EXPECT_EQ(m_app->documentList().size(), 0);
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_TRUE(answers.texts().first().contains(QStringLiteral("\u041e\u0442\u0447\u0451\u0442.ppt")));
}

// PowerPoint 2010 with the pane shown: the close check copes with only windowless presentations left.
TEST_F(Documents, CloseCheckWithOnlyWindowlessPresentations)
{
    start(App::PowerPoint, kLibraries[0], "14.0");
    global()->setPaneShown(true);
    auto* sink = dynamic_cast<CPptEvent*>(global()->eventSink.get());
    ASSERT_NE(sink, nullptr);
    auto* windowed = qobject_cast<office::Document*>(m_app->documents()->Add(-1));
    m_app->documents()->Add(0);
    EXPECT_EQ(sink->presentationCount, 2);
    windowed->Close();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(sink->presentationCount, 1);
    EXPECT_EQ(m_app->Version(), "14.0");
}

namespace {

// The pane commands of one pane over the host of the fixture, with the whole tree loaded.
struct Pane
{
    explicit Pane(CGlobal* global) : commands(global->shared_from_this())
    {
        // A pane is shown once the lock of its library was passed.
        EXPECT_FALSE(global->gLockBO->IsLockPassword(global->gConfigBO->libIndex(),
                                                     global->gConfigBO->curLib()->openPassword()));
        commands.tree = &tree;
        commands.DoFolderRefresh();
    }
    void select(const QString& key) { tree.Nodes().Item(key).setSelected(true); }
    bool shows(const QString& key) const { return tree.Nodes().Exists(key); }

    controls::TreeView tree;
    CLibraryPane commands;
};

class PaneSaveInto : public Documents, public ::testing::WithParamInterface<Library>
{
};

INSTANTIATE_TEST_SUITE_P(Libraries, PaneSaveInto, ::testing::Values(kLibraries[0], kLibraries[1], kLibraries[2]),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace

// Saving the active workbook into a folder of the pane: refused for a workbook never saved, for a working copy and
// for a name the library holds (also when the tree does not show it); a save that fails adds no node and leaves
// the name free for a later save.
TEST_P(PaneSaveInto, SaveIntoAFolderOnlyWhereNothingIsReplaced)
{
    start(App::Excel, GetParam());
    putDocument("\\Docs\\Taken.xls", "old");
    Pane pane(global());
    ASSERT_TRUE(pane.shows("\\Docs\\Taken.xls"));
    pane.tree.Nodes().Remove("\\Docs\\Taken.xls"); // a tree loaded before the document came
    pane.select("\\Docs\\");
    QDir().mkpath(work() + "outside");
    const auto workbookSavedOutside = [this](const QString& name, const QByteArray& content) {
        m_app->documents()->Add();
        active()->setContent(content);
        active()->SaveAs(work() + "outside/" + name);
    };

    controls::MessageBoxAnswers answers;
    m_app->documents()->Add();
    pane.commands.DoSaveIn();
    workbookSavedOutside("Taken.xls", "mine");
    pane.commands.DoSaveIn();
    EXPECT_EQ(answers.texts(),
              QList<QString>({"Please save the current file", "Sorry, the file can not be saved in the library!"}));
    EXPECT_EQ(libraryContent("\\Docs\\Taken.xls"), "old");
    EXPECT_FALSE(pane.shows("\\Docs\\Taken.xls"));

    workbookSavedOutside("Fresh.xls", "fresh");
    {
        testsupport::WriteFailure failure(GetParam().encrypted || GetParam().ftp ? win::privateTempFolder()
                                                                                 : work() + "lib/Docs",
                                          0);
        pane.commands.DoSaveIn();
    }
    ASSERT_EQ(answers.shown().size(), 3);
    EXPECT_TRUE(answers.texts().last().startsWith("Fail to Save!"));
    EXPECT_FALSE(pane.shows("\\Docs\\Fresh.xls"));
    EXPECT_TRUE(pane.shows("\\Docs\\Taken.xls")); // the folder was reloaded
    EXPECT_FALSE(global()->gMemoryBO->existRealName("\\Docs\\Fresh.xls"));

    pane.commands.DoSaveIn();
    EXPECT_EQ(answers.shown().size(), 3);
    EXPECT_TRUE(pane.shows("\\Docs\\Fresh.xls"));
    EXPECT_EQ(libraryContent("\\Docs\\Fresh.xls"), "fresh");
    // It is the library's document now: saved again it reaches the library, saved into it again it is refused.
    active()->setContent("again");
    active()->Save();
    EXPECT_EQ(libraryContent("\\Docs\\Fresh.xls"), "again");
    pane.commands.DoSaveIn();
    EXPECT_EQ(answers.texts().last(),
              "Sorry, the file can not be saved in the library!\nThe document is already in this library, as "
              "\\Docs\\Fresh.xls.");
}

// A new document of the host's kind: the name completed for the host's version, the active never-saved document
// used, an existing name refused before anything is written.
TEST_P(PaneSaveInto, NewDocumentOfTheHostsKind)
{
    start(App::Excel, GetParam());
    putDocument("\\Docs\\Taken.xlsx", "old");
    Pane pane(global());
    controls::MessageBoxAnswers answers;
    m_app->documents()->Add();
    active()->setContent("draft");
    pane.commands.AddFile("excel", "\\Docs\\", "Budget");
    ASSERT_TRUE(pane.shows("\\Docs\\Budget.xlsx"));
    EXPECT_EQ(libraryContent("\\Docs\\Budget.xlsx"), "draft");
    EXPECT_EQ(m_app->documentList().size(), 1);

    // The active workbook is a library document now: a new one is made for the next.
    pane.commands.AddFile("excel", "\\Docs\\", "Plan.xls");
    EXPECT_TRUE(pane.shows("\\Docs\\Plan.xls"));
    EXPECT_EQ(m_app->documentList().size(), 2);
    EXPECT_EQ(active()->FileFormat(), QVariant(56));

    pane.commands.AddFile("excel", "\\Docs\\", "Taken");
    EXPECT_EQ(answers.texts(), QList<QString>({"Sorry, the file can not be saved in the library!"}));
    EXPECT_EQ(libraryContent("\\Docs\\Taken.xlsx"), "old");
    EXPECT_EQ(m_app->documentList().size(), 2);
    EXPECT_EQ(answers.wrongAnswers(), 0);
}

TEST_F(Documents, NewDocumentNamesFollowTheHostsVersion)
{
    const struct
    {
        App app;
        const char* version;
        const char* kind;
        const char* given;
        const char* made;
    } cases[] = {
        {App::Excel, "16.0", "excel", "Budget", "Budget.xlsx"}, {App::Excel, "11.0", "excel", "Budget", "Budget.xls"},
        {App::Excel, "16.0", "excel", "Budget.xls", "Budget.xls"}, {App::Word, "12.0", "word", "Memo", "Memo.docx"},
        {App::Word, "11.0", "word", "Memo", "Memo.doc"}, {App::PowerPoint, "14.0", "ppt", "Deck", "Deck.pptx"},
        {App::PowerPoint, "11.0", "ppt", "Deck", "Deck.ppt"},
    };
    for (const auto& c : cases) {
        start(c.app, kLibraries[0], c.version);
        Pane pane(global());
        pane.commands.AddFile(c.kind, "\\", c.given);
        EXPECT_TRUE(pane.shows(QStringLiteral("\\") + c.made)) << c.version << " " << c.made;
        EXPECT_TRUE(QFileInfo::exists(work() + "lib/" + c.made)) << c.version << " " << c.made;
        TearDown();
        QDir(work() + "lib").removeRecursively();
    }
}

namespace {

// A second application of the test process with the add-in, offered as the running object of its class.
struct OtherApplication
{
    OtherApplication(std::unique_ptr<office::OfficeApplication> application, const QString& className)
        : app(std::move(application)), addIns(std::make_unique<office::AddInHost>(app.get())),
          connector(std::make_shared<DossaraConnector>(kBin + QLatin1Char('/')))
    {
        addIns->connectAddIn("Dossara.DossaraConnector", "Dossara", com::Object(connector));
        running = com::RunningObject(className, com::Object::unowned(app.get()));
    }
    ~OtherApplication()
    {
        running.revoke();
        for (office::Document* d : app->documentList())
            d->discard();
        app->Quit();
    }

    std::unique_ptr<office::OfficeApplication> app;
    std::unique_ptr<office::AddInHost> addIns;
    std::shared_ptr<DossaraConnector> connector;
    com::RunningObject running;
};

} // namespace

// In Word, a workbook of the encrypted library opens and a new one is made in Excel, through Excel's add-in, which
// the library's number and lock password unlock. Word's pane shows the new workbook only once the library has it.
TEST_F(Documents, DocumentsOfAnotherKindGoToTheAddinOfTheirApplication)
{
    com::registerInprocServer("DossaraPane.ucLibraryPane", kBin + "/DossaraPane.ocx");
    start(App::Word, kLibraries[1]);
    putDocument("\\Docs\\Book.xls", "cells");
    auto excel = std::make_unique<OtherApplication>(std::make_unique<office::ExcelApplication>("16.0"),
                                                    "Excel.Application");
    Pane pane(global());
    controls::MessageBoxAnswers answers;

    pane.select("\\Docs\\Book.xls");
    pane.commands.DoOpen();
    office::Document* book = excel->app->activeDocument();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->Content(), "cells");
    EXPECT_TRUE(book->FullName().startsWith(win::privateTempFolder()));
    EXPECT_TRUE(m_app->documentList().isEmpty());

    pane.commands.AddFile("excel", "\\Docs\\", "Sums");
    EXPECT_TRUE(pane.shows("\\Docs\\Sums.xlsx"));
    ASSERT_EQ(excel->app->documentList().size(), 2);
    EXPECT_EQ(libraryContent("\\Docs\\Sums.xlsx"), "");
    EXPECT_TRUE(m_app->documentList().isEmpty());
    EXPECT_TRUE(answers.shown().isEmpty());

    // No Excel to be had: nothing is made, and the pane shows the folder as the library has it.
    excel.reset();
    pane.commands.AddFile("excel", "\\Docs\\", "Gone");
    EXPECT_FALSE(pane.shows("\\Docs\\Gone.xlsx"));
    EXPECT_TRUE(pane.shows("\\Docs\\Sums.xlsx"));
    EXPECT_FALSE(QFileInfo::exists(libraryPath("\\Docs\\Gone.xlsx")));
}

// A library that cannot say whether the name is taken gets nothing saved into it.
TEST_F(Documents, NothingIsSavedWhereTheLibraryCannotBeAsked)
{
    start(App::Excel, kLibraries[2]);
    putDocument("\\Docs\\Old.xls", "old");
    Pane pane(global());
    m_lib.server().stop();
    controls::MessageBoxAnswers answers;
    m_app->documents()->Add();
    pane.commands.AddFile("excel", "\\Docs\\", "Budget");
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_TRUE(answers.texts().first().startsWith("Fail to Save!"));
    EXPECT_FALSE(pane.shows("\\Docs\\Budget.xlsx"));
    EXPECT_EQ(m_app->documentList().size(), 1);
    EXPECT_FALSE(global()->gMemoryBO->existRealName("\\Docs\\Budget.xlsx"));
    m_lib.server().restart();
    EXPECT_FALSE(QFileInfo::exists(libraryPath("\\Docs\\Budget.xlsx")));
}
