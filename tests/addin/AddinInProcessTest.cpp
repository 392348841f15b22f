// The add-in inside simulated applications of the test process: the ribbon, the lock and the automation object,
// with the password prompt and the message boxes answered by the test.
#include "AddinNames.h"
#include "CGlobal.h"
#include "CLibraryPane.h"
#include "frmName.h"
#include "controls/TreeView.h"
#include "DossaraConnector.h"
#include "FormDriver.h"
#include "Install.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "TLockBO.h"
#include "TMemoryBO.h"
#include "TestEnv.h"
#include "com/Creation.h"
#include "com/Errors.h"
#include "com/Running.h"
#include "controls/Edit.h"
#include "controls/MessageBox.h"
#include "controls/PushButton.h"
#include "frmPassword.h"
#include "modMessages.h"
#include "office/AddInHost.h"
#include "office/COMAddIns.h"
#include "office/Document.h"
#include "office/Documents.h"
#include "office/ExcelApplication.h"
#include "office/PowerPointApplication.h"
#include "office/RibbonHost.h"
#include "office/WordApplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

using namespace office;
using testsupport::FormDriver;

namespace {

// The build's binary folder, compiled in as DOSSARA_BIN_DIR; the fixture links its own program
// folder from it.
const QString kBin = QStringLiteral(DOSSARA_BIN_DIR);
// Open password of the "Secret" library, and the open and decrypt passwords that openWorkingCopy
// writes into the trailer.
const QString kLock = QStringLiteral("P4ss");

// One simulated application with the add-in connected, offered as the running object of its class.
struct Host
{
    // Creates the application of the requested kind and wraps it in an AddInHost. It then connects
    // a DossaraConnector for the program folder under the add-in's ProgID. Only after that is the
    // application registered as the running object of its class, so a lookup by class finds an
    // application that already has the add-in attached.
    Host(AppKind kind, const QString& version, const QString& programFolder)
    {
        if (kind == AppKind::Word)
            app = std::make_unique<WordApplication>(version);
        else if (kind == AppKind::Excel)
            app = std::make_unique<ExcelApplication>(version);
        else
            app = std::make_unique<PowerPointApplication>(version);
        addIns = new AddInHost(app.get());
        connector = std::make_shared<DossaraConnector>(programFolder);
        // The second argument is passed as an empty QString; the connector is handed over as a
        // com::Object.
        addIns->connectAddIn(addin::kProgId, QString(), com::Object(connector));
        const QString className = kind == AppKind::Word    ? addin::kWordClass
                                  : kind == AppKind::Excel ? addin::kExcelClass
                                                           : addin::kPowerPointClass;
        // The application stays owned by app; the running-object entry gets it through an unowned
        // wrapper.
        running = com::RunningObject(className, com::Object::unowned(app.get()));
    }
    // Revokes the running-object entry first, so no lookup finds an application that is closing.
    // Quit is skipped if a test has already quit the application.
    ~Host()
    {
        running.revoke();
        if (!app->hasQuit())
            app->Quit();
    }
    CGlobal& global() { return *connector->global(); }
    // The first add-in entry is the connector connected in the constructor, the only add-in this
    // Host connects.
    com::Object automation() { return com::toObject(app->addIns()->list().first()->Object()); }
    RibbonHost& ribbon() { return *addIns->ribbon(); }

