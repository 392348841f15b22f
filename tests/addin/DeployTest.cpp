// The packaging dialog inside simulated applications of the test process: the add-in's own connector, the dialog
// answered by the test, and Deploy run from the program folder through a recorder that passes on to the real one.
#include "CGlobal.h"
#include "CLibraryPane.h"
#include "DeployFixture.h"
#include "DossaraConnector.h"
#include "FormDriver.h"
#include "TMemoryBO.h"
#include "controls/Edit.h"
#include "controls/MessageBox.h"
#include "controls/PushButton.h"
#include "frmDeploy.h"
#include "office/AddInHost.h"
#include "office/Document.h"
#include "office/Documents.h"
#include "office/ExcelApplication.h"
#include "office/FileDialog.h"
#include "office/PasswordEnvelope.h"
#include "office/PowerPointApplication.h"
#include "office/WordApplication.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using controls::MsgResult;
using testsupport::FormDriver;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Runs the add-in inside a simulated application of the test process. start builds the
// application, its add-in host and the connector, and TearDown takes them down again, so a test
// may call TearDown itself at the end of a round and then start afresh.
class DeployInProcess : public DeployFixture
{
protected:
    // This can run twice in one test: looping tests call it after each round, and gtest calls it
    // once more. The hasQuit check and resetting pointers that are already empty make the second
    // call do nothing.
    void TearDown() override
    {
        if (m_app && !m_app->hasQuit()) {
            // Held across the discards and Quit so that any message box they raise goes to this
            // scope's answers while it lives.
            controls::MessageBoxAnswers quiet;
            // Each document is discarded first, so Quit finds no unsaved edit to ask about.
            for (office::Document* d : m_app->documentList())
                d->discard();
            m_app->Quit();
        }
        // The host holds m_app.get() as a raw pointer, so it goes before the application. The
        // connector also goes before the application.
        m_host.reset();
        m_connector.reset();
        m_app.reset();
    }

    // configure picks which library is current. The application class comes from kind.app:
    // anything other than "word" or "excel" becomes PowerPoint. version reaches the application,
    // for example "11.0" in the folder test, where Deploy's v tag turns True.
    void start(DeployKind kind, bool encrypted, const QString& version = QStringLiteral("16.0"))
    {
        m_kind = kind;
        configure(encrypted);
        if (kind.app == QLatin1String("word"))
            m_app = std::make_unique<office::WordApplication>(version);
        else if (kind.app == QLatin1String("excel"))
            m_app = std::make_unique<office::ExcelApplication>(version);
        else
            m_app = std::make_unique<office::PowerPointApplication>(version);
        m_host = std::make_unique<office::AddInHost>(m_app.get());
        // Shared because the same connector is also wrapped in the com::Object handed to
        // connectAddIn.
        m_connector = std::make_shared<DossaraConnector>(program());
        m_host->connectAddIn("Dossara.DossaraConnector", "Dossara", com::Object(m_connector));
        // A fatal failure here returns only from start, not from the test; the caller goes on, so
        // later expectations fail as well.
        ASSERT_TRUE(global().servicesReady());
    }
    // Valid only between start and TearDown, while m_connector is set.
    CGlobal& global() { return *m_connector->global(); }
    // The library's document opened through the add-in.
    office::Document* openReport(const QByteArray& content)
    {
        // The document is written as the library stores it and opened by its key. The result is
        // whatever the application has active afterwards, so callers check it for null.
        putReport(m_kind, content);
        global().documentControl->DoOpen(reportKey(m_kind));
        return m_app->activeDocument();
    }
    // The pane's Deploy item, the dialog answered by `step`.
    void deploy(const FormDriver::Step& step)
    {
        // The driver lives only for this call, so the step answers the frmDeploy that DoDeploy
        // shows. The pane is built anew each time, so anything the dialog keeps between uses is
        // not held in it.
        FormDriver forms;
        forms.on("frmDeploy", step);
        CLibraryPane(m_connector->global()).DoDeploy();
    }
    // The default confirm is a null QString, which means "same as password". A literal "" is empty
    // but not null, so it sets an empty confirmation.
    static FormDriver::Step fill(const QString& folder, const QString& password, const QString& confirm = {})
    {
        // Captures by value because the step is called after fill has returned. The name field is
        // left as the dialog proposes it.
        return [=](controls::Form& form) {
            // A dynamic_cast to a reference throws std::bad_cast if some other form arrives.
            auto& d = dynamic_cast<frmDeploy&>(form);
            d.edtPath->setText(folder);
            d.edtOpenPassword->setText(password);
            d.edtConfirmPassword->setText(confirm.isNull() ? password : confirm);
            // Save runs the dialog's checks and Deploy while this step is still running.
            d.btnSave->click();
        };
    }

