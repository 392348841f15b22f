/*
 * Drives the library dialog frmLib through the launcher fixture. Each test queues a step on the
 * form driver that runs while the dialog is shown, fills fields, presses OK or Cancel and records
 * what happened. The test then checks the stored lib.dat and list.dat, the startup form's list and
 * the message boxes answered. The fixture starts from the shipped libraries PublicLib, SecretLib
 * and FtpLib. The constructor here adds a reserved FTP suffix setting and a "lib" folder under the
 * work folder. Most tests run a table of cases in a loop and tag each check with the case's name.
 */
#include "FtpServer.h"
#include "LauncherFixture.h"
#include "Settings.h"
#include "modMessages.h"

#include "controls/Edit.h"
#include "controls/FolderBrowser.h"
#include "controls/ListView.h"
#include "controls/PushButton.h"
#include "controls/RadioButton.h"
#include "controls/TabControl.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using controls::Form;

namespace {

// Fills the dialog, presses OK and reports whether it was accepted; a refused dialog is cancelled.
struct Entry
{
    // Runs inside the dialog before OK is pressed; it may switch tabs, type texts and check radio
    // buttons.
    std::function<void(frmLib&)> fill;
    bool accepted = false;
    // True when the dialog was still open after OK, which is how a refusal shows itself.
    bool visibleAfterOk = false;
};

// Registers the step for the next frmLib the driver sees. The entry is captured by reference, so
// it must outlive the DoAdd or DoModify call that shows the dialog.
void queue(testsupport::FormDriver& driver, Entry& entry)
{
    driver.on("frmLib", [&entry](Form& form) {
        frmLib& d = libForm(form);
        entry.fill(d);
        d.btnOK->click();
        // Visibility is read right after OK so an accepted dialog, which closes, can be told apart
        // from a refused one, which stays open.
        entry.visibleAfterOk = d.isVisible();
        entry.accepted = d.result();
        // A refused dialog is still modal; cancelling it lets the call that showed it return
        // instead of waiting forever.
        if (d.isVisible())
            d.btnCancel->click();
    });
}

class LibDialogTest : public LauncherTest
{
protected:
    LibDialogTest()
    {
        // The reserved suffix is set before any launcher exists, so the dialog's FTP server check
        // compares against it.
        BuiltInSettings s = compiledSettings();
        s.reservedFtpSuffix = ".brindlewaxcart.io";
        setSettings(s);
        // A real folder for the cases that need an existing root directory to browse to or accept.
        QDir().mkpath(work() + "lib");
    }
    // Puts the compiled settings back so the reserved suffix does not reach later tests.
    ~LibDialogTest() override { setSettings(compiledSettings()); }
    QString folder() const { return work() + "lib"; }
};

} // namespace

TEST_F(LibDialogTest, AddingALocalLibraryTakesTheBrowsedFolderStoresItAndMakesItCurrent)
{
    frmStartup& form = startup();
    controls::FolderBrowserAnswers browser;
    // Answers the next folder browser with folder(); the title check below shows exactly one
    // browse happened.
    browser.answer(folder());
    Entry entry{[](frmLib& d) {
        d.edtLocalLibName->setText("Reports");
        d.btnLocalRootFolder->click();
    }};
    queue(driver, entry);
    form.btnAdd->click();
    EXPECT_TRUE(entry.accepted);
    EXPECT_EQ(browser.titles(), QList<QString>({"Select Root Folder"}));
    const auto after = stored();
    // The new library is appended after the three shipped ones, so it is record 4.
    EXPECT_EQ(libNames(*after), QStringList({"PublicLib", "SecretLib", "FtpLib", "Reports"}));
    // The stored root uses native separators, so the comparison holds on every platform.
    EXPECT_EQ(after->libList()[3]->rootFolder(), QDir::toNativeSeparators(folder()));
    EXPECT_FALSE(after->libList()[3]->isFtp());
    // libIndex is 1-based, so 4 is libList()[3], the library just added.
    EXPECT_EQ(after->libIndex(), 4);
    EXPECT_EQ(form.lvLib->listItems().Count(), 4);
    // List rows are also 1-based, and the new row is selected as the current one.
    EXPECT_EQ(form.lvLib->SelectedItem().Index(), 4);
    EXPECT_TRUE(password->walks.isEmpty()); // not encrypted: nothing to re-key
}

