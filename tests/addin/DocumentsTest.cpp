// Library documents in Word, Excel and PowerPoint: the add-in's own connector inside simulated applications of the
// test process, so that the test answers its questions and the applications' file dialogs and save prompts.
#include "office/Documents.h"
#include "CGlobal.h"
#include "CPptEvent.h"
#include "DossaraConnector.h"
#include "FtpServer.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "TMemoryBO.h"
#include "TestEnv.h"
#include "controls/MessageBox.h"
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
const QString kLock = QStringLiteral("684");

enum class App
{
    Word,
    Excel,
    PowerPoint
};

struct Library
{
    const char* name;
    bool ftp;
    bool encrypted;
};

const Library kLibraries[] = {
    {"Plain", false, false}, {"Secret", false, true}, {"Remote", true, false}, {"RemoteSecret", true, true}};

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
        m_library = library;
        if (library.ftp) {
            m_server = std::make_unique<testsupport::FtpServer>();
            QDir().mkpath(m_server->disk("lib"));
        }
        TConfigBO config({[] { return kBin + QLatin1Char('/'); }, {}});
        auto vo = config.getConfigVO()->clone();
        auto lib = std::make_shared<TConfigLibVO>();
        lib->setName(QString::fromLatin1(library.name));
        lib->setIsEncrypted(library.encrypted);
        lib->setOpenPassword(library.encrypted ? kLock : QString());
        if (library.ftp) {
            lib->setIsFtp(true);
            lib->setFtpServer(m_server->address());
            lib->setFtpUser(m_server->user());
            lib->setFtpPassword(m_server->password());
            lib->setRootFolder("/lib");
        } else {
            lib->setRootFolder(work() + "lib");
            QDir().mkpath(work() + "lib");
        }
        vo->libList().clear();
        vo->libList().append(lib);
        vo->setLibIndex(1);
        vo->setIsWordLib(true);
        vo->setIsExcelLib(true);
        vo->setIsPowerPointLib(true);
        config.saveConfigVO(vo);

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
    QString libraryPath(const QString& key) const
    {
        const QString relative = QString(key).replace('\\', '/');
        return m_library.ftp ? m_server->disk("lib" + relative) : work() + "lib" + relative;
    }
    // A document of the library as the system stores it.
    void putDocument(const QString& key, const QByteArray& content)
    {
        const QString path = libraryPath(key);
        QDir().mkpath(QFileInfo(path).path());
        if (!m_library.encrypted) {
            writeFile(path, content);
            return;
        }
        TCryptVO trailer;
        trailer.islibrary = true;
        trailer.password = "DOCPASSWORDX";
        trailer.openPassword = trailer.decryptPassword = kLock;
        writeFile(work() + "plain.bin", content);
        m_crypt.EncryptFile(work() + "plain.bin", path, trailer);
    }
    // What the library holds for a key: decrypted, and out of the application's password envelope.
    QByteArray libraryContent(const QString& key)
    {
        QByteArray bytes = readFile(libraryPath(key));
        QString password;
        if (m_library.encrypted) {
            TCryptVO trailer;
            if (!m_crypt.checkCrypted(libraryPath(key), &trailer))
                return "(not encrypted)";
            m_crypt.DecryptFile(libraryPath(key), work() + "out.bin", &trailer);
            bytes = readFile(work() + "out.bin");
            password = trailer.password;
        }
        if (office::PasswordEnvelope::isSealed(bytes))
            return office::PasswordEnvelope::open(bytes, password).value_or("(sealed with another password)");
        return bytes;
    }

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

    Library m_library{};
    TCryptBO m_crypt;
    std::unique_ptr<testsupport::FtpServer> m_server;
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
    m_server->stop();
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

    m_server->restart();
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

// Save As of a working copy saves it into its library and writes nothing outside (PowerPoint's before-save
// event does not tell a Save As).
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
    command(748);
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
    EXPECT_EQ(win::GetWindowText(frame), "Microsoft PowerPoint");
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
    global()->gPaneShown = true;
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
