/*
 * Tests of lock, unlock and interrupted changes on a local library whose documents are opened
 * through Office hosts. The OfficeHost program is registered as the local server of the Excel,
 * Word and PowerPoint applications, and the change wraps each plain document's content in a
 * password envelope (or unwraps it) through those hosts. Every test checks which files changed,
 * what Office would see inside each locked document, the single message naming any document left
 * out, and that no Office host the walk started is still running afterwards. The fixture's
 * destructor waits for the hosts to end so that the next test starts without one.
 */
#include "FormDriver.h"
#include "LockChangeFixture.h"
#include "LockChangeRun.h"
#include "LockChangeJournal.h"

#include "com/Running.h"
#include "controls/MessageBox.h"
#include "office/PasswordEnvelope.h"
#include "frmPasswordModify.h"
#include "win/TempFolder.h"

#include "controls/Edit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using testsupport::readFile;

namespace {

const char* const kClasses[] = {"Excel.Application", "Word.Application", "PowerPoint.Application"};

// Reports whether a running object of the class can be obtained; any failure of com::getObject
// counts as not running.
bool running(const char* className)
{
    try {
        com::getObject(QString::fromLatin1(className));
        return true;
    } catch (...) {
        return false;
    }
}

// Office hosts end a moment after their Quit.
bool noneRunningWithin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        bool any = false;
        for (const char* c : kClasses)
            any = any || running(c);
        if (!any)
            return true;
        if (timer.elapsed() > ms)
            return false;
        // Events are processed between polls, about every 50 ms, until none of the three classes
        // is running or the time limit passes.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
}

// The Office host program registered as the local server of the three applications, openppt.dll beside the
// launcher's program folder, every message box answered.
class OfficeRoads : public LockChangeFixture
{
protected:
    // Registers OfficeHost as the local server, waiting up to 30 s, and links openppt.dll into the
    // program folder where the launcher looks for it.
    OfficeRoads()
    {
        QProcess registration;
        registration.start(QStringLiteral(DOSSARA_BIN_DIR "/OfficeHost"), {"--register"});
        registration.waitForFinished(30000);
        QFile::link(QStringLiteral(DOSSARA_BIN_DIR "/openppt.dll"), programFolder() + "openppt.dll");
    }
    // The result is ignored here; the wait only keeps a host still ending from leaking into the
    // next test.
    ~OfficeRoads() override { noneRunningWithin(10000); }

    // The content Office sees inside a library document: its body opened with the document password.
    QByteArray officeContent(const QString& relative) const
    {
        const auto content = office::PasswordEnvelope::open(body(relative), trailer(relative).password);
        // A failed open yields a marker that no expected content equals, so the comparison fails
        // and shows it.
        return content ? *content : QByteArray("<no envelope>");
    }

    controls::MessageBoxAnswers answers;
};

} // namespace

TEST_F(OfficeRoads, LockingWrapsEveryDocumentOnceAndLeavesTheRestByteForByte)
{
    // The library starts without a lock, so the change from an empty password to kNew locks every
    // plain document.
    setLock(QString());
    QMap<QString, QByteArray> documents;
    const QStringList kinds{"xls", "doc", "ppt", "docx", "xlsx", "pptx"};
    for (int i = 0; i < 200; ++i) {
        // Two hundred documents over five folders in six kinds; for i = 10 the name is "F0/item
        // 10.xlsx" and its line is repeated 1 + 10 % 9 = 2 times.
        const QString name = QStringLiteral("F%1/item %2.%3").arg(i % 5).arg(i).arg(kinds[i % kinds.size()]);
        documents[name] = QStringLiteral("content of %1\n").arg(name).repeated(1 + i % 9).toUtf8();
        plain(name, documents[name]);
    }
    // Files that are not documents of the library, including an owner file starting with "~$",
    // must stay byte for byte.
    const QMap<QString, QByteArray> others{{"a.doc.bak", "backup"}, {"README", "read me"}, {"~$x.doc", "owner"}};
    for (auto it = others.begin(); it != others.end(); ++it)
        plain(it.key(), it.value());
    // Already locked with kNew, so its body must not be wrapped a second time.
    encrypted("done.doc", "locked before", kNew); // from an earlier run: not wrapped again
    encrypted("foreign.xls", "someone else's", "Xother");
    const QByteArray foreign = readFile(root() + "foreign.xls");

    ASSERT_EQ(RunLockPasswordChange(*config, 1, QString(), kNew), LockChangeResult::Completed)
        << answers.texts().join('|').toStdString();

    for (auto it = documents.begin(); it != documents.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const TCryptVO vo = trailer(it.key());
        EXPECT_TRUE(vo.islibrary);
        EXPECT_EQ(vo.openPassword, kNew);
        EXPECT_EQ(vo.decryptPassword, kNew);
        // Each locked document gets a document password of exactly twelve capital letters.
        EXPECT_TRUE(QRegularExpression("^[A-Z]{12}$").match(vo.password).hasMatch()) << vo.password.toStdString();
        EXPECT_TRUE(vo.canCopy && vo.canFormat && vo.canPrint && vo.canSave && vo.canSaveas && vo.canUpdate);
        EXPECT_EQ(officeContent(it.key()), it.value());
    }
    for (auto it = others.begin(); it != others.end(); ++it)
        EXPECT_EQ(readFile(root() + it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(body("done.doc"), "locked before");
    EXPECT_EQ(readFile(root() + "foreign.xls"), foreign);
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].contains("foreign.xls"));
    EXPECT_TRUE(library()->isEncrypted());
    EXPECT_EQ(library()->openPassword(), kNew);
    // No work file of the walk, named with "~$rk" or ".tmp", may remain below the library root.
    EXPECT_FALSE(files().join('|').contains("~$rk") || files().join('|').contains(".tmp"));
    EXPECT_TRUE(noneRunningWithin(10000)) << "an Office host of the walk is still running";
    // Every "rekey-*" folder the walk made in the private temp folder must be gone.
    EXPECT_TRUE(QDir(win::privateTempFolder()).entryList({"rekey-*"}, QDir::Dirs).isEmpty());
}