    DeployKind m_kind;
    std::unique_ptr<office::OfficeApplication> m_app;
    std::unique_ptr<office::AddInHost> m_host;
    std::shared_ptr<DossaraConnector> m_connector;
};

class DeployEachKind : public DeployInProcess, public ::testing::WithParamInterface<DeployKind>
{
};

// Names the instances by application, for example
// Hosts/DeployEachKind.PackagesTheActiveDocumentOfEitherLibrary/word.
INSTANTIATE_TEST_SUITE_P(Hosts, DeployEachKind, ::testing::ValuesIn(kDeployKinds),
                         [](const auto& param) { return param.param.app.toStdString(); });

} // namespace

// A plain and an encrypted library's document, the second with an edit not yet saved: the viewer shows the
// document's bytes, the password never stood on a command line, the working copy carries its password again and
// the edit reached the library.
TEST_P(DeployEachKind, PackagesTheActiveDocumentOfEitherLibrary)
{
    // Both libraries in one test; each round starts and tears down its own application.
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        start(GetParam(), encrypted);
        office::Document* doc = openReport("library text");
        ASSERT_NE(doc, nullptr);
        // Only the encrypted round leaves an edit unsaved. The viewer must then show the edit, not
        // the stored text, and the edit must reach the library.
        const QByteArray content = encrypted ? "edited, not saved" : "library text";
        if (encrypted)
            doc->setContent(content);
        const QString source = doc->FullName();

        controls::MessageBoxAnswers boxes;
        deploy(fill(out(), kOpenPassword));
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();

        const DeployRun run = recorded();
        EXPECT_EQ(run.arguments, QStringList{"-"});
        EXPECT_EQ(run.tag("s"), source);
        EXPECT_EQ(run.tag("e"), out() + "Report.exe");
        EXPECT_EQ(run.tag("o"), kOpenPassword);
        EXPECT_EQ(run.tag("a"), program());
        EXPECT_EQ(run.tag("k"), GetParam().kind);
        EXPECT_EQ(run.tag("v"), "False");
        // The extension without its dot: ".doc".mid(1) gives "doc".
        EXPECT_EQ(run.tag("t"), GetParam().extension.mid(1));
        EXPECT_EQ(run.tag("p"), "1111");
        EXPECT_TRUE(run.sourceWasPlain) << "Deploy read the working copy in its password envelope";
        EXPECT_FALSE(run.passwordInProcessList);

        EXPECT_EQ(viewerShows(out() + "Report.exe", GetParam().extension), content);
        if (encrypted) {
            EXPECT_TRUE(office::PasswordEnvelope::isSealed(readFile(source)));
            // The flag set around the temporary save without the password must be cleared once
            // packaging ends.
            EXPECT_FALSE(global().gMemoryBO->getVOByVirtualName(source)->issaving);
            EXPECT_TRUE(doc->Saved());
            EXPECT_EQ(libraryContent(m_kind), content);
        }
        // Removing the outputs keeps the next round from meeting an existing Report.exe.
        TearDown();
        QFile::remove(out() + "Report.exe");
        QFile::remove(out() + "Report" + GetParam().extension);
    }
}

// A failed run, and a Deploy that cannot be started, are shown with what went wrong, and the working copy gets
// its password back all the same.
TEST_P(DeployEachKind, FailingDeployShowsItsLineAndPutsThePasswordBack)
{
    // Encrypted only, because what is checked is that the password comes back.
    start(GetParam(), true);
    office::Document* doc = openReport("library text");
    ASSERT_NE(doc, nullptr);
    // Each call deploys once and checks four things: the first box names the cause, the working
    // copy is sealed again, the saving flag is cleared, and no viewer was left.
    const auto failing = [&](const QString& expected) {
        SCOPED_TRACE(expected.toStdString());
        controls::MessageBoxAnswers boxes;
        deploy(fill(out(), kOpenPassword));
        // Inside the lambda this returns only from the lambda.
        ASSERT_FALSE(boxes.texts().isEmpty());
        EXPECT_TRUE(boxes.texts().first().contains(expected)) << boxes.texts().first().toStdString();
        EXPECT_TRUE(office::PasswordEnvelope::isSealed(readFile(doc->FullName())));
        EXPECT_FALSE(global().gMemoryBO->getVOByVirtualName(doc->FullName())->issaving);
        EXPECT_FALSE(QFileInfo::exists(out() + "Report.exe"));
    };
    failNextRun("Deploy: no room left for the viewer");
    failing("Deploy: no room left for the viewer");
    // Without Deploy.exe the start fails, and the message names the full path.
    QFile::remove(program() + "Deploy.exe");
    failing(program() + "Deploy.exe could not be started");
    {
        // The save without the password fails: nothing runs, and the document keeps its password.
        testsupport::WriteFailure noSave(QFileInfo(doc->FullName()).fileName(), 0);
        // ran() must reflect only this attempt, not the runs before it.
        forgetRuns();
        failing("The document was not packaged");
        // The open document still carries the password the library's record holds.
        EXPECT_EQ(doc->Password(), global().gMemoryBO->getVOByVirtualName(doc->FullName())->cryptvo->password);
        EXPECT_FALSE(ran());
    }

    // A later save of the user's is written back again.
    doc->setContent("later edit");
    doc->Save();
    EXPECT_EQ(libraryContent(m_kind), "later edit");
}

