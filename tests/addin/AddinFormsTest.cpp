/*
 * Drives the add-in's dialogs and checks what each hands back. The name prompt is answered by a
 * handler registered with FormDriver under the form's name. The about box's clicks are caught by a
 * script, set as the shell opener, that records its arguments. Every form is also checked for
 * texts that do not fit.
 */
#include "FormDriver.h"
#include "TestEnv.h"
#include "TextFit.h"
#include "frmDeploy.h"
#include "controls/Edit.h"
#include "controls/Label.h"
#include "controls/PushButton.h"
#include "controls/TabControl.h"
#include "frmAbout.h"
#include "frmLog.h"
#include "frmName.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::FormDriver;

// These look up controls by object name, so renaming a control in a form breaks the tests here.
void type(controls::Form& form, const QString& text)
{
    form.findChild<controls::Edit*>("edtName")->setText(text);
}
void click(controls::Form& form, const char* button)
{
    form.findChild<controls::PushButton*>(button)->click();
}

TEST(NamePrompt, ConfirmReturnsTheTextCancelAndCloseKeepTheName)
{
    struct Case
    {
        const char* what;
        QString typed;
        std::function<void(controls::Form&)> end;
        bool ok;
        QString result;
    };
    // OK hands back the typed text even when it is empty; Cancel and the close button both return
    // false and leave the name as passed in.
    const std::vector<Case> cases = {
        {"OK", "Reports", [](controls::Form& f) { click(f, "btnOK"); }, true, "Reports"},
        {"OK with an empty field", "", [](controls::Form& f) { click(f, "btnOK"); }, true, ""},
        {"Cancel", "Reports", [](controls::Form& f) { click(f, "btnCancel"); }, false, "Old"},
        {"close button", "Reports", [](controls::Form& f) { f.close(); }, false, "Old"},
    };
    frmName form;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormDriver driver;
        QString seen;
        driver.on("frmName", [&](controls::Form& f) {
            seen = f.findChild<controls::Edit*>("edtName")->text();
            type(f, c.typed);
            c.end(f);
        });
        QString name = "Old";
        // One form for every case: each prompt starts from the name passed in and a reset flag.
        EXPECT_EQ(form.inputName(name), c.ok);
        // The field opens on the name passed in, not on what the previous case typed.
        EXPECT_EQ(seen, "Old");
        EXPECT_EQ(name, c.result);
        EXPECT_FALSE(form.isVisible());
    }
}

class AboutBox : public testsupport::IsolatedTest
{
};

TEST_F(AboutBox, LinksOpenMailAndWebAddressesTheLogoTheWebAddress)
{
    const QString opener = work() + "opener.sh";
    QDir().mkpath(work());
    // The script appends each argument, on its own line, to its own path plus .args, which is the
    // file the loop below reads.
    testsupport::writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.args\"\n");
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    testsupport::ScopedEnv env("WIN_SHELL_OPENER", QFile::encodeName(opener));

    frmAbout form("My Library");
    EXPECT_EQ(form.findChild<controls::Label*>("lblProductName")->text(), "My Library");
    // The logo, the version, and the texts in a framed panel without an empty tab.
    EXPECT_FALSE(form.Picture2->pixmap().isNull());
    EXPECT_EQ(form.lblVersion->text(), "Version " DOSSARA_TEST_VERSION);
    EXPECT_EQ(form.TabControl1->itemCount(), 0);
    EXPECT_EQ(form.lblCopyright->parentWidget(), form.TabControl1);
    const QString mail = "mailto:" + frmAbout::SupportEmail + "\n";
    const QString web = "http://" + frmAbout::WebSite + "\n";
    // The logo opens the web address too, so the file should end as mail, web, web.
    const std::vector<std::pair<const char*, QString>> clicks = {
        {"lblEmail", mail}, {"lblWebsite", web}, {"Picture2", web}};
    QString expected;
    for (const auto& [name, line] : clicks) {
        QTest::mouseClick(form.findChild<QWidget*>(name), Qt::LeftButton);
        expected += line;
        QElapsedTimer clock;
        clock.start();
        // The opener runs apart from the test, so this polls every 20 ms for up to 10 seconds
        // before comparing.
        while (testsupport::readFile(opener + ".args") != expected.toUtf8() && clock.elapsed() < 10000)
            QTest::qWait(20);
        EXPECT_EQ(QString::fromUtf8(testsupport::readFile(opener + ".args")), expected) << name;
    }
}

TEST(TraceList, LinesAccumulateHiddenAndInOrder)
{
    frmLog form;
    // All 500 lines logged into a form that is never shown must be kept, from first to last.
    for (int i = 0; i < 500; ++i)
        form.log(QString::number(i));
    EXPECT_FALSE(form.isVisible());
    const QStringList lines = form.lines();
    ASSERT_EQ(lines.size(), 500);
    EXPECT_EQ(lines.front(), "0");
    EXPECT_EQ(lines.back(), "499");
}

} // namespace

TEST(AddinForms, EveryFormShowsItsTextsWhole)
{
    frmName name;
    frmAbout about("Dossara Document Library");
    frmLog log;
    frmDeploy deploy;
    for (controls::Form* form : std::initializer_list<controls::Form*>{&name, &about, &log, &deploy}) {
        SCOPED_TRACE(form->objectName().toStdString());
        // Each form is shown modeless so that it is laid out, then checked, then hidden again
        // before the next.
        form->showModeless();
        EXPECT_EQ(testsupport::cutTexts(form), QStringList());
        form->hide();
    }
}