TEST_F(OfficeRoads, UnlockingKeepsAWorkbookWhoseSaveFailsAndNamesIt)
{
    const QMap<QString, QByteArray> documents{
        {"book1.xls", "cells one"}, {"book2.xls", "cells two"}, {"memo.doc", "memo text"}, {"deck.ppt", "slides"}};
    for (auto it = documents.begin(); it != documents.end(); ++it)
        encrypted(it.key(), office::PasswordEnvelope::seal(it.value(), "DOCPASSWORDX"), kOld);
    const QByteArray book2 = readFile(root() + "book2.xls");
    {
        // The fault variable is set only for this run and is removed again when the scope ends,
        // before the follow-up run.
        testsupport::ScopedEnv fault("DOSSARA_OFFICE_SAVE_FAULT", QByteArray("book2.xls"));
        ASSERT_EQ(RunLockPasswordChange(*config, 1, kOld, QString()), LockChangeResult::Incomplete);
    }
    // The workbook whose save failed keeps its locked file unchanged, while the other three become
    // plain.
    EXPECT_EQ(readFile(root() + "book2.xls"), book2);
    for (const QString name : {"book1.xls", "memo.doc", "deck.ppt"})
        EXPECT_EQ(readFile(root() + name), documents[name]) << name.toStdString();
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].contains("book2.xls")) << answers.texts()[0].toStdString();
    EXPECT_FALSE(answers.texts()[0].contains("book1.xls"));
    // The library keeps its lock until every document is plain; the change waits for the next run.
    EXPECT_TRUE(library()->isEncrypted());
    EXPECT_EQ(library()->openPassword(), kOld);
    EXPECT_TRUE(LockChangeJournal(*config).read().has_value());
    EXPECT_TRUE(noneRunningWithin(10000));

    // Without the fault, the pending change completes, book2.xls becomes plain, and the library
    // loses its lock.
    ASSERT_EQ(CompletePendingLockChange(*config), LockChangeResult::Completed);
    EXPECT_EQ(readFile(root() + "book2.xls"), "cells two");
    EXPECT_FALSE(library()->isEncrypted());
    EXPECT_EQ(library()->openPassword(), "");
    // Exactly the four documents remain, with no work files beside them.
    EXPECT_EQ(files(), QStringList({"book1.xls", "book2.xls", "deck.ppt", "memo.doc"}));
}

TEST_F(OfficeRoads, ARunningPowerPointIsUsedAsItIsAndItsDocumentLeftAlone)
{
    setLock(QString());
    plain("open.ppt", "the user's slides");
    plain("other.ppt", "other slides");
    plain("sheet.xls", "cells");
    QProcess user;
    // The user's PowerPoint runs as a separate, headless OfficeHost process that the walk did not
    // start.
    user.start(QStringLiteral(DOSSARA_BIN_DIR "/OfficeHost"), {"powerpoint", "--headless"});
    ASSERT_TRUE(user.waitForStarted());
    com::Object powerPoint;
    // Waits up to 200 rounds of 50 ms for the user's PowerPoint to become reachable as a running
    // object.
    for (int i = 0; i < 200 && powerPoint.isNull(); ++i) {
        try {
            powerPoint = com::getObject("PowerPoint.Application");
        } catch (...) {
            QThread::msleep(50);
        }
    }
    ASSERT_FALSE(powerPoint.isNull());
    powerPoint.getObject("Presentations").call("Open", {root() + "open.ppt", false, false, true});
    // A window state is set so that the test can see afterwards whether the walk changed it.
    powerPoint.put("WindowState", 3);

    // The run ends Incomplete because the presentation open in the user's PowerPoint is left
    // alone.
    EXPECT_EQ(RunLockPasswordChange(*config, 1, QString(), kNew), LockChangeResult::Incomplete);

    EXPECT_EQ(readFile(root() + "open.ppt"), "the user's slides");
    EXPECT_EQ(officeContent("other.ppt"), "other slides");
    EXPECT_EQ(officeContent("sheet.xls"), "cells");
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].contains("open.ppt"));
    // The user's PowerPoint runs on with its presentation and its window state.
    EXPECT_EQ(user.state(), QProcess::Running);
    EXPECT_EQ(powerPoint.get("WindowState").toInt(), 3);
    const QVariantList open = powerPoint.getObject("Presentations").items();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(com::toObject(open[0]).get("Name").toString(), "open.ppt");
    // The Excel host the walk used for sheet.xls must have ended, while the user's PowerPoint
    // keeps running.
    EXPECT_FALSE(running("Excel.Application"));
    powerPoint.call("Quit");
    user.waitForFinished(10000);
}

