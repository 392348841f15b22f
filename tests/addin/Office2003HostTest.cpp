// The Office 2003 road as a person meets it: real OfficeHost processes of version 11.0 with the installed add-in,
// driven from this process through the application's command bars and the host's driver.
#include "HostProcess.h"
#include "Install.h"
#include "PlainLibrary.h"
#include "TConfigBO.h"
#include "TestEnv.h"

#include <QDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString kBin = QStringLiteral(DOSSARA_BIN_DIR);

class Office2003Host : public testsupport::IsolatedTest
{
protected:
    void SetUp() override
    {
        testsupport::installProgramFolder(kBin);
        QDir().mkpath(work() + "plain/Reports");
        testsupport::writeFile(work() + "plain/Reports/Memo.doc", "memo");
        testsupport::writePlainLibrary(kBin + QLatin1Char('/'), "Plain", work() + "plain");
    }

    static com::Object bar(const com::Object& app, const QString& name)
    {
        return app.getObject("CommandBars").callObject("Item", {name});
    }

    static void clickLibrary(const com::Object& app)
    {
        const com::Object button =
            app.getObject("CommandBars").callObject("FindControl", {QVariant(), QVariant(), "tagDossara"});
        ASSERT_FALSE(button.isNull());
        button.call("Execute");
    }

    static void clickBuiltIn(const com::Object& app, int id)
    {
        app.getObject("CommandBars").callObject("FindControl", {QVariant(), id}).call("Execute");
    }

    // The "DossaraPane" bar windows of the host.
    static QList<QVariantMap> paneBars(const com::Object& driver)
    {
        QList<QVariantMap> result;
        for (const QVariant& w : driver.call("Windows", {"MsoCommandBar", "DossaraPane"}).toList())
            result << w.toMap();
        return result;
    }

    // The pane form inside a bar window; empty when there is none.
    static QVariantMap paneForm(const QVariantMap& barWindow)
    {
        for (const QVariant& child : barWindow.value("Children").toList()) {
            if (child.toMap().value("ObjectName").toString() == "frmLibraryPane" &&
                child.toMap().value("Visible").toBool())
                return child.toMap();
        }
        return {};
    }
};

struct BarHostCase
{
    const char* app;
    const char* documents;
};

class BarHost : public Office2003Host, public ::testing::WithParamInterface<BarHostCase>
{
};

} // namespace

TEST_P(BarHost, LibraryButtonShowsTheFormInTheBarThatFollowsTheFrameAndClosesAsItWas)
{
    HostProcess host(QLatin1String(GetParam().app), "11.0", kBin);
    const com::Object app = host.application();
    ASSERT_FALSE(app.isNull());
    const com::Object driver = host.driver();
    bar(app, "Task Pane").put("Visible", true); // the user's own task pane is open
    clickLibrary(app);
    EXPECT_EQ(app.getObject(QLatin1String(GetParam().documents)).get("Count").toInt(), 1);
    auto bars = paneBars(driver);
    ASSERT_EQ(bars.size(), 1);
    EXPECT_TRUE(bars[0].value("Visible").toBool());
    EXPECT_TRUE(bars[0].value("Subclassed").toBool());
    QVariantMap form = paneForm(bars[0]);
    ASSERT_FALSE(form.isEmpty());
    EXPECT_EQ(form.value("Height").toInt(), bars[0].value("Height").toInt());
    const int before = form.value("Height").toInt();

    driver.call("ResizeMainWindows", {1024, 960});
    bars = paneBars(driver);
    form = paneForm(bars[0]);
    EXPECT_GT(form.value("Height").toInt(), before);
    EXPECT_EQ(form.value("Height").toInt(), bars[0].value("Height").toInt());

    // Locking closes every pane: the bar goes, its window gets its own procedure back, Office's pane stays.
    host.addinObject().call("DoLock");
    bars = paneBars(driver);
    ASSERT_EQ(bars.size(), 1);
    EXPECT_FALSE(bars[0].value("Visible").toBool());
    EXPECT_FALSE(bars[0].value("Subclassed").toBool());
    EXPECT_TRUE(paneForm(bars[0]).isEmpty());
    EXPECT_TRUE(bar(app, "Task Pane").get("Visible").toBool());
    EXPECT_EQ(host.quit(), 0);
}

TEST_P(BarHost, AddInGoneAfterTheUserHidTheBarLeavesTheBarWindowWorking)
{
    HostProcess host(QLatin1String(GetParam().app), "11.0", kBin);
    const com::Object app = host.application();
    ASSERT_FALSE(app.isNull());
    const com::Object driver = host.driver();
    clickLibrary(app);
    bar(app, "DossaraPane").put("Visible", false);
    driver.call("DisconnectAddIns");
    bar(app, "DossaraPane").put("Visible", true);
    driver.call("ResizeMainWindows", {900, 640});
    driver.call("ResizeMainWindows", {1000, 820});
    const auto bars = paneBars(driver);
    ASSERT_EQ(bars.size(), 1);
    EXPECT_FALSE(bars[0].value("Subclassed").toBool());
    EXPECT_EQ(host.quit(), 0);
    EXPECT_FALSE(host.errors().contains("IDTExtensibility2_OnDisconnection")) << host.errors().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Hosts, BarHost,
                         ::testing::Values(BarHostCase{"excel", "Workbooks"},
                                           BarHostCase{"powerpoint", "Presentations"}),
                         [](const auto& param) { return std::string(param.param.app); });

TEST_F(Office2003Host, WordWindowsGetABarEachAndPrintPreviewComesBack)
{
    HostProcess host("word", "11.0", kBin);
    const com::Object app = host.application();
    ASSERT_FALSE(app.isNull());
    const com::Object driver = host.driver();
    const com::Object documents = app.getObject("Documents");
    clickLibrary(app); // no document yet: a blank one is made
    ASSERT_EQ(documents.get("Count").toInt(), 1);
    // With the pane shown, a new window gets its own bar at once.
    documents.call("Add");
    auto bars = paneBars(driver);
    ASSERT_EQ(bars.size(), 2);
    clickLibrary(app);
    bars = paneBars(driver);
    ASSERT_EQ(bars.size(), 2);
    for (const QVariantMap& b : bars) {
        EXPECT_TRUE(b.value("Subclassed").toBool());
        EXPECT_FALSE(paneForm(b).isEmpty());
    }

    // Print preview and back: the pane is there again afterwards.
    clickBuiltIn(app, 109);
    const com::Object view = app.getObject("ActiveWindow").getObject("View");
    EXPECT_EQ(view.get("Type").toInt(), 4);
    QThread::msleep(100);
    view.put("Type", 3);
    QThread::msleep(100);
    bars = paneBars(driver);
    ASSERT_EQ(bars.size(), 2);
    for (const QVariantMap& b : bars)
        EXPECT_FALSE(paneForm(b).isEmpty());

    // A document closed while in print preview takes its bar along; the other stays.
    clickBuiltIn(app, 109);
    QThread::msleep(50);
    app.getObject("ActiveDocument").call("Close");
    QThread::msleep(100);
    bars = paneBars(driver);
    ASSERT_EQ(bars.size(), 1);
    EXPECT_FALSE(paneForm(bars[0]).isEmpty());
    EXPECT_EQ(host.quit(), 0);
    EXPECT_FALSE(host.errors().contains("IDTExtensibility2_OnDisconnection")) << host.errors().toStdString();
}