// What the dialog refuses, each with its message and the dialog left open; nothing is run.
TEST_F(DeployInProcess, RefusesWhatCannotStandInTheTagTextOrWouldOverwriteTheDocument)
{
    // kDeployKinds[1] is Excel, with the plain library.
    start(kDeployKinds[1], false);
    office::Document* doc = openReport("library text");
    ASSERT_NE(doc, nullptr);
    const QString libraryFolder = QFileInfo(doc->FullName()).absolutePath();
    // The file the "already exists" case meets, checked afterwards to be untouched.
    writeFile(out() + "Taken.exe", "the user's file");
    struct Case
    {
        const char* what;
        QString name, folder, password, confirm;
        const char* message;
    };
    // Every case sets all four fields, the name included. "pw" against "pW" differ only in case.
    // "the source itself" names the document's own file in its own folder.
    const Case cases[] = {
        {"name missing", "", out(), "pw", "pw", "Please enter file name!"},
        {"folder missing", "Report.exe", "", "pw", "pw", "Please specify deploy folder!"},
        {"password missing", "Report.exe", out(), "", "", "Please enter open password!"},
        {"confirmation differs", "Report.exe", out(), "pw", "pW", "Sorry, Passwords do not match."},
        {"password closing its tag", "Report.exe", out(), "a</o>b", "a</o>b", "<, > and \""},
        {"password with a quote", "Report.exe", out(), "a\"b", "a\"b", "<, > and \""},
        {"name with a tag", "<e>x</e>.exe", out(), "pw", "pw", "<, > and \""},
        {"folder with >", "Report.exe", work() + "a>b", "pw", "pw", "<, > and \""},
        {"the source itself", "Report" + kDeployKinds[1].extension, libraryFolder, "pw", "pw", "written over"},
        {"an existing file, not replaced", "Taken.exe", out(), "pw", "pw", "already exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controls::MessageBoxAnswers boxes;
        bool leftOpen = false;
        deploy([&](controls::Form& form) {
            auto& d = dynamic_cast<frmDeploy&>(form);
            d.edtName->setText(c.name);
            d.edtPath->setText(c.folder);
            d.edtOpenPassword->setText(c.password);
            d.edtConfirmPassword->setText(c.confirm);
            d.btnSave->click();
            // Read between Save and Cancel: a refusal must leave the dialog showing, and Cancel
            // then closes it without a run.
            leftOpen = d.isVisible();
            d.btnCancel->click();
        });
        EXPECT_TRUE(leftOpen);
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts().first().contains(QString::fromUtf8(c.message)))
            << boxes.texts().first().toStdString();
        EXPECT_FALSE(ran());
    }
    // Neither the source nor the user's file was written by any refused case.
    EXPECT_EQ(readFile(doc->FullName()), "library text");
    EXPECT_EQ(readFile(out() + "Taken.exe"), "the user's file");

    // Agreeing to replace the existing file packages into it.
    controls::MessageBoxAnswers boxes;
    // Yes answers the question about replacing Taken.exe.
    boxes.answer(MsgResult::Yes);
    deploy([&](controls::Form& form) {
        // Set before fill because fill leaves the name field alone.
        dynamic_cast<frmDeploy&>(form).edtName->setText("Taken.exe");
        fill(out(), "pw")(form);
    });
    EXPECT_TRUE(ran());
    EXPECT_EQ(viewerShows(out() + "Taken.exe", kDeployKinds[1].extension, "pw"), "library text");
}