TEST_F(OfficeRoads, KilledLockLeavesNoHostAndTheNextRunCompletes)
{
    setLock(QString());
    // setLock saved a new configuration, so the program folder's lib.dat is copied again for the
    // probe to read.
    QFile::copy(config->GetDataFolder("Dossara Test") + "lib.dat", programFolder() + "lib.dat");
    for (int i = 0; i < 12; ++i)
        plain(QStringLiteral("doc%1.%2").arg(i, 2, 10, QLatin1Char('0')).arg(i % 2 ? "doc" : "xls"),
              QByteArray("text ") + QByteArray::number(i));
    auto name = [](int i) {
        return QStringLiteral("doc%1.%2").arg(i, 2, 10, QLatin1Char('0')).arg(i % 2 ? "doc" : "xls");
    };
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(REKEY_PROBE_PATH), {programFolder(), "1", "", kNew, "1", "200"});
    ASSERT_TRUE(probe.waitForStarted());
    int locked = 0;
    // Polls every 25 ms for at most 400 rounds until three documents are locked or the probe ends.
    for (int round = 0; round < 400 && locked < 3 && probe.state() == QProcess::Running; ++round) {
        QThread::msleep(25);
        locked = 0;
        for (int i = 0; i < 12; ++i)
            locked += trailer(name(i)).openPassword == kNew;
    }
    // At the moment of the kill, the walk must have Excel and Word hosts running, so the test sees
    // whether killing it removes them.
    ASSERT_TRUE(running("Excel.Application") && running("Word.Application"));
    ASSERT_EQ(probe.state(), QProcess::Running);
    probe.kill();
    probe.waitForFinished();

    EXPECT_TRUE(noneRunningWithin(10000)) << "the killed walk left an Office host running";
    for (int i = 0; i < 12; ++i) {
        const bool isLocked = trailer(name(i)).openPassword == kNew;
        // Every document must be either fully locked with its content inside the envelope or still
        // the untouched plain file, never in between.
        EXPECT_EQ(isLocked ? officeContent(name(i)) : readFile(root() + name(i)),
                  QByteArray("text ") + QByteArray::number(i));
    }
    TConfigBO fresh(TConfigHostFolders{[this] { return programFolder(); }, {}});
    ASSERT_EQ(CompletePendingLockChange(fresh), LockChangeResult::Completed);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(officeContent(name(i)), QByteArray("text ") + QByteArray::number(i)) << i;
    // The completed run stores kNew as the library's lock in the fresh configuration.
    EXPECT_EQ(fresh.curLib()->openPassword(), kNew);
    EXPECT_TRUE(fresh.curLib()->isEncrypted());
}

TEST_F(OfficeRoads, PasswordButtonWithAnEmptyNewPasswordUnlocksEveryDocument)
{
    const QMap<QString, QByteArray> documents{{"memo.doc", "memo text"}, {"Sub/book.xls", "cells"}};
    for (auto it = documents.begin(); it != documents.end(); ++it)
        encrypted(it.key(), office::PasswordEnvelope::seal(it.value(), "DOCPASSWORDX"), kOld);
    frmPasswordModify form(*config);
    testsupport::FormDriver driver;
    // The driver fills the form once it is shown: the old password is typed and Return is pressed
    // in the confirmation field, leaving the new password fields empty.
    driver.on("frmPasswordModify", [&](controls::Form&) {
        QTest::keyClicks(form.edtOldPassword, kOld);
        // New password and confirmation left empty.
        QTest::keyClick(form.edtAgainPassword, Qt::Key_Return);
        // The form is hidden if Return did not close it, so ShowModify returns instead of waiting.
        if (form.isVisible())
            form.hide();
    });

    EXPECT_EQ(form.ShowModify(), LockChangeResult::Completed) << answers.texts().join('|').toStdString();

    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();
    // Each file must equal the raw content, so both the trailer and the envelope were removed.
    for (auto it = documents.begin(); it != documents.end(); ++it)
        EXPECT_EQ(readFile(root() + it.key()), it.value()) << it.key().toStdString();
    // The library stays marked encrypted, now under an empty lock password.
    EXPECT_TRUE(library()->isEncrypted());
    EXPECT_EQ(library()->openPassword(), "");
    // The completed unlock leaves no journal behind.
    EXPECT_FALSE(LockChangeJournal(*config).read().has_value());
}
