/*
 * Drives frmPassword and its reminder form frmRemindPassword through FormDriver, whose handler for
 * a form name runs when such a form is shown and is recorded in shown(). Each test starts from an
 * encrypted lib.dat written into a program folder and a TConfigBO that reads it; changed settings
 * are saved to lib.dat below the home folder, which savedText decrypts. The tests cover when the
 * reminder appears and how ticking it is saved, the empty-password message, the exact text
 * returned, a failed save, and whether controls fit and show their texts whole.
 */
#include "FormDriver.h"
#include "Settings.h"
#include "TConfigBO.h"
#include "TestEnv.h"
#include "TextFit.h"
#include "crypt/Rc4.h"
#include "frmPassword.h"
#include "frmRemindPassword.h"
#include "win/CodePage.h"

#include "controls/CheckBox.h"
#include "controls/Edit.h"
#include "controls/Label.h"
#include "controls/MessageBox.h"
#include "controls/PushButton.h"

#include <QFileInfo>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

using controls::Form;
using controls::MessageBoxAnswers;
using testsupport::FormDriver;

using testsupport::rc4;

namespace {

// Valid only inside a handler registered for "frmPassword".
frmPassword& prompt(Form& form)
{
    return static_cast<frmPassword&>(form);
}

// Valid only inside a handler registered for "frmRemindPassword".
frmRemindPassword& reminder(Form& form)
{
    return static_cast<frmRemindPassword&>(form);
}

// Sends keystrokes to the password box, so text arrives as typed rather than set.
void type(Form& form, const QString& text)
{
    QTest::keyClicks(prompt(form).edtPassword, text);
}

} // namespace

// A first-run configuration of product "Acme" with PublicLib (no lock password) and SecretLib (the default one).
class PasswordFormsTest : public testsupport::IsolatedTest
{
protected:
    PasswordFormsTest()
    {
        // The configuration is serialised to XML, converted to the ANSI code page and encrypted
        // with configKeyText before the service that reads it is made.
        TConfigVO shipped;
        shipped.setProductName("Acme");
        shipped.setIsWordLib(true);
        shipped.setIsCrypt(true);
        shipped.setLibIndex(2);
        shipped.setIsRemindPassword(true);
        testsupport::writeFile(programFolder() + "lib.dat",
                               rc4(win::toAnsi(shipped.toXml()), settings().configKeyText));
        // The folder callback points the service at programFolder(), where lib.dat was just
        // written.
        m_config = std::make_unique<TConfigBO>(TConfigHostFolders{[this] { return programFolder(); }, {}});
    }

    QString programFolder() const { return work() + "bin/"; }
    // Where saves go; its absence means nothing was saved.
    QString savedLibDat() const { return home() + "/.local/share/Acme/lib.dat"; }
    QString savedText() const
    {
        // Applying rc4 with the same key again decrypts, and fromAnsi undoes the code page step.
        return win::fromAnsi(rc4(testsupport::readFile(savedLibDat()), settings().configKeyText));
    }
    void useLibrary(int number) { m_config->getConfigVO()->setLibIndex(static_cast<qint16>(number)); }
    TConfigBO& config() { return *m_config; }

    std::unique_ptr<TConfigBO> m_config;
    controls::FormInstance<frmPassword> m_form{[this] { return std::make_unique<frmPassword>(*m_config); }};
    MessageBoxAnswers m_boxes;
};