// An empty message means OK must accept and close the dialog. A non-empty one means OK must show
// exactly that message, keep the dialog open and leave the files unchanged.
TEST_F(LibDialogTest, OkRefusesBadEntriesWithTheirMessageAndKeepsTheDialogOpen)
{
    struct Case
    {
        const char* what;
        std::function<void(frmLib&)> fill;
        QString message; // empty: accepted
    };
    const QString dir = folder();
    // Builds a fill for the local tab with the given name and root folder.
    const auto local = [dir](const QString& name, const QString& root) {
        return [name, root](frmLib& d) {
            d.edtLocalLibName->setText(name);
            d.edtLocalRootFolder->setText(root);
        };
    };
    // Builds a fill for the FTP tab, item 1, with a fixed name and the given server.
    const auto ftp = [](const QString& server) {
        return [server](frmLib& d) {
            d.TabControl2->setSelectedItem(1);
            d.edtFtpLibName->setText("Remote");
            d.edtFtpServer->setText(server);
        };
    };
    // The root folder check works on the path as resolved, not as typed. A root with many ".."
    // parts collapses to "/", and so does "/nowhere/..". A missing folder or an empty root is
    // still accepted. The reserved suffix is matched without regard to case, and only with its
    // leading dot.
    const std::vector<Case> cases{
        {"no name", local("", dir), LoadResString(1539)},
        {"lock without password",
         [&](frmLib& d) {
             local("L", dir)(d);
             d.rbLocalLockYes->setChecked(true);
         },
         LoadResString(1535)},
        {"confirmation differs",
         [&](frmLib& d) {
             local("L", dir)(d);
             d.rbLocalLockYes->setChecked(true);
             d.edtLocalLockPassword->setText("abc");
             d.edtLocalConfirmPassword->setText("abC");
         },
         LoadResString(1544)},
        {"root not made yet", local("L", dir + "/missing"), {}},
        {"empty root", local("L", ""), {}},
        {"file-system root", local("L", "/"), "The root folder of the file system cannot hold a library."},
        {"file-system root written another way", local("L", dir + "/../../../../../../../../../../../.."),
         "The root folder of the file system cannot hold a library."},
        {"file-system root not there as written", local("L", "/nowhere/.."),
         "The root folder of the file system cannot hold a library."},
        {"reserved server in capitals", ftp("files.BRINDLEWAXCART.IO"), LoadResString(1541)},
        {"server named like the suffix without its dot", ftp("brindlewaxcart.io"), {}},
        {"FTP lock with a matching pair",
         [&](frmLib& d) {
             ftp("127.0.0.1")(d);
             d.rbFtpLockYes->setChecked(true);
             // The FTP password fields must be enabled once Yes is chosen, or the pair could not
             // be typed.
             EXPECT_TRUE(d.edtFtpLockPassword->isEnabled());
             EXPECT_TRUE(d.edtFtpConfirmPassword->isEnabled());
             d.edtFtpLockPassword->setText("pw");
             d.edtFtpConfirmPassword->setText("pw");
         },
         {}},
    };
    frmStartup& form = startup();
    for (const Case& c : cases) {
        // A fresh answers object each pass, so texts() holds only this case's messages.
        controls::MessageBoxAnswers answers;
        Entry entry{c.fill};
        queue(driver, entry);
        // Snapshot taken before DoAdd, so a refused case can be shown to have written nothing.
        const QByteArray before = configFiles();
        // Accepted cases really add libraries, so the list grows over the loop. Refused cases
        // compare only against their own snapshot.
        const bool added = launcher().libDialog().DoAdd(&form);
        EXPECT_EQ(added, c.message.isEmpty()) << c.what;
        EXPECT_EQ(entry.visibleAfterOk, !c.message.isEmpty()) << c.what;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(answers.texts(), QList<QString>({c.message})) << c.what;
            EXPECT_EQ(configFiles(), before) << c.what;
        }
    }
}