    std::unique_ptr<OfficeApplication> app;
    AddInHost* addIns = nullptr;
    std::shared_ptr<DossaraConnector> connector;
    com::RunningObject running;
};

// dynamic_cast on a reference throws std::bad_cast if the shown form is not a frmPassword, so a
// step given the wrong form fails the test rather than writing into it.
frmPassword& prompt(controls::Form& form)
{
    return dynamic_cast<frmPassword&>(form);
}

// Builds a FormDriver step that types text into the prompt and presses OK; text is captured by
// value, so the step can run after the caller's string is gone.
FormDriver::Step typePassword(const QString& text)
{
    return [text](controls::Form& form) {
        prompt(form).edtPassword->setText(text);
        prompt(form).btnOK->click();
    };
}

class AddinInProcess : public testsupport::IsolatedTest
{
protected:
    // Links a program folder without Dossaros.exe, so fakeLauncher can put its own there.
    // Registers the pane control at that folder and creates the three library roots. Saves Plain,
    // Secret (encrypted with kLock) and Other as libraries 1 to 3, with 1 current.
    AddinInProcess()
    {
        // A program folder of its own, so that a test may put a launcher there.
        m_program = testsupport::linkedProgramFolder(kBin, work() + "program", {"Dossaros.exe"});
        // The pane control's ProgID must resolve before any test clicks the library button and the
        // add-in builds a pane.
        com::registerInprocServer("DossaraPane.ucLibraryPane", m_program + "DossaraPane.ocx");
        QDir().mkpath(work() + "plain");
        QDir().mkpath(work() + "secret");
        QDir().mkpath(work() + "other");
        saveConfig([&](TConfigVO& vo) {
            vo.setLibList({library("Plain", work() + "plain", false), library("Secret", work() + "secret", true),
                           library("Other", work() + "other", false)});
            vo.setLibIndex(1);
        });
    }

    static std::shared_ptr<TConfigLibVO> library(const QString& name, const QString& root, bool encrypted)
    {
        auto lib = std::make_shared<TConfigLibVO>();
        lib->setName(name);
        lib->setRootFolder(root);
        lib->setIsEncrypted(encrypted);
        lib->setOpenPassword(encrypted ? kLock : QString());
        return lib;
    }

    // The user's configuration, as the launcher saves it.
    void saveConfig(const std::function<void(TConfigVO&)>& change)
    {
        const QString program = m_program;
        // m_program is copied into the callable, so it holds its own path and no pointer to the
        // fixture; the path already ends with a separator, as m_program + "DossaraPane.ocx" relies
        // on.
        TConfigBO config({[program] { return program; }, {}});
        // Changes are made on a clone of the loaded configuration, and only saveConfigVO writes
        // them back for hosts started afterwards.
        auto vo = config.getConfigVO()->clone();
        change(*vo);
        config.saveConfigVO(vo);
    }

    std::unique_ptr<Host> start(AppKind kind, const QString& version = QStringLiteral("16.0"))
    {
        // Every call builds a new Host on the fixture's program folder; the default version is
        // 16.0.
        return std::make_unique<Host>(kind, version, m_program);
    }

    // An encrypted document of the "Secret" library (the host's current one), opened in the host through its
    // working copy.
    std::shared_ptr<TMemoryVO> openWorkingCopy(Host& host, const QString& name)
    {
        // Encrypts a small plain file into the Secret library root with a library trailer. It then
        // asks the host's gMemoryBO for a working copy of it and opens that copy's virtualname in
        // the host's Documents. It returns the null result unchanged when no copy is made, so
        // callers must check it.
        TCryptVO trailer;
        trailer.islibrary = true;
        trailer.password = "DOCPASSWORDX";
        trailer.openPassword = trailer.decryptPassword = kLock;
        testsupport::writeFile(work() + "plain.bin", "library text");
        TCryptBO().EncryptFile(work() + "plain.bin", work() + "secret/" + name, trailer);
        // The name is given relative to the library root, with a leading backslash, the same form
        // the pane's tree keys use.
        auto vo = host.global().gMemoryBO->newMemoryVO("\\" + name);
        if (vo)
            com::Object::unowned(host.app->documents()).call("Open", {vo->virtualname});
        return vo;
    }

    // A launcher in the program folder that writes its arguments, one a line, to the file it returns.
    QString fakeLauncher()
    {
        // The recording program replaces Dossaros.exe in the program folder; the arguments of each
        // run go one per line into this file.
        const QString record = work() + "launcher-args";
        testsupport::recordingProgram(m_program + "Dossaros.exe", record);
        return record;
    }
    static QByteArray launcherArguments(const QString& record) { return testsupport::recordedArguments(record); }

