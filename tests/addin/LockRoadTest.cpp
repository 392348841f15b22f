// The lock of an encrypted library in real OfficeHost processes while a second program saves the configuration:
// a connection shows the library whose lock it passed, whatever the other program makes current, and nothing of
// an encrypted library is shown or opened before its lock password was given in that connection.
#include "HostProcess.h"
#include "Install.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "TCryptVO.h"
#include "TestEnv.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

const QString kBin = QStringLiteral(DOSSARA_BIN_DIR);
const QString kButton = QStringLiteral("TarnMiniLibrary");
const QString kSecret = QStringLiteral("Lock-684-pw");
const QString kOther = QStringLiteral("Other-913-pw");

class LockRoads : public testsupport::IsolatedTest
{
protected:
    void SetUp() override
    {
        testsupport::installProgramFolder(kBin);
        QDir().mkpath(work() + "public");
        testsupport::writeFile(work() + "public/Plan.doc", "public plan");
        encrypt("secret/Secret.doc", "secret text", kSecret);
        encrypt("other/Other.doc", "other text", kOther);
    }

    // The documents of an encrypted library as the system stores them.
    void encrypt(const QString& relative, const QByteArray& content, const QString& lock)
    {
        QDir().mkpath(QFileInfo(work() + relative).path());
        TCryptVO trailer;
        trailer.islibrary = true;
        trailer.password = "DOCPASSWORDX";
        trailer.openPassword = trailer.decryptPassword = lock;
        testsupport::writeFile(work() + "plain.bin", content);
        TCryptBO().EncryptFile(work() + "plain.bin", work() + relative, trailer);
    }

    // PublicLib (plain) and SecretLib (encrypted), `current` the current one, as the hosts find them at start.
    void configure(const QString& current)
    {
        TConfigBO config({[] { return kBin + QLatin1Char('/'); }, {}});
        auto vo = config.getConfigVO()->clone();
        auto lib = [this](const QString& name, const QString& folder, const QString& lock) {
            auto record = std::make_shared<TConfigLibVO>();
            record->setName(name);
            record->setRootFolder(work() + folder);
            record->setIsEncrypted(!lock.isEmpty());
            record->setOpenPassword(lock);
            return record;
        };
        vo->setLibList({lib("PublicLib", "public", {}), lib("SecretLib", "secret", kSecret)});
        vo->setLibIndex(current == "SecretLib" ? 2 : 1);
        vo->setIsWordLib(true);
        vo->setIsExcelLib(true);
        vo->setIsRemindPassword(false);
        config.saveConfigVO(vo);
    }

    // Another program (the launcher's manager) changes the configuration and saves it.
    void saveElsewhere(const QStringList& steps)
    {
        QProcess editor;
        editor.start(QStringLiteral(CONFIG_EDITOR_PATH), QStringList{kBin + QLatin1Char('/')} + steps);
        ASSERT_TRUE(editor.waitForFinished(30000));
        ASSERT_EQ(editor.exitCode(), 0) << editor.readAllStandardError().toStdString();
    }

