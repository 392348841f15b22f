/*
 * Tests of the password dialog's checks, which must refuse bad entries with one message before any
 * document, the library or the journal changes. The form is driven through FormDriver once it is
 * shown: the fields are filled, OK is clicked, and Cancel is clicked when a refused entry keeps
 * the dialog open, so ShowModify returns NotStarted.
 */
#include "FormDriver.h"
#include "LockChangeFixture.h"
#include "LockChangeJournal.h"
#include "frmPasswordModify.h"
#include "modMessages.h"

#include "controls/Edit.h"
#include "controls/MessageBox.h"
#include "controls/PushButton.h"

#include <QTest>
#include <gtest/gtest.h>

TEST_F(LockChangeFixture, PasswordModifyChecksItsEntriesBeforeAnythingChanges)
{
    encrypted("a.doc", "alpha", kOld);
    // Each case gives the three entries, an optional FTP server, and the message number expected,
    // with 0 meaning the entry is accepted.
    const struct
    {
        const char* old;
        const char* fresh;
        const char* again;
        const char* server; // the library is an FTP library on that server when set
        int message;        // 0: accepted
    } cases[] = {
        {"wrong", "Qnew-0815", "Qnew-0815", nullptr, 2221},
        {"Pold-4711", "Qnew-0815", "Qnew-0816", nullptr, 2222},
        {"Pold-4711", "Qnew-0815", "Qnew-0815", "files.BrindleWaxCart.IO", 1541},
        {"Pold-4711", "Qnew-0815", "Qnew-0815", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The FTP setting is saved into the configuration before the form is built, so the form
        // reads it.
        if (c.server) {
            auto vo = config->getConfigVO()->clone();
            vo->libList()[0]->setIsFtp(true);
            vo->libList()[0]->setFtpServer(c.server);
            config->saveConfigVO(vo);
        }
        frmPasswordModify form(*config);
        controls::MessageBoxAnswers answers;
        testsupport::FormDriver driver;
        driver.on("frmPasswordModify", [&](controls::Form&) {
            form.edtOldPassword->setText(c.old);
            form.edtNewPassword->setText(c.fresh);
            form.edtAgainPassword->setText(c.again);
            form.btnOK->click();
            if (form.isVisible())
                form.btnCancel->click(); // a refused entry keeps the dialog open
        });
        const LockChangeResult result = form.ShowModify();
        if (c.message == 0) {
            EXPECT_EQ(result, LockChangeResult::Completed);
            EXPECT_TRUE(answers.texts().isEmpty());
            EXPECT_EQ(trailer("a.doc").openPassword, kNew);
            EXPECT_EQ(library()->openPassword(), kNew);
        } else {
            EXPECT_EQ(result, LockChangeResult::NotStarted);
            // A refusal shows exactly the one resource message of the case and nothing else.
            EXPECT_EQ(answers.texts(), QList<QString>({LoadResString(c.message)}));
            EXPECT_EQ(trailer("a.doc").openPassword, kOld);
            EXPECT_EQ(library()->openPassword(), kOld);
            EXPECT_FALSE(LockChangeJournal(*config).read().has_value());
        }
        // The library is made local again so that the following cases run against the local
        // documents.
        if (c.server) {
            auto vo = config->getConfigVO()->clone();
            vo->libList()[0]->setIsFtp(false);
            config->saveConfigVO(vo);
        }
    }
}

TEST_F(LockChangeFixture, PasswordModifyRefusesANewPasswordTheListCannotStore)
{
    encrypted("a.doc", "alpha", kOld);
    // Each new password comes with the character the refusal message must quote: "<" for the
    // first, the first character for the second.
    const std::pair<QString, QString> cases[] = {{"ab</openPassword>cd", "<"}, {"\u5bc6\u7801", "\u5bc6"}};
    for (const auto& [fresh, character] : cases) {
        SCOPED_TRACE(fresh.toStdString());
        frmPasswordModify form(*config);
        controls::MessageBoxAnswers answers;
        testsupport::FormDriver driver;
        driver.on("frmPasswordModify", [&](controls::Form&) {
            form.edtOldPassword->setText(kOld);
            for (controls::Edit* edit : {form.edtNewPassword, form.edtAgainPassword})
                for (const QChar ch : fresh)
                    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            form.btnOK->click();
            if (form.isVisible())
                form.btnCancel->click();
        });
        EXPECT_EQ(form.ShowModify(), LockChangeResult::NotStarted);
        ASSERT_EQ(answers.texts().size(), 1);
        // The message must name the "New Password" field and quote the character that cannot be
        // stored.
        EXPECT_TRUE(answers.texts().first().contains("\"New Password\"")) << answers.texts().first().toStdString();
        EXPECT_TRUE(answers.texts().first().contains("\"" + character + "\""));
        EXPECT_EQ(trailer("a.doc").openPassword, kOld);
        EXPECT_EQ(library()->openPassword(), kOld);
        EXPECT_FALSE(LockChangeJournal(*config).read().has_value());
    }
}