    QString m_program;
    // Collects the texts of message boxes shown during a test and supplies the answers a test
    // queues with answer().
    controls::MessageBoxAnswers m_boxes;
};

// Returns the number of the win::Error that f throws, or 0 if f returns normally; other exception
// types propagate.
int errorNumber(const std::function<void()>& f)
{
    try {
        f();
    } catch (const win::Error& e) {
        return e.number();
    }
    return 0;
}

} // namespace

// With the ribbon name set to "Bibliothek", each host's ribbon lists the common commands, its own
// save-as rows and FileProperties, in that order. It has one group and one button with that label,
// placed before GroupFont on the Home tab. The button's picture equals the shipped resource. Word
// 11.0 and a host whose library is off load no ribbon.
TEST_F(AddinInProcess, RibbonOfEachHostListsItsCommandsAndTheLibraryButton)
{
    saveConfig([](TConfigVO& vo) { vo.setRibbonName("Bibliothek"); });
    const QStringList common = {"FileSaveAsMenu", "FilePrepareMenu", "FileSendMenu", "MenuPublish", "FileSaveAs"};
    const struct
    {
        AppKind kind;
        QStringList rows;
    } cases[] = {
        {AppKind::Word,
         {"FileSaveAsWordDocx", "FileSaveAsWordDotx", "FileSaveAsWord97_2003", "AdvertisePublishAs",
          "FileSaveAsPdfOrXps", "FileSaveAsOtherFormats", "UpgradeDocument"}},
        {AppKind::Excel,
         {"FileSaveAsExcelXlsx", "FileSaveAsExcelXlsxMacro", "FileSaveAsExcelXlsb", "FileSaveAsExcel97_2003",
          "AdvertisePublishAs", "FileSaveAsPdfOrXps", "FileSaveAsOtherFormats", "UpgradeWorkbook"}},
        {AppKind::PowerPoint,
         {"FileSaveAsPowerPointPptx", "FileSaveAsPowerPointPpsx", "FileSaveAsPowerPoint97_2003",
          "AdvertisePublishAs", "FileSaveAsPdfOrXps", "FileSaveAsOtherFormats", "UpgradePresentation"}},
    };
    for (const auto& c : cases) {
        auto host = start(c.kind);
        RibbonHost& ribbon = host->ribbon();
        ASSERT_TRUE(ribbon.loaded());
        // QStringList equality compares element by element, so the order of the repurposed
        // commands is checked as well.
        EXPECT_EQ(ribbon.commandIds(), common + c.rows + QStringList{"FileProperties"});
        EXPECT_EQ(ribbon.tabId(), "TabHome");
        EXPECT_EQ(ribbon.groupIds(), QStringList{"TarnMiniGroup"});
        EXPECT_EQ(ribbon.insertBefore("TarnMiniGroup"), "GroupFont");
        EXPECT_EQ(ribbon.buttonIds(), QStringList{"TarnMiniLibrary"});
        EXPECT_EQ(ribbon.label("TarnMiniGroup"), "Bibliothek");
        EXPECT_EQ(ribbon.label("TarnMiniLibrary"), "Bibliothek");
        const QImage picture = ribbon.image("TarnMiniLibrary").value<QImage>();
        EXPECT_EQ(picture.size(), QSize(32, 32));
        EXPECT_TRUE(picture.hasAlphaChannel());
        // Pixel for pixel the shipped picture as Qt's own reader gives it.
        EXPECT_EQ(picture.convertToFormat(QImage::Format_ARGB32),
                  QImage(":/res/RIBBON/LIBRARY.png").convertToFormat(QImage::Format_ARGB32));
        EXPECT_TRUE(ribbon.commandEnabled("FileSaveAs")); // no document open
        EXPECT_TRUE(host->addIns->failures.isEmpty()) << host->addIns->failures.join("; ").toStdString();
    }
    // Office 2003 and a host where the library is off get no ribbon.
    EXPECT_FALSE(start(AppKind::Word, "11.0")->ribbon().loaded());
    saveConfig([](TConfigVO& vo) { vo.setIsExcelLib(false); });
    auto inactive = start(AppKind::Excel);
    EXPECT_FALSE(inactive->ribbon().loaded());
    // The inactive host reports an empty kind and its services are not ready.
    EXPECT_EQ(inactive->global().getKind(), "");
    EXPECT_FALSE(inactive->global().servicesReady());
}