TEST_F(PasswordFormsTest, DefaultPasswordRemindsOnceBesideThePromptUntilTicked)
{
    // Library index 2 has the default open password, so the reminder shows first.
    ASSERT_EQ(config().curLib()->openPassword(), QString("684"));
    FormDriver driver;
    driver.on("frmRemindPassword", [](Form& form) {
        frmRemindPassword& r = reminder(form);
        EXPECT_EQ(r.lblRemind->text(), QString("The default password is: 684"));
        EXPECT_EQ(r.windowTitle(), QString("Remind Password"));
        r.cbNotRemind->setChecked(true);
        r.btnCancel->click();
    });
    int promptLeft = 0, promptRight = 0, promptTop = 0;
    QPoint reminderAt;
    driver.on("frmPassword", [&](Form& form) {
        promptLeft = form.left();
        promptRight = form.left() + form.outerWidth();
        promptTop = form.top();
        // The reminder's frame position is read while both forms are up, to compare with the
        // prompt's top-right corner.
        reminderAt = prompt(form).reminder().frameGeometry().topLeft();
        type(form, "684");
        prompt(form).btnOK->click();
    });
    QString password = "unchanged";
    EXPECT_TRUE(m_form->inputPassword(password));
    EXPECT_EQ(password, QString("684"));
    // The reminder is shown before the prompt.
    EXPECT_EQ(driver.shown(), (QList<QString>{"frmRemindPassword", "frmPassword"}));
    EXPECT_NE(promptLeft, 0); // centred, not left at the corner
    // The reminder sits at the prompt's outer right edge, level with its top.
    EXPECT_EQ(reminderAt, QPoint(promptRight, promptTop));
    // Ticking and closing with Close saves isRemindPassword as False.
    EXPECT_TRUE(savedText().contains("<isRemindPassword>False</isRemindPassword>")) << savedText().toStdString();

    // The next prompt, and one of a fresh service reading the saved file, no longer remind.
    driver.on("frmPassword", [](Form& form) { prompt(form).btnCancel->click(); });
    EXPECT_FALSE(m_form->inputPassword(password));
    // A new service reads the saved file from the home folder and, also at index 2, shows no
    // reminder either.
    TConfigBO fresh(TConfigHostFolders{[this] { return programFolder(); }, {}});
    fresh.getConfigVO()->setLibIndex(2);
    frmPassword other(fresh);
    driver.on("frmPassword", [](Form& form) { prompt(form).btnCancel->click(); });
    EXPECT_FALSE(other.inputPassword(password));
    EXPECT_EQ(driver.shown(), (QList<QString>{"frmRemindPassword", "frmPassword", "frmPassword", "frmPassword"}));
    // Cancelled prompts leave the argument as it was.
    EXPECT_EQ(password, QString("684"));
}

TEST_F(PasswordFormsTest, ClosingTheReminderAnyOtherWaySavesNothing)
{
    const struct
    {
        const char* how;
        bool ticked;
        std::function<void(frmRemindPassword&)> close;
    } cases[] = {
        {"Close unticked", false, [](frmRemindPassword& r) { r.btnCancel->click(); }},
        {"title-bar close, ticked", true, [](frmRemindPassword& r) { r.close(); }},
        {"Escape, ticked", true, [](frmRemindPassword& r) { QTest::keyClick(&r, Qt::Key_Escape); }},
    };
    // Each case reminds twice in a row and never creates the saved file, so the setting stays on
    // in memory too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        FormDriver driver;
        for (int round = 0; round < 2; ++round) {
            // Handlers are registered anew for each round; unusedSteps of 0 shows both reminders
            // consumed theirs.
            driver.on("frmRemindPassword", [&](Form& form) {
                reminder(form).cbNotRemind->setChecked(c.ticked);
                c.close(reminder(form));
            });
            driver.on("frmPassword", [](Form& form) { prompt(form).btnCancel->click(); });
            QString password;
            EXPECT_FALSE(m_form->inputPassword(password));
        }
        EXPECT_EQ(driver.unusedSteps(), 0); // reminded both times
        EXPECT_FALSE(QFileInfo::exists(savedLibDat()));
        EXPECT_TRUE(config().getConfigVO()->isRemindPassword());
    }
}