// A document never saved has nothing to package, and one whose path the tag text cannot carry is refused; a second
// use shows the previous folder and passwords, and a name without a dot gives an empty extension.
TEST_F(DeployInProcess, UnsavedOrUnfitDocumentIsRefusedAndTheDialogKeepsItsFields)
{
    start(kDeployKinds[2], false);
    controls::MessageBoxAnswers boxes;
    // A new presentation with no file becomes active, so the pane refuses before any dialog.
    com::Object::unowned(m_app->documents()).call("Add", {true});
    deploy([](controls::Form&) { ADD_FAILURE() << "the dialog was shown"; });
    EXPECT_EQ(boxes.texts(), QList<QString>{"Please save first!"});

    // A path the tag text cannot carry.
    writeFile(work() + "plain/<e>x</e>.ppt", "text");
    com::Object::unowned(m_app->documents()).call("Open", {work() + "plain/<e>x</e>.ppt"});
    deploy([](controls::Form&) { ADD_FAILURE() << "the dialog was shown"; });
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_TRUE(boxes.texts()[1].contains("<, > and \"")) << boxes.texts()[1].toStdString();

    writeFile(work() + "plain/NoDot", "no extension");
    com::Object::unowned(m_app->documents()).call("Open", {work() + "plain/NoDot"});
    deploy(fill(out(), "first"));
    ASSERT_TRUE(ran());
    // With no dot, t is empty, and the viewer is the plain name plus ".exe": NoDot.exe.
    EXPECT_EQ(recorded().tag("t"), "");
    EXPECT_EQ(recorded().tag("e"), out() + "NoDot.exe");
    QStringList seen;
    // The second use must show the name, the folder and both passwords from the first.
    deploy([&](controls::Form& form) {
        auto& d = dynamic_cast<frmDeploy&>(form);
        seen << d.edtName->text() << d.edtPath->text() << d.edtOpenPassword->text() << d.edtConfirmPassword->text();
        d.btnCancel->click();
    });
    EXPECT_EQ(seen, (QStringList{"NoDot.exe", out(), "first", "first"}));
}

// The folder each host proposes (Excel's default file path, Word's documents path, PowerPoint the last one used),
// the folder picker, and the Office 2003 flag.
TEST_F(DeployInProcess, ProposesTheHostsFolderAndTellsDeployTheOfficeRoad)
{
    struct Case
    {
        DeployKind kind;
        const char* version;
        QString proposed;
        const char* v;
    };
    // Only version "11.0" is expected to give v "True". PowerPoint gets a fresh application each
    // round, so it has no last folder and proposes "".
    const Case cases[] = {
        {kDeployKinds[0], "16.0", work() + "documents", "False"},
        {kDeployKinds[1], "11.0", work() + "workbooks", "True"},
        {kDeployKinds[2], "12.0", "", "False"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.app.toStdString());
        start(c.kind, false, c.version);
        if (auto* word = dynamic_cast<office::WordApplication*>(m_app.get()))
            static_cast<office::WordOptions*>(word->Options())->setDefaultFilePath(0, c.proposed);
        if (auto* excel = dynamic_cast<office::ExcelApplication*>(m_app.get()))
            excel->setDefaultFilePath(c.proposed);
        int pickers = 0;
        // Counts the pickers so that btnPath opens exactly one folder picker. Its choice, out(),
        // must then replace the proposed folder, as tag e shows.
        m_app->setFileDialogHandler([&](office::FileDialog& dialog) {
            ++pickers;
            EXPECT_EQ(dialog.Type(), office::msoFileDialogFolderPicker);
            dialog.setSelected({out()});
            return true;
        });
        ASSERT_NE(openReport("library text"), nullptr);
        QString shown;
        deploy([&](controls::Form& form) {
            auto& d = dynamic_cast<frmDeploy&>(form);
            // Read before btnPath, so it holds the host's proposal.
            shown = d.edtPath->text();
            d.btnPath->click();
            d.edtOpenPassword->setText("pw");
            d.edtConfirmPassword->setText("pw");
            d.btnSave->click();
        });
        EXPECT_EQ(shown, c.proposed);
        EXPECT_EQ(pickers, 1);
        EXPECT_EQ(recorded().tag("e"), out() + "Report.exe");
        EXPECT_EQ(recorded().tag("v"), c.v);
        // Tears down inside the loop so the next case starts its own application, and removes the
        // viewer so no replace question comes up.
        TearDown();
        QFile::remove(out() + "Report.exe");
    }
}