// Library 2 (Secret) is made current and unlocked, and a working copy is opened. After a refresh,
// every repurposed command is disabled while the library button stays enabled. After a plain
// document is added and the ribbon refreshed, FileSaveAs is enabled again.
TEST_F(AddinInProcess, SaveAsFamilyIsOffWhileAnEncryptedWorkingCopyIsActive)
{
    saveConfig([](TConfigVO& vo) { vo.setLibIndex(2); });
    auto host = start(AppKind::Word);
    CGlobal& g = host->global();
    // IsLockPassword returns false when the password is accepted, so this ASSERT requires the
    // unlock to succeed before the working copy is made.
    ASSERT_FALSE(g.gLockBO->IsLockPassword(2, kLock));
    const auto vo = openWorkingCopy(*host, "Doc.doc");
    ASSERT_TRUE(vo);
    const com::Object documents = com::Object::unowned(host->app->documents());
    // The enabled state is read only after refresh() asks the ribbon to query it again.
    host->ribbon().refresh();
    for (const QString& id : host->ribbon().commandIds())
        EXPECT_FALSE(host->ribbon().commandEnabled(id)) << id.toStdString();
    EXPECT_TRUE(host->ribbon().enabled("TarnMiniLibrary"));

    documents.call("Add");
    host->ribbon().refresh();
    EXPECT_TRUE(host->ribbon().commandEnabled("FileSaveAs"));
}

// With the in-memory library list empty, the library button starts the launcher with the host's
// kind: "word", "excel" or "ppt". No pane, no prompt and no document are produced.
TEST_F(AddinInProcess, LibraryButtonWithoutAValidLibraryStartsTheLauncherWithTheKind)
{
    const QString record = fakeLauncher();
    const struct
    {
        AppKind kind;
        const char* arg;
    } cases[] = {{AppKind::Word, "word"}, {AppKind::Excel, "excel"}, {AppKind::PowerPoint, "ppt"}};
    for (const auto& c : cases) {
        // Removing the record first makes each case read only its own launcher run.
        QFile::remove(record);
        auto host = start(c.kind);
        // Only the loaded configuration is emptied; the saved one keeps its three libraries.
        host->global().gConfigBO->getConfigVO()->setLibList({}); // no library to open
        // The driver has no steps, so shown() afterwards lists any form that appeared anyway.
        FormDriver noPrompt;
        EXPECT_TRUE(host->ribbon().click("TarnMiniLibrary"));
        // One argument per line, so a single argument followed by a newline.
        EXPECT_EQ(launcherArguments(record), QByteArray(c.arg) + "\n");
        EXPECT_FALSE(host->global().gPaneShown);
        EXPECT_TRUE(noPrompt.shown().isEmpty());
        EXPECT_EQ(host->app->documentList().size(), 0);
    }
}