TEST_F(PasswordFormsTest, NoReminderForAnotherPasswordOrWhenSwitchedOff)
{
    // Cases where only the prompt appears: no lock password, another password, the default with a
    // leading space, which differs from the default, and the reminder switched off.
    const struct
    {
        const char* library;
        int number;
        QString password;
        bool remind;
    } cases[] = {
        {"no lock password", 1, "", true},
        {"another one", 2, "secret", true},
        {"the default with a space", 2, " 684", true},
        {"reminder switched off", 2, "684", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        useLibrary(c.number);
        config().curLib()->setOpenPassword(c.password);
        config().getConfigVO()->setIsRemindPassword(c.remind);
        FormDriver driver;
        driver.on("frmPassword", [](Form& form) {
            type(form, "x");
            // Return confirms, the same as OK.
            QTest::keyClick(&form, Qt::Key_Return);
        });
        QString password;
        EXPECT_TRUE(m_form->inputPassword(password));
        EXPECT_EQ(password, QString("x"));
        EXPECT_EQ(driver.shown(), QList<QString>{"frmPassword"});
    }
}

TEST_F(PasswordFormsTest, EmptyConfirmationShowsTheMessageAndKeepsThePrompt)
{
    useLibrary(1);
    const struct
    {
        const char* how;
        std::function<void(frmPassword&)> cancel;
    } cancels[] = {
        {"Cancel", [](frmPassword& p) { p.btnCancel->click(); }},
        {"Escape", [](frmPassword& p) { QTest::keyClick(&p, Qt::Key_Escape); }},
        {"title-bar close", [](frmPassword& p) { p.close(); }},
    };
    for (const auto& c : cancels) {
        SCOPED_TRACE(c.how);
        MessageBoxAnswers boxes;
        FormDriver driver;
        driver.on("frmPassword", [&](Form& form) {
            frmPassword& p = prompt(form);
            // OK and then Return with an empty box each show the message and keep the prompt open
            // with the box still empty, which gives the two boxes counted below.
            p.btnOK->click();
            QTest::keyClick(&p, Qt::Key_Return);
            EXPECT_TRUE(p.isVisible());
            EXPECT_EQ(p.edtPassword->text(), QString());
            // Whichever way the prompt is cancelled, inputPassword returns false and leaves
            // password unchanged.
            c.cancel(p);
        });
        QString password = "kept";
        EXPECT_FALSE(m_form->inputPassword(password));
        EXPECT_EQ(password, QString("kept"));
        ASSERT_EQ(boxes.shown().size(), 2);
        EXPECT_EQ(boxes.shown()[0].text, QString("Please Input Password"));
        // The message's title is the configuration's caption.
        EXPECT_EQ(boxes.shown()[0].title, config().getCaption());
        EXPECT_EQ(boxes.shown()[0].buttons, controls::MsgButtons::OK);
    }
}

TEST_F(PasswordFormsTest, TypedTextReturnedExactlyAndEachPromptStartsAfresh)
{
    useLibrary(1);
    FormDriver driver;
    // Leading, trailing and inner spaces, a space alone, and a non-ASCII letter are all returned
    // unchanged.
    for (const QString& typed : {QString("  pass word "), QString(" "), QString("Äx*")}) {
        driver.on("frmPassword", [&](Form& form) {
            // Each prompt starts with an empty box although the last one held text.
            EXPECT_EQ(prompt(form).edtPassword->text(), QString());
            type(form, typed);
            // The box masks with one '*' per character, three for "Äx*".
            EXPECT_EQ(prompt(form).edtPassword->displayText(), QString(typed.size(), QLatin1Char('*')));
            QTest::keyClick(&form, Qt::Key_Return);
        });
        QString password;
        EXPECT_TRUE(m_form->inputPassword(password));
        EXPECT_EQ(password, typed);
    }
    // A cancelled prompt after a confirmed one: the OK flag was reset.
    driver.on("frmPassword", [](Form& form) {
        EXPECT_EQ(prompt(form).edtPassword->text(), QString());
        type(form, "typed, then cancelled");
        prompt(form).btnCancel->click();
    });
    QString password = "before";
    EXPECT_FALSE(m_form->inputPassword(password));
    EXPECT_EQ(password, QString("before"));
    // No prompt in this test showed a message box.
    EXPECT_EQ(m_boxes.shown().size(), 0);
}

TEST_F(PasswordFormsTest, AFailedSaveOfTheTickIsShownAndKeepsReminding)
{
    FormDriver driver;
    {
        // While failure exists, writes to lib.dat fail; failures() counts one, the tick's save.
        testsupport::WriteFailure failure("lib.dat", 0);
        driver.on("frmRemindPassword", [](Form& form) {
            reminder(form).cbNotRemind->setChecked(true);
            reminder(form).btnCancel->click();
        });
        driver.on("frmPassword", [](Form& form) { prompt(form).btnCancel->click(); });
        QString password;
        m_form->inputPassword(password);
        EXPECT_EQ(failure.failures(), 1);
    }
    // The failed save shows one box titled with the caption and some text.
    ASSERT_EQ(m_boxes.shown().size(), 1);
    EXPECT_EQ(m_boxes.shown()[0].title, config().getCaption());
    EXPECT_FALSE(m_boxes.shown()[0].text.isEmpty());
    // The setting stays on in memory and no saved file appears.
    EXPECT_TRUE(config().getConfigVO()->isRemindPassword());
    EXPECT_FALSE(QFileInfo::exists(savedLibDat()));

    // So the next prompt reminds again; unusedSteps of 0 shows the reminder handler ran.
    driver.on("frmRemindPassword", [](Form& form) { reminder(form).btnCancel->click(); });
    driver.on("frmPassword", [](Form& form) { prompt(form).btnCancel->click(); });
    QString password;
    m_form->inputPassword(password);
    EXPECT_EQ(driver.unusedSteps(), 0);
}

// What a person sees: every control inside its form, no two overlapping, no caption cut.
TEST_F(PasswordFormsTest, ControlsFitTheirForms)
{
    frmPassword& form = m_form.get();
    // Both the prompt and its reminder are checked.
    for (controls::Form* f : {static_cast<controls::Form*>(&form), static_cast<controls::Form*>(&form.reminder())}) {
        SCOPED_TRACE(f->objectName().toStdString());
        f->ensurePolished();
        QList<QPair<QString, QRect>> used;
        for (QWidget* w : f->findChildren<QWidget*>()) {
            // mapTo gives the control's rectangle in form coordinates, so controls inside
            // containers are compared on one plane.
            QRect inForm(w->mapTo(f, QPoint(0, 0)), w->size());
            // Each control must lie inside its parent and inside the form.
            EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << w->objectName().toStdString();
            EXPECT_TRUE(f->rect().contains(inForm)) << w->objectName().toStdString();
            if (auto* label = qobject_cast<QLabel*>(w)) {
                const QSize text = label->fontMetrics().size(0, label->text());
                EXPECT_LE(text.width(), label->width()) << w->objectName().toStdString();
                EXPECT_LE(text.height(), label->height()) << w->objectName().toStdString();
                // A label counts only the area of its text, so a wide label does not collide with
                // a neighbour beside its text.
                inForm.setSize(text);
            } else if (qobject_cast<QCheckBox*>(w)) {
                EXPECT_LE(w->sizeHint().width(), w->width()) << w->objectName().toStdString();
                EXPECT_LE(w->fontMetrics().height(), w->height()) << w->objectName().toStdString();
                // A check box counts only the width its size hint asks for.
                inForm.setWidth(w->sizeHint().width());
            } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
                const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
                // A button needs its text, measured with "&" taken as a mnemonic, plus four
                // default frame widths in each direction.
                EXPECT_LE(text.width() + 4 * frame, button->width()) << w->objectName().toStdString();
                EXPECT_LE(text.height() + 4 * frame, button->height()) << w->objectName().toStdString();
            } else if (!qobject_cast<QLineEdit*>(w)) {
                // Containers are skipped; line edits keep their full rectangle.
                continue; // containers
            }
            for (const auto& [name, rect] : used)
                EXPECT_FALSE(rect.intersects(inForm)) << name.toStdString() << " / " << w->objectName().toStdString();
            used.append({w->objectName(), inForm});
        }
        // At least three controls are counted on each form.
        EXPECT_GE(used.size(), 3);
    }
}

TEST_F(PasswordFormsTest, ThePromptAndTheReminderShowEveryTextWhole)
{
    frmPassword prompt(config());
    frmRemindPassword reminder(config());
    for (controls::Form* form : {static_cast<controls::Form*>(&prompt), static_cast<controls::Form*>(&reminder)}) {
        SCOPED_TRACE(form->objectName().toStdString());
        // Shown without a modal loop so cutTexts can inspect it; it must list no text cut off.
        form->showModeless();
        EXPECT_EQ(testsupport::cutTexts(form), QStringList());
        form->hide();
    }
}