// Each case types text into one field that the stored record cannot hold. The text either contains
// tag characters or characters outside the code page.
TEST_F(LibDialogTest, OkRefusesATextTheConfigurationCannotStoreNamingItsField)
{
    struct Case
    {
        const char* what;
        bool ftp;
        std::function<controls::Edit*(frmLib&)> field; // typed into after the rest is filled
        QString text;
        QString caption;   // as the refusal names the field
        QString character; // as the refusal names it
    };
    // Real folders whose names carry ">" and foreign characters, so only the characters are at
    // issue in the root folder cases.
    const QString angled = folder() + "/a>b";
    const QString foreign = folder() + "/\u6587\u6863";
    QDir().mkpath(angled);
    QDir().mkpath(foreign);
    const std::vector<Case> cases{
        {"name closing its tag", false, [](frmLib& d) { return d.edtLocalLibName; }, "Evil</name>X", "Lib Name", "<"},
        {"root folder with a tag", false, [](frmLib& d) { return d.edtLocalRootFolder; }, angled, "Root Folder", ">"},
        {"root folder outside the code page", false, [](frmLib& d) { return d.edtLocalRootFolder; },
         foreign, "Root Folder", "\u6587"},
        {"lock password closing its tag", false, [](frmLib& d) { return d.edtLocalLockPassword; }, "ab</openPassword>cd",
         "Protect Password", "<"},
        {"FTP user outside the code page", true, [](frmLib& d) { return d.edtFtpUser; }, "\u7528\u6237", "Ftp User",
         "\u7528"},
        {"FTP password opening another tag", true, [](frmLib& d) { return d.edtFtpPassword; },
         "p</ftpPassword><isReadOnly>true</isReadOnly><ftpPassword>", "Ftp Password", "<"},
    };
    frmStartup& form = startup();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controls::MessageBoxAnswers answers;
        // The local base turns the lock on with a matching pair, so the lock password field is
        // actually stored.
        Entry entry{[&](frmLib& d) {
            if (c.ftp) {
                d.TabControl2->setSelectedItem(1);
                d.edtFtpLibName->setText("Remote");
                d.edtFtpServer->setText("127.0.0.1");
            } else {
                d.edtLocalLibName->setText("Local");
                d.edtLocalRootFolder->setText(folder());
                d.rbLocalLockYes->setChecked(true);
                d.edtLocalLockPassword->setText("pw");
                d.edtLocalConfirmPassword->setText("pw");
            }
            controls::Edit* edit = c.field(d);
            // Cleared first so the typed text replaces what the base fill put there.
            edit->clear();
            // As a keyboard with an input method types it: one key event per character, with its text.
            for (const QChar ch : c.text)
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            // Confirms that every keystroke reached the field before OK is pressed.
            ASSERT_EQ(edit->text(), c.text);
            // The confirmation is copied so the pair still matches and only the character check
            // can refuse.
            if (edit == d.edtLocalLockPassword)
                d.edtLocalConfirmPassword->setText(c.text);
        }};
        queue(driver, entry);
        const QByteArray before = configFiles();
        EXPECT_FALSE(launcher().libDialog().DoAdd(&form));
        EXPECT_TRUE(entry.visibleAfterOk);
        // Exactly one refusal is expected. It must quote both the field's caption and the
        // offending character, for example "Lib Name" and "<" in the first case.
        ASSERT_EQ(answers.texts().size(), 1);
        const QString message = answers.texts().first();
        EXPECT_TRUE(message.contains("\"" + c.caption + "\"")) << message.toStdString();
        EXPECT_TRUE(message.contains("\"" + c.character + "\"")) << message.toStdString();
        EXPECT_EQ(configFiles(), before);
    }
    // After all the refusals, the stored list still holds only the three shipped libraries.
    EXPECT_EQ(libNames(*stored()), QStringList({"PublicLib", "SecretLib", "FtpLib"}));
}

TEST_F(LibDialogTest, OfferedFeaturesDecideTheFtpTabAndTheLocalLock)
{
    // FTP and encryption are switched off in the stored configuration before the launcher reads
    // it.
    storeConfig([](TConfigVO& config) {
        config.setIsFtp(false);
        config.setIsCrypt(false);
    });
    frmStartup& form = startup();
    bool checked = false;
    driver.on("frmLib", [&](Form& f) {
        frmLib& d = libForm(f);
        // Item 1 is the FTP tab; it is hidden when FTP is not offered, yet the FTP lock radio
        // stays enabled.
        EXPECT_FALSE(d.TabControl2->isItemVisible(1));
        EXPECT_FALSE(d.rbLocalLockYes->isEnabled());
        EXPECT_TRUE(d.rbFtpLockYes->isEnabled());
        EXPECT_FALSE(d.edtLocalLockPassword->isEnabled());
        EXPECT_TRUE(d.rbFtpReadonlyYes->isChecked()); // an FTP library starts read-only
        checked = true;
        // Cancel makes DoAdd return false.
        d.btnCancel->click();
    });
    EXPECT_FALSE(launcher().libDialog().DoAdd(&form));
    EXPECT_TRUE(checked);
}