// Secret (library 2) is current in both Word and Excel. Cancelling the prompt does nothing. A
// password differing in letter case shows resource message 2521 and leaves Excel locked. The right
// password shows the pane in Word and unlocks Excel on library 2. A further click asks nothing,
// and DoLock with LockOthers locks Excel again.
TEST_F(AddinInProcess, LibraryButtonAsksTheLockPasswordAndUnlocksTheOtherApplications)
{
    saveConfig([](TConfigVO& vo) { vo.setLibIndex(2); });
    auto word = start(AppKind::Word);
    auto excel = start(AppKind::Excel);
    CGlobal& g = word->global();
    FormDriver driver;

    // Each on() queues a step for the next prompt of that form; steps are used in the order
    // queued, and unusedSteps() counts those left.
    driver.on("frmPassword", [](controls::Form& form) { prompt(form).btnCancel->click(); });
    word->ribbon().click("TarnMiniLibrary");
    EXPECT_FALSE(g.gPaneShown);
    EXPECT_TRUE(m_boxes.texts().isEmpty());

    driver.on("frmPassword", typePassword("p4ss")); // letter case counts
    word->ribbon().click("TarnMiniLibrary");
    EXPECT_FALSE(g.gPaneShown);
    // The wrong password produces exactly one message box, with the text of resource string 2521.
    EXPECT_EQ(m_boxes.texts(), QList<QString>{LoadResString(2521)});
    EXPECT_TRUE(excel->global().gLockBO->isLocked());

    driver.on("frmPassword", typePassword(kLock));
    word->ribbon().click("TarnMiniLibrary");
    EXPECT_TRUE(g.gPaneShown);
    EXPECT_EQ(word->app->documentList().size(), 1); // a blank document for the pane
    EXPECT_FALSE(g.gLockBO->isLocked());
    EXPECT_FALSE(excel->global().gLockBO->isLocked());
    EXPECT_EQ(excel->global().gConfigBO->libIndex(), 2);

    // Unlocked, the next click asks nothing; locking carries over the same way.
    word->ribbon().click("TarnMiniLibrary");
    // Three prompts for four clicks: the last click, made while unlocked, showed no prompt.
    EXPECT_EQ(driver.shown().size(), 3);
    g.gLockBO->DoLock();
    // DoLock locks only Word; LockOthers carries the lock to Excel.
    g.gLockBO->LockOthers();
    EXPECT_TRUE(excel->global().gLockBO->isLocked());
    EXPECT_EQ(driver.unusedSteps(), 0);
}

// gCtpPanes keeps a null first entry and one entry per pane made. In Excel, two clicks make one
// pane. In Word, a second click while the pane is visible makes no new one, but after HidePane the
// next click adds one. ClosePanes leaves no visible pane.
TEST_F(AddinInProcess, LibraryButtonMakesOnePanePerHostAndOnePerWordWindow)
{
    auto excel = start(AppKind::Excel);
    excel->ribbon().click("TarnMiniLibrary");
    excel->ribbon().click("TarnMiniLibrary");
    EXPECT_TRUE(excel->global().gPaneShown);
    EXPECT_EQ(excel->global().gCtpPanes.size(), 2u); // the empty first entry and one pane
    EXPECT_EQ(excel->global().gCtpPanes.front(), nullptr);

    auto word = start(AppKind::Word);
    CGlobal& g = word->global();
    word->ribbon().click("TarnMiniLibrary");
    word->ribbon().click("TarnMiniLibrary"); // the active window's pane is visible: shown again
    EXPECT_EQ(g.gCtpPanes.size(), 2u);
    g.gCtpPanes.back()->HidePane();
    word->ribbon().click("TarnMiniLibrary"); // hidden by the user: a new pane for the window
    EXPECT_EQ(g.gCtpPanes.size(), 3u);
    g.ClosePanes();
    EXPECT_FALSE(g.gPaneShown);
    for (const auto& pane : g.gCtpPanes)
        EXPECT_TRUE(!pane || !pane->isVisible());
}

// Each row gives a library number, a password, whether IsLockPassword reports locked, and the
// current library afterwards. With three libraries, numbers 0 and 4 stay locked and keep library
// 1. Secret needs exactly kLock and then becomes current. Unencrypted libraries accept any
// password and become current, for example {3, "any"} gives unlocked with current 3.
TEST_F(AddinInProcess, LockPasswordChecksTheNumberedLibrary)
{
    auto host = start(AppKind::Excel);
    TLockBO& lock = *host->global().gLockBO;
    TConfigBO& config = *host->global().gConfigBO;
    const struct
    {
        qint16 index;
        const char* password;
        bool locked;
        qint16 current;
    } cases[] = {
        {0, "", true, 1},         {4, "", true, 1},      {2, "wrong", true, 1}, {2, "", true, 1},
        {2, "P4ss", false, 2},    {3, "any", false, 3},  {1, "", false, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lock.IsLockPassword(c.index, c.password), c.locked) << c.index << c.password;
        EXPECT_EQ(config.libIndex(), c.current) << c.index << c.password;
    }
    // Unlocking first lets the relock by the failed DoUnlock be seen.
    lock.IsLockPassword(2, kLock);
    lock.DoUnlock(2, "wrong"); // a failed unlock relocks
    EXPECT_TRUE(lock.isLocked());
}