    // A host whose prompts and message boxes are answered only as queued (an unanswered prompt is cancelled).
    static com::Object driverOf(HostProcess& host)
    {
        const com::Object driver = host.driver();
        EXPECT_FALSE(driver.isNull());
        driver.call("AnswerForm", {"frmNone", QStringList{}});
        driver.call("AnswerMessageBoxes", {QStringList{}});
        return driver;
    }
    static void answerPrompt(const com::Object& driver, const QString& password)
    {
        driver.call("AnswerForm", {"frmPassword", password.isEmpty()
                                                      ? QStringList{"click:btnCancel"}
                                                      : QStringList{"text:edtPassword=" + password, "click:btnOK"}});
    }
    static int prompts(const com::Object& driver)
    {
        return driver.call("FormsShown").toStringList().count("frmPassword");
    }
    // The pane of the window in front: the last visible one made; 0 when none is shown.
    static int frontPane(const com::Object& driver)
    {
        const QVariantList panes = driver.call("TaskPanes").toList();
        for (int i = panes.size(); i >= 1; --i)
            if (panes[i - 1].toMap().value("Visible").toBool())
                return i;
        return 0;
    }
    // The tree of the pane in front, "" when no pane is shown.
    static QString shown(const com::Object& driver)
    {
        const int pane = frontPane(driver);
        return pane ? driver.call("TaskPaneTree", {pane}).toStringList().join('\n') : QString();
    }
    static QString shownRoot(const com::Object& driver) { return shown(driver).section(" [", 0, 0); }
    static bool open(const com::Object& driver, const QString& key)
    {
        const int pane = frontPane(driver);
        return pane && driver.call("ClickTaskPaneNode", {pane, key}).toBool() &&
               driver.call("PressTaskPaneButton", {pane, "btnOpen"}).toBool();
    }
    static QStringList messages(const com::Object& driver)
    {
        QStringList texts;
        for (const QVariant& box : driver.call("MessageBoxesShown").toList())
            texts << box.toMap().value("Text").toString();
        return texts;
    }
    // The contents of the documents open in the host.
    static QStringList contents(const com::Object& app, const QString& collection = "Documents")
    {
        QStringList texts;
        for (const QVariant& item : app.getObject(collection).items())
            texts << QString::fromUtf8(com::toObject(item).get("Content").toByteArray());
        return texts;
    }
    static void expectClean(HostProcess& host)
    {
        EXPECT_EQ(host.quit(), 0);
        const QString errors = host.errors();
        EXPECT_FALSE(errors.contains(kSecret) || errors.contains(kOther)) << errors.toStdString();
        EXPECT_FALSE(errors.contains("OfficeHost: add-in")) << errors.toStdString();
    }
};

} // namespace