TEST_F(LibDialogTest, TestFtpSaysWhetherTheAccountLogsIn)
{
    // An FTP server of the test's own, whose address and account feed the dialog.
    testsupport::FtpServer server;
    frmStartup& form = startup();
    controls::MessageBoxAnswers answers;
    driver.on("frmLib", [&](Form& f) {
        frmLib& d = libForm(f);
        d.TabControl2->setSelectedItem(1);
        d.edtFtpServer->setText(server.address());
        d.edtFtpUser->setText(server.user());
        d.edtFtpPassword->setText(server.password());
        // The first test uses the right password and the second a wrong one, so the two messages
        // must come in that order.
        d.btnTestFtp->click();
        d.edtFtpPassword->setText("wrong");
        d.btnTestFtp->click();
        d.btnCancel->click();
    });
    launcher().libDialog().DoAdd(&form);
    EXPECT_EQ(answers.texts(), QList<QString>({LoadResString(1532), LoadResString(1533)}));
}

TEST_F(LibDialogTest, EditingTheLockWalksTheEditedLibraryAndStoresOnlyAWalkThatStarted)
{
    struct Case
    {
        const char* what;
        // A walk whose old password is 684 is a walk over SecretLib.
        int row;                             // the library edited (1-based); the current one stays 1
        std::function<void(frmLib&)> change; // in the filled dialog
        QList<controls::MsgResult> answers;  // to the count question
        LockChangeResult result;             // of the walk
        QString walk;                        // "number:old:new", empty: no walk
        bool stored;                         // the edit reached the files
    };
    const auto lockWith = [](const QString& pw) {
        return [pw](frmLib& d) {
            d.rbLocalLockYes->setChecked(true);
            d.edtLocalLockPassword->setText(pw);
            d.edtLocalConfirmPassword->setText(pw);
        };
    };
    // Removing a lock walks from the old password to an empty one. Setting a lock on library 1
    // first asks a count question, and answering No stores nothing and starts no walk. A
    // NotStarted walk leaves the files unchanged; an Incomplete one still stores the record.
    const std::vector<Case> cases{
        {"name only",
         2,
         [](frmLib& d) { d.edtLocalLibName->setText("Vault"); },
         {},
         LockChangeResult::Completed,
         {},
         true},
        {"lock removed",
         2,
         [](frmLib& d) { d.rbLocalLockNo->setChecked(true); },
         {},
         LockChangeResult::Completed,
         "2:684:",
         true},
        {"lock set, count confirmed",
         1,
         lockWith("s3cret"),
         {controls::MsgResult::Yes},
         LockChangeResult::Completed,
         "1::s3cret",
         true},
        {"lock set, count refused",
         1,
         lockWith("s3cret"),
         {controls::MsgResult::No},
         LockChangeResult::Completed,
         {},
         false},
        {"walk not started", 2, lockWith("new"), {}, LockChangeResult::NotStarted, "2:684:new", false},
        {"walk incomplete", 2, lockWith("new"), {}, LockChangeResult::Incomplete, "2:684:new", true},
    };
    for (const Case& c : cases) {
        // Restarting from the first-run libraries keeps an earlier case's stored edit from
        // carrying over.
        QFile::remove(dataFolder() + "list.dat"); // the first-run libraries again
        storeConfig([&](TConfigVO& config) {
            config.setLibIndex(1);
            // Gives library 1's root a file, so setting its lock has content to go through.
            testsupport::writeFile(config.libList()[0]->rootFolder() + "/Plan.doc", "plain");
        });
        // Each case needs its own launcher, since the walk result is set on that launcher's
        // RecordingLockChange.
        const auto made = makeLauncher();
        // The cast holds because makeLauncher installs a RecordingLockChange.
        auto& walks = static_cast<RecordingLockChange&>(made->lockChange());
        walks.result = c.result;
        // The edited record's stored XML before the edit; comparing against it tells whether the
        // edit reached the files.
        const QString before = stored()->libList()[c.row - 1]->toXml();
        controls::MessageBoxAnswers answers;
        // Queued in order; unusedAnswers() being 0 below proves every expected question was asked.
        for (controls::MsgResult a : c.answers)
            answers.answer(a);
        Entry entry{c.change};
        queue(driver, entry);
        // DoModify takes the 1-based library number.
        made->libDialog().DoModify(static_cast<qint16>(c.row), &made->startup());
        ASSERT_TRUE(entry.accepted) << c.what;
        EXPECT_EQ(answers.unusedAnswers(), 0) << c.what;
        QString walk;
        if (!walks.walks.isEmpty()) {
            const auto& w = walks.walks.first();
            // For example, removing SecretLib's lock records "2:684:".
            walk = QStringLiteral("%1:%2:%3").arg(w.libNumber).arg(w.oldPassword, w.newPassword);
            // The walk sees the edited record, whichever library is current.
            EXPECT_TRUE(w.libXml.contains("<isEncrypted>true</isEncrypted>") == !w.newPassword.isEmpty()) << c.what;
        }
        EXPECT_EQ(walk, c.walk) << c.what;
        // The launcher's record in memory, which must be restored when the edit is not stored.
        const auto after = made->config().getConfigVO()->libList()[c.row - 1]->toXml();
        // The stored record differs from the snapshot exactly when the case expects the edit to be
        // stored.
        EXPECT_EQ(stored()->libList()[c.row - 1]->toXml() != before, c.stored) << c.what;
        if (!c.stored) {
            EXPECT_EQ(after, before) << c.what << ": the record in memory is put back";
        }
        // The current library stays 1 even when library 2 is edited.
        EXPECT_EQ(stored()->libIndex(), 1) << c.what;
    }
}