// Drives the automation object in Word. A wrong password shows nothing, and the right one opens a
// blank document and a pane. Asking again adds no pane, while switching to library 3 hides the old
// pane and shows a new one. A failed DoUnlock and DoLock both lock and hide the pane. After Quit,
// DoLibrary throws kErrObjectNotSet, DoLock still succeeds and the host's entry holds no Object.
TEST_F(AddinInProcess, AutomationObjectUnlocksShowsAndLocks)
{
    saveConfig([](TConfigVO& vo) { vo.setLibIndex(2); });
    auto word = start(AppKind::Word);
    CGlobal& g = word->global();
    const com::Object object = word->automation();

    object.call("DoLibrary", {2, "wrong"});
    EXPECT_EQ(word->app->documentList().size(), 0);
    EXPECT_FALSE(g.gPaneShown);

    object.call("DoLibrary", {2, kLock});
    EXPECT_EQ(word->app->documentList().size(), 1);
    EXPECT_TRUE(g.gPaneShown);
    EXPECT_EQ(g.gCtpPanes.size(), 2u);
    object.call("DoLibrary", {2, kLock}); // shown: left as it is
    EXPECT_EQ(g.gCtpPanes.size(), 2u);

    // Another library made current closes the pane that shows the old one; a fresh pane shows the new one.
    const auto oldPane = g.gCtpPanes.back();
    object.call("DoLibrary", {3, "any"});
    EXPECT_EQ(g.gConfigBO->libIndex(), 3);
    EXPECT_FALSE(oldPane->isVisible());
    EXPECT_EQ(g.gCtpPanes.size(), 3u);
    EXPECT_TRUE(g.gCtpPanes.back()->isVisible());

    object.call("DoUnlock", {2, "wrong"});
    EXPECT_FALSE(g.gPaneShown);
    EXPECT_TRUE(g.gLockBO->isLocked());
    // Library 1 is opened first, so the DoLock that follows has a pane to hide.
    object.call("DoLibrary", {1, ""});
    object.call("DoLock");
    EXPECT_FALSE(g.gPaneShown);
    EXPECT_TRUE(g.gLockBO->isLocked());

    // After the disconnection the object refuses, and the host forgets it.
    word->app->Quit();
    EXPECT_EQ(errorNumber([&] { object.call("DoLibrary", {1, ""}); }), com::kErrObjectNotSet);
    EXPECT_NO_THROW(object.call("DoLock"));
    EXPECT_FALSE(word->app->addIns()->list().first()->Object().isValid());
}

// With Secret unlocked and a working copy open in Excel, quitting must delete the working copy,
// keep the encrypted original in the library and show no message box.
TEST_F(AddinInProcess, ShutDownClosesAndDeletesWorkingCopiesOfEncryptedLibraries)
{
    saveConfig([](TConfigVO& vo) { vo.setLibIndex(2); });
    auto excel = start(AppKind::Excel);
    CGlobal& g = excel->global();
    ASSERT_FALSE(g.gLockBO->IsLockPassword(2, kLock));
    const auto vo = openWorkingCopy(*excel, "Book.xls");
    ASSERT_TRUE(vo);
    ASSERT_EQ(excel->app->documentList().size(), 1);

    excel->app->Quit();
    EXPECT_FALSE(QFileInfo::exists(vo->virtualname));
    EXPECT_TRUE(QFileInfo::exists(work() + "secret/Book.xls"));
    EXPECT_TRUE(m_boxes.texts().isEmpty()); // no shut-down error
}