// What another program makes current is not what a connection shows: its Library button shows the library it
// passed the lock of, with no prompt, and opens that library's documents.
TEST_F(LockRoads, AnotherProgramsSaveNeverChangesTheLibraryAConnectionShows)
{
    const struct
    {
        const char* what;
        const char* current; // at the host's start
        const char* before;  // in the host before the other program saves
        QStringList save;
        const char* shows;
        const char* key;
        const char* content;
        int prompts;
    } cases[] = {
        {"Library again", "PublicLib", "library", {"current:SecretLib"}, "PublicLib", "\\Plan.doc", "public plan", 0},
        {"pane closed, then Library", "PublicLib", "library close", {"current:SecretLib"}, "PublicLib", "\\Plan.doc",
         "public plan", 0},
        {"another encrypted library added and made current", "SecretLib", "library",
         {"add:OtherSecret=" + work() + "other=" + kOther, "current:OtherSecret"}, "SecretLib", "\\Secret.doc",
         "secret text", 1},
        {"the launcher's DoLibrary chose PublicLib", "SecretLib", "dolibrary", {"current:SecretLib"}, "PublicLib",
         "\\Plan.doc", "public plan", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        configure(QString::fromLatin1(c.current));
        HostProcess host("word", "16.0", kBin, HostProcess::Windows::Shown);
        const com::Object app = host.application();
        ASSERT_FALSE(app.isNull());
        const com::Object driver = driverOf(host);
        const QString before = QString::fromLatin1(c.before);
        if (before.startsWith("library")) {
            answerPrompt(driver, kSecret);
            ASSERT_TRUE(driver.call("ClickRibbonButton", {kButton}).toBool());
        } else {
            host.addinObject().call("DoLibrary", {1, QString()});
        }
        if (before.endsWith("close")) {
            ASSERT_TRUE(driver.call("ChooseTaskPaneMenuItem", {frontPane(driver), "btnOperate", "miOperateClose"})
                            .toBool());
        }

        saveElsewhere(c.save);
        ASSERT_TRUE(driver.call("ClickRibbonButton", {kButton}).toBool());
        EXPECT_EQ(shownRoot(driver), c.shows) << shown(driver).toStdString();
        EXPECT_EQ(prompts(driver), c.prompts);
        EXPECT_FALSE(shown(driver).contains("Other.doc"));
        ASSERT_TRUE(open(driver, c.key));
        EXPECT_TRUE(contents(app).contains(c.content)) << contents(app).join('|').toStdString();
        EXPECT_FALSE(contents(app).contains("other text"));
        EXPECT_EQ(prompts(driver), c.prompts);
        expectClean(host);
    }
}

// A pane whose library another program removed says so and shows nothing, also not the library now current in
// the files, until a library is handed over with its lock password.
TEST_F(LockRoads, PaneOfARemovedLibraryShowsNothingUntilALockIsPassed)
{
    configure("PublicLib");
    HostProcess host("word", "16.0", kBin, HostProcess::Windows::Shown);
    ASSERT_FALSE(host.application().isNull());
    const com::Object driver = driverOf(host);
    ASSERT_TRUE(driver.call("ClickRibbonButton", {kButton}).toBool());
    ASSERT_EQ(shownRoot(driver), "PublicLib");

    saveElsewhere({"remove:PublicLib", "current:SecretLib"});
    driver.call("AnswerMessageBoxes", {QStringList{"OK"}});
    ASSERT_TRUE(driver.call("ClickTaskPaneNode", {frontPane(driver), "\\"}).toBool());
    ASSERT_TRUE(driver.call("PressTaskPaneButton", {frontPane(driver), "btnOpen"}).toBool()); // Refresh
    ASSERT_EQ(messages(driver).size(), 1);
    EXPECT_TRUE(messages(driver).first().contains("removed by another program"));
    EXPECT_EQ(shown(driver), "");
    EXPECT_EQ(prompts(driver), 0);

    const com::Object object = host.addinObject();
    object.call("DoLibrary", {1, "wrong"});
    EXPECT_EQ(shown(driver), "");
    object.call("DoLibrary", {1, kSecret});
    EXPECT_EQ(shownRoot(driver), "SecretLib");
    EXPECT_EQ(prompts(driver), 0);
    expectClean(host);
}

// A lock taken back (the pane's Lock closes the panes; a new lock password saved by another program leaves them)
// shows and opens nothing before the password is given again: Cancel and a wrong password show and open nothing,
// the right one does, and then nothing asks again.
TEST_F(LockRoads, LockTakenBackIsAskedAgainByTheNextRoadIntoTheLibrary)
{
    const struct
    {
        const char* what;
        bool paneLock; // else the new password is saved elsewhere
        const char* wrong;
        const char* right;
    } cases[] = {
        {"the pane's Lock, then Library", true, "lock-684-pw", "Lock-684-pw"},
        {"a new lock password saved elsewhere, then Open", false, "Lock-684-pw", "New-lock-pw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        configure("SecretLib");
        encrypt("secret/Secret.doc", "secret text", kSecret);
        HostProcess host("word", "16.0", kBin, HostProcess::Windows::Shown);
        const com::Object app = host.application();
        ASSERT_FALSE(app.isNull());
        const com::Object driver = driverOf(host);
        answerPrompt(driver, kSecret);
        ASSERT_TRUE(driver.call("ClickRibbonButton", {kButton}).toBool());
        ASSERT_EQ(shownRoot(driver), "SecretLib");
        ASSERT_EQ(prompts(driver), 1);
        if (c.paneLock) {
            ASSERT_TRUE(driver.call("ChooseTaskPaneMenuItem", {frontPane(driver), "btnOperate", "miOperateLock"})
                            .toBool());
            ASSERT_EQ(frontPane(driver), 0);
        } else {
            saveElsewhere({"password:SecretLib=" + QString::fromLatin1(c.right)});
            encrypt("secret/Secret.doc", "secret text", QString::fromLatin1(c.right)); // as the lock change does
        }
        // The road into the library: the Library button after a Lock, Open in the pane that stayed.
        const auto road = [&] {
            return c.paneLock ? driver.call("ClickRibbonButton", {kButton}).toBool() : open(driver, "\\Secret.doc");
        };

        const int documents = contents(app).size();
        answerPrompt(driver, {});
        ASSERT_TRUE(road());
        EXPECT_EQ(prompts(driver), 2);
        answerPrompt(driver, QString::fromLatin1(c.wrong));
        driver.call("AnswerMessageBoxes", {QStringList{"OK"}});
        ASSERT_TRUE(road());
        EXPECT_EQ(prompts(driver), 3);
        EXPECT_EQ(messages(driver), QStringList{"Password is incorrect!"});
        EXPECT_EQ(contents(app).size(), documents);
        EXPECT_FALSE(contents(app).contains("secret text"));
        if (c.paneLock) {
            EXPECT_EQ(frontPane(driver), 0);
        }

        answerPrompt(driver, QString::fromLatin1(c.right));
        ASSERT_TRUE(road());
        EXPECT_EQ(prompts(driver), 4);
        if (c.paneLock) {
            ASSERT_TRUE(open(driver, "\\Secret.doc"));
        }
        EXPECT_TRUE(contents(app).contains("secret text")) << contents(app).join('|').toStdString();
        // Passed again: nothing asks any more.
        ASSERT_TRUE(driver.call("ClickRibbonButton", {kButton}).toBool());
        EXPECT_EQ(prompts(driver), 4);
        expectClean(host);
    }
}

// A library moved elsewhere is another place: the pane says so, and shows it only once its lock is given for
// the new place, by Refresh or by the Library button after a prompt that was cancelled.
TEST_F(LockRoads, LibraryMovedElsewhereIsShownAgainOnlyWithItsLock)
{
    configure("SecretLib");
    encrypt("moved/Moved.doc", "moved text", kSecret);
    HostProcess host("word", "16.0", kBin, HostProcess::Windows::Shown);
    ASSERT_FALSE(host.application().isNull());
    const com::Object driver = driverOf(host);
    answerPrompt(driver, kSecret);
    ASSERT_TRUE(driver.call("ClickRibbonButton", {kButton}).toBool());
    ASSERT_TRUE(shown(driver).contains("Secret.doc"));

    saveElsewhere({"root:SecretLib=" + work() + "moved"});
    driver.call("AnswerMessageBoxes", {QStringList{"OK"}});
    answerPrompt(driver, {});
    ASSERT_TRUE(driver.call("ClickTaskPaneNode", {frontPane(driver), "\\"}).toBool());
    ASSERT_TRUE(driver.call("PressTaskPaneButton", {frontPane(driver), "btnOpen"}).toBool()); // Refresh
    EXPECT_TRUE(messages(driver).value(0).contains("changed or removed by another program"));
    EXPECT_EQ(prompts(driver), 2);
    EXPECT_EQ(shown(driver), "");

    answerPrompt(driver, kSecret);
    ASSERT_TRUE(driver.call("ClickRibbonButton", {kButton}).toBool());
    EXPECT_EQ(prompts(driver), 3);
    EXPECT_TRUE(shown(driver).contains("Moved.doc")) << shown(driver).toStdString();
    EXPECT_FALSE(shown(driver).contains("Secret.doc"));
    expectClean(host);
}

// The launcher's second start hands SecretLib over while Word and Excel show PublicLib: the application it hands
// over to shows SecretLib at once, the other one on its next Library press, neither asking again; a wrong
// password hands nothing over.
TEST_F(LockRoads, HandOverShowsTheLibraryItHandsOverInEveryApplication)
{
    for (const char* target : {"word", "excel"}) {
        SCOPED_TRACE(target);
        configure("PublicLib");
        HostProcess word("word", "16.0", kBin, HostProcess::Windows::Shown);
        HostProcess excel("excel", "16.0", kBin, HostProcess::Windows::Shown);
        ASSERT_FALSE(word.application().isNull());
        ASSERT_FALSE(excel.application().isNull());
        excel.application().getObject("Workbooks").call("Add");
        HostProcess& handed = QLatin1String(target) == QLatin1String("word") ? word : excel;
        HostProcess& other = &handed == &word ? excel : word;
        const com::Object handedDriver = driverOf(handed);
        const com::Object otherDriver = driverOf(other);
        for (const com::Object& driver : {handedDriver, otherDriver}) {
            ASSERT_TRUE(driver.call("ClickRibbonButton", {kButton}).toBool());
            ASSERT_EQ(shownRoot(driver), "PublicLib");
        }

        // As the launcher does: the choice saved, then DoLibrary here and DoUnlock in the other application.
        saveElsewhere({"current:SecretLib"});
        handed.addinObject().call("DoLibrary", {2, "wrong"});
        EXPECT_EQ(shownRoot(handedDriver), "PublicLib");
        handed.addinObject().call("DoLibrary", {2, kSecret});
        other.addinObject().call("DoUnlock", {2, kSecret});
        EXPECT_EQ(shownRoot(handedDriver), "SecretLib") << shown(handedDriver).toStdString();
        EXPECT_EQ(frontPane(otherDriver), 0);
        ASSERT_TRUE(otherDriver.call("ClickRibbonButton", {kButton}).toBool());
        EXPECT_EQ(shownRoot(otherDriver), "SecretLib");
        EXPECT_EQ(prompts(handedDriver) + prompts(otherDriver), 0);
        expectClean(word);
        expectClean(excel);
    }
}
