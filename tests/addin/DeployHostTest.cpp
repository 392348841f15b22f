// The packaging dialog in real OfficeHost processes with the registered Dossara.dll, driven from the test process
// through the host's driver the way a person uses the pane: the Library button, then Deploy in the pane's menu.
#include "DeployFixture.h"
#include "HostProcess.h"
#include "Install.h"
#include "com/Running.h"
#include "office/HostDriver.h"
#include "office/PasswordEnvelope.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <tuple>

using testsupport::readFile;

namespace {

class DeployInHost : public DeployFixture, public ::testing::WithParamInterface<std::tuple<DeployKind, bool>>
{
protected:
    const DeployKind& kind() const { return std::get<0>(GetParam()); }
    bool encrypted() const { return std::get<1>(GetParam()); }
    QStringList dialogSteps(const QString& password) const
    {
        return {"text:edtPath=" + out(), "text:edtOpenPassword=" + password, "text:edtConfirmPassword=" + password,
                "click:btnSave"};
    }
    // Deploy in the pane's Operate menu; the texts of the message boxes it showed.
    QStringList deployFromPane(const com::Object& driver, const QStringList& steps)
    {
        const int before = driver.call("MessageBoxesShown").toList().size();
        driver.call("AnswerForm", {"frmDeploy", steps});
        EXPECT_TRUE(driver.call("ChooseTaskPaneMenuItem", {1, "btnOperate", "miOperateDeploy"}).toBool());
        EXPECT_EQ(driver.call("FormFailures").toStringList(), QStringList());
        QStringList texts;
        const QVariantList boxes = driver.call("MessageBoxesShown").toList();
        for (qsizetype i = before; i < boxes.size(); ++i)
            texts << boxes[i].toMap().value("Text").toString();
        return texts;
    }
};

INSTANTIATE_TEST_SUITE_P(Hosts, DeployInHost, ::testing::Combine(::testing::ValuesIn(kDeployKinds), ::testing::Bool()),
                         [](const auto& param) {
                             return std::get<0>(param.param).app.toStdString() +
                                    (std::get<1>(param.param) ? "Encrypted" : "Plain");
                         });

} // namespace

// Packaged from the pane: the viewer shows the document's bytes and the password stood on no command line; then a
// password the tag text cannot carry is refused, and a failing Deploy is shown with its line.
TEST_P(DeployInHost, PackagesTheActiveDocumentFromThePane)
{
    ASSERT_TRUE(testsupport::sessionBusReachable());
    testsupport::installProgramFolder(program());
    configure(encrypted());
    putReport(kind(), "library text");
    HostProcess host(kind().app, "16.0", program());
    const com::Object object = host.addinObject();
    ASSERT_FALSE(object.isNull()) << host.errors().toStdString();
    object.call("DoOpen", {reportKey(kind()), 1, "684"});
    const com::Object doc = host.application().callObject(kind().active);
    ASSERT_FALSE(doc.isNull()) << host.errors().toStdString();
    const QString source = doc.get("FullName").toString();

    const com::Object driver = com::getObject(office::HostDriver::className(kind().applicationClass));
    driver.call("AnswerMessageBoxes", {QStringList()});
    driver.call("AnswerForm", {"frmPassword", QStringList{"text:edtPassword=684", "click:btnOK"}});
    ASSERT_TRUE(driver.call("PressRibbonButton", {"TarnMiniLibrary"}).toBool());
    ASSERT_FALSE(driver.call("TaskPanes").toList().isEmpty()) << host.errors().toStdString();

    EXPECT_EQ(deployFromPane(driver, dialogSteps(kOpenPassword)), QStringList());
    ASSERT_TRUE(ran()) << host.errors().toStdString();
    const DeployRun run = recorded();
    EXPECT_EQ(run.arguments, QStringList{"-"});
    EXPECT_EQ(run.tag("s"), source);
    EXPECT_EQ(run.tag("k"), kind().kind);
    EXPECT_FALSE(run.passwordInProcessList);
    EXPECT_TRUE(run.sourceWasPlain);
    EXPECT_EQ(viewerShows(out() + "Report.exe", kind().extension), "library text");
    EXPECT_EQ(office::PasswordEnvelope::isSealed(readFile(source)), encrypted());

    forgetRuns();
    const QStringList refused = deployFromPane(
        driver, {"text:edtOpenPassword=a</o>b", "text:edtConfirmPassword=a</o>b", "click:btnSave", "click:btnCancel"});
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused.first().contains("<, > and \"")) << refused.first().toStdString();
    EXPECT_FALSE(ran());

    QFile::remove(out() + "Report.exe");
    failNextRun("Deploy: the viewer program cannot be written");
    const QStringList failed = deployFromPane(driver, dialogSteps(kOpenPassword));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.first().contains("Deploy: the viewer program cannot be written"))
        << failed.first().toStdString();
    EXPECT_EQ(office::PasswordEnvelope::isSealed(readFile(source)), encrypted());
    EXPECT_EQ(host.quit(), 0);
}