// Runs the pane's commands on the Plain library through a TreeView handed to the pane. It adds
// folder Reports and renames it to Old, then renames A.doc to B.doc, with the extension supplied.
// Deleting is refused on a No answer and done on Yes. Tree keys start at "\\", folders end with a
// backslash and documents do not.
TEST_F(AddinInProcess, PaneFolderAndDocumentCommandsChangeTheDiskAndTheTree)
{
    testsupport::writeFile(work() + "plain/A.doc", "a");
    auto host = start(AppKind::Word);
    auto global = host->connector->global();
    CLibraryPane pane(global);
    controls::TreeView tree;
    // The pane works on this tree, so it must be set before the first command.
    pane.tree = &tree;
    pane.DoFolderRefresh(); // nothing selected: the whole tree
    ASSERT_TRUE(tree.Nodes().Exists("\\A.doc"));

    FormDriver driver;
    const auto enter = [](const QString& text) {
        return [text](controls::Form& form) {
            form.findChild<controls::Edit*>("edtName")->setText(text);
            form.findChild<controls::PushButton*>("btnOK")->click();
        };
    };
    // Three name prompts are queued, to be used in order by DoAddFolder, DoModifyFolder and
    // DoModify.
    driver.on("frmName", enter("Reports")).on("frmName", enter("Old")).on("frmName", enter("B"));

    tree.Nodes().Item("\\").setSelected(true);
    pane.DoAddFolder();
    EXPECT_TRUE(QFileInfo(work() + "plain/Reports").isDir());
    ASSERT_TRUE(tree.Nodes().Exists("\\Reports\\"));

    tree.Nodes().Item("\\Reports\\").setSelected(true);
    pane.DoModifyFolder();
    EXPECT_TRUE(QFileInfo(work() + "plain/Old").isDir());
    EXPECT_TRUE(tree.Nodes().Exists("\\Old\\"));

    // A name without an extension gets its kind's.
    tree.Nodes().Item("\\A.doc").setSelected(true);
    pane.DoModify();
    EXPECT_TRUE(QFileInfo::exists(work() + "plain/B.doc"));
    ASSERT_TRUE(tree.Nodes().Exists("\\B.doc"));

    // Two answers are queued: No for the first delete's question, Yes for the second.
    m_boxes.answer(controls::MsgResult::No).answer(controls::MsgResult::Yes);
    tree.Nodes().Item("\\B.doc").setSelected(true);
    pane.DoDelete();
    EXPECT_TRUE(QFileInfo::exists(work() + "plain/B.doc"));
    pane.DoDelete();
    EXPECT_FALSE(QFileInfo::exists(work() + "plain/B.doc"));
    EXPECT_FALSE(tree.Nodes().Exists("\\B.doc"));
    EXPECT_EQ(driver.unusedSteps(), 0);
}

// DoSwitch from a pane in Word locks both Word and Excel and starts the launcher with "word",
// showing no message box. With the launcher removed, the command still returns without throwing
// and leaves Word locked.
TEST_F(AddinInProcess, PaneSwitchLocksEveryApplicationThenStartsTheLauncherWithTheKind)
{
    const QString record = fakeLauncher();
    auto word = start(AppKind::Word);
    auto excel = start(AppKind::Excel);
    // Library 1 is unlocked in both hosts first, so the lock DoSwitch applies can be seen.
    ASSERT_FALSE(word->global().gLockBO->IsLockPassword(1, ""));
    ASSERT_FALSE(excel->global().gLockBO->IsLockPassword(1, ""));
    CLibraryPane pane(word->connector->global());
    controls::TreeView tree;
    pane.tree = &tree;

    pane.DoSwitch();
    EXPECT_TRUE(word->global().gLockBO->isLocked());
    EXPECT_TRUE(excel->global().gLockBO->isLocked());
    EXPECT_EQ(launcherArguments(record), "word\n");
    EXPECT_TRUE(m_boxes.texts().isEmpty());

    // Without a launcher to start the command still ends quietly, locked.
    QFile::remove(m_program + "Dossaros.exe");
    // Word is unlocked again so the second DoSwitch has a lock to apply.
    ASSERT_FALSE(word->global().gLockBO->IsLockPassword(1, ""));
    EXPECT_NO_THROW(pane.DoSwitch());
    EXPECT_TRUE(word->global().gLockBO->isLocked());
}