TEST_F(LibDialogTest, AddAfterAnEditKeepsTheLastNameAndResetsTheRest)
{
    frmStartup& form = startup();
    driver.on("frmLib", [](Form& f) {
        frmLib& d = libForm(f);
        EXPECT_EQ(d.TabControl2->selectedItem(), 1); // FtpLib is edited on the FTP tab
        EXPECT_EQ(d.edtFtpLibName->text(), "FtpLib");
        d.btnCancel->click();
    });
    // Opens FtpLib, library 3, for editing and cancels, so nothing is stored.
    launcher().libDialog().DoModify(3, &form);
    // The next dialog, opened by DoAdd, keeps that name in both name fields. It clears the server
    // and returns to the local tab with no lock.
    driver.on("frmLib", [](Form& f) {
        frmLib& d = libForm(f);
        EXPECT_EQ(d.edtLocalLibName->text(), "FtpLib");
        EXPECT_EQ(d.edtFtpLibName->text(), "FtpLib");
        EXPECT_EQ(d.edtFtpServer->text(), "");
        EXPECT_EQ(d.TabControl2->selectedItem(), 0);
        EXPECT_TRUE(d.rbLocalLockNo->isChecked());
        d.btnCancel->click();
    });
    EXPECT_FALSE(launcher().libDialog().DoAdd(&form));
    // Beside its caller, to the right.
    EXPECT_EQ(launcher().libDialog().pos().x(), form.frameGeometry().right() + 1);
}

TEST_F(LibDialogTest, AnFtpLibraryTurnedLocalKeepsItsAccountAndTheListShowsBoth)
{
    frmStartup& form = startup();
    // List row 3 is FtpLib, so btnModify edits libList()[2].
    form.lvLib->listItems()(3).setSelected(true);
    // A copy taken before the edit, so the old FTP server is still at hand afterwards.
    const auto ftp = launcher().config().getConfigVO()->libList()[2]->clone();
    Entry entry{[this](frmLib& d) {
        d.TabControl2->setSelectedItem(0);
        d.edtLocalRootFolder->setText(folder());
    }};
    queue(driver, entry);
    form.btnModify->click();
    ASSERT_TRUE(entry.accepted);
    const auto lib = stored()->libList()[2];
    EXPECT_FALSE(lib->isFtp());
    EXPECT_EQ(lib->rootFolder(), folder());
    // The Folder column joins the kept FTP server and the new local root with "/".
    EXPECT_EQ(form.lvLib->listItems()(3).SubItems(1), ftp->ftpServer() + "/" + folder());
}
