// The library pane as a person meets it: a real OfficeHost process with the installed add-in and pane control,
// driven from this process through the host's driver (ribbon button, task pane, tree, buttons, forms).
#include "HostProcess.h"
#include "Install.h"
#include "PlainLibrary.h"
#include "TConfigBO.h"
#include "TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

namespace {

const QString kBin = QStringLiteral(DOSSARA_BIN_DIR);

struct PaneHostCase
{
    const char* app;
    const char* version;
    const char* documents; // the host's document collection
    const char* document;  // a library document of the host's own kind
};

class PaneInHost : public testsupport::IsolatedTest
{
protected:
    void SetUp() override { install(false); }

    void install(bool readOnly)
    {
        testsupport::installProgramFolder(kBin);
        QDir().mkpath(work() + "plain/Reports");
        for (const char* file : {"Reports/Budget.xls", "Reports/Memo.doc", "Deck.ppt"})
            testsupport::writeFile(work() + "plain/" + file, QByteArray("Content of ") + file);
        testsupport::writePlainLibrary(kBin + QLatin1Char('/'), "Plain", work() + "plain", readOnly);
    }

    // A workbook in the host's Excel and its Library button pressed: the driver of the shown pane, or a null
    // object when any step failed.
    static com::Object paneInExcel(HostProcess& host)
    {
        const com::Object app = host.application();
        if (app.isNull())
            return {};
        app.getObject("Workbooks").call("Add");
        com::Object driver = host.driver();
        if (!driver.call("PressRibbonButton", {"TarnMiniLibrary"}).toBool())
            return {};
        return driver;
    }

    static QVariantMap button(const com::Object& driver, const QString& name)
    {
        for (const QVariant& entry : driver.call("TaskPaneButtons", {1}).toList()) {
            const QVariantMap map = entry.toMap();
            if (map.value("Name").toString() == name)
                return map;
        }
        return {};
    }
};

class PaneEndToEnd : public PaneInHost, public ::testing::WithParamInterface<PaneHostCase>
{
};

TEST_P(PaneEndToEnd, LibraryButtonShowsThePaneWhoseButtonsWorkTheLibrary)
{
    const PaneHostCase& c = GetParam();
    HostProcess host(QLatin1String(c.app), QLatin1String(c.version), kBin, HostProcess::Windows::Shown);
    const com::Object app = host.application();
    ASSERT_FALSE(app.isNull());
    if (QLatin1String(c.app) != QLatin1String("word")) // Word's Library button makes a blank document itself
        app.getObject(QLatin1String(c.documents)).call("Add");
    const com::Object driver = host.driver();
    ASSERT_FALSE(driver.isNull());

    ASSERT_TRUE(driver.call("PressRibbonButton", {"TarnMiniLibrary"}).toBool());
    const QVariantList panes = driver.call("TaskPanes").toList();
    ASSERT_EQ(panes.size(), 1);
    const QVariantMap pane = panes.first().toMap();
    EXPECT_EQ(pane.value("Title").toString(), "Library");
    EXPECT_EQ(pane.value("Width").toInt(), 215);
    EXPECT_EQ(pane.value("DockPosition").toInt(), 0);
    EXPECT_TRUE(pane.value("Visible").toBool());
    const QStringList tree = driver.call("TaskPaneTree", {1}).toStringList();
    ASSERT_FALSE(tree.isEmpty());
    EXPECT_EQ(tree.first(), "Plain [\\]");
    EXPECT_TRUE(tree.contains("  Reports [\\Reports\\]")) << tree.join('\n').toStdString();

    // A document clicked: the buttons become Open and Modify.
    const QString key = QLatin1String(c.document);
    ASSERT_TRUE(driver.call("ClickTaskPaneNode", {1, key}).toBool());
    EXPECT_EQ(button(driver, "btnOpen").value("Caption").toString(), "Open");
    EXPECT_EQ(button(driver, "btnModify").value("Caption").toString(), "Modify");

    // The root clicked: Add asks a name and makes the folder, on disk and in the tree.
    ASSERT_TRUE(driver.call("ClickTaskPaneNode", {1, "\\"}).toBool());
    EXPECT_EQ(button(driver, "btnModify").value("Caption").toString(), "Add");
    ASSERT_TRUE(driver.call("AnswerForm", {"frmName", QStringList{"text:edtName=Minutes", "click:btnOK"}}).toBool());
    ASSERT_TRUE(driver.call("PressTaskPaneButton", {1, "btnModify"}).toBool());
    EXPECT_EQ(driver.call("FormsShown").toStringList(), QStringList{"frmName"});
    EXPECT_TRUE(driver.call("FormFailures").toStringList().isEmpty());
    EXPECT_TRUE(QDir(work() + "plain/Minutes").exists());
    EXPECT_TRUE(driver.call("TaskPaneTree", {1}).toStringList().contains("  Minutes [\\Minutes\\]"));

    // The document clicked again and opened with Open, in this host: a plain library's file opens in place.
    ASSERT_TRUE(driver.call("ClickTaskPaneNode", {1, key}).toBool());
    ASSERT_TRUE(driver.call("PressTaskPaneButton", {1, "btnOpen"}).toBool());
    const QString file = QDir::cleanPath(work() + "plain/" + key.mid(1).replace('\\', '/'));
    QStringList open;
    for (const QVariant& item : app.getObject(QLatin1String(c.documents)).items())
        open << QDir::cleanPath(com::toObject(item).get("FullName").toString());
    EXPECT_TRUE(open.contains(file)) << open.join(", ").toStdString();

    // The host with its pane and the document, kept for a look.
    const QByteArray png = driver.call("WindowPicture").toByteArray();
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(png, "PNG"));
    EXPECT_GT(picture.width(), 215);
    const QString shots = kBin + QStringLiteral("/../tests/screenshots");
    QDir().mkpath(shots);
    EXPECT_TRUE(picture.save(QStringLiteral("%1/pane-end-to-end-%2-%3.png").arg(shots, c.app, c.version)));

    // Operate, Close: every pane of the host goes.
    ASSERT_TRUE(driver.call("ChooseTaskPaneMenuItem", {1, "btnOperate", "miOperateClose"}).toBool());
    for (const QVariant& shown : driver.call("TaskPanes").toList())
        EXPECT_FALSE(shown.toMap().value("Visible").toBool());

    EXPECT_EQ(host.quit(), 0);
    const QString errors = host.errors();
    EXPECT_FALSE(errors.contains("OfficeHost: add-in")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("failed")) << errors.toStdString();
}

TEST_F(PaneInHost, ReadOnlyLibraryTakesNothingFromTheStart)
{
    install(true);
    HostProcess host("excel", "16.0", kBin, HostProcess::Windows::Shown);
    const com::Object driver = paneInExcel(host);
    ASSERT_FALSE(driver.isNull());
    // Before any click: the tree's filling selected the root.
    EXPECT_FALSE(button(driver, "btnModify").value("Enabled").toBool());
    EXPECT_EQ(button(driver, "btnOpen").value("Caption").toString(), "Refresh");
    EXPECT_FALSE(driver.call("PressTaskPaneButton", {1, "btnModify"}).toBool());

    // Refresh shows what arrived in the folder since.
    testsupport::writeFile(work() + "plain/Late.xls", "late");
    ASSERT_TRUE(driver.call("PressTaskPaneButton", {1, "btnOpen"}).toBool());
    EXPECT_TRUE(driver.call("TaskPaneTree", {1}).toStringList().contains("  Late.xls [\\Late.xls]"));
    EXPECT_EQ(host.quit(), 0);
}

// The launcher makes another library current while a pane shows the first one: the pane's commands still work
// the library it shows, in a real host; a library moved elsewhere is shown anew before anything is done.
TEST_F(PaneInHost, PaneKeepsItsLibraryWhileTheLauncherChangesTheConfiguration)
{
    QDir().mkpath(work() + "team/Reports");
    testsupport::writeFile(work() + "team/Reports/Budget.xls", "team's budget");
    HostProcess host("excel", "16.0", kBin, HostProcess::Windows::Shown);
    const com::Object driver = paneInExcel(host);
    ASSERT_FALSE(driver.isNull());
    ASSERT_TRUE(driver.call("TaskPaneTree", {1}).toStringList().value(0).startsWith("Plain"));

    // The launcher's Add: a new library, made current, saved.
    TConfigBO launcher({[] { return kBin + QLatin1Char('/'); }, {}});
    auto vo = launcher.getConfigVO()->clone();
    auto team = std::make_shared<TConfigLibVO>();
    team->setName("Team");
    team->setRootFolder(work() + "team");
    vo->libList().append(team);
    vo->setLibIndex(2);
    launcher.saveConfigVO(vo);

    ASSERT_TRUE(driver.call("ClickTaskPaneNode", {1, "\\Reports\\Budget.xls"}).toBool());
    ASSERT_TRUE(driver.call("AnswerForm", {"frmName", QStringList{"text:edtName=Kept.xls", "click:btnOK"}}).toBool());
    ASSERT_TRUE(driver.call("PressTaskPaneButton", {1, "btnModify"}).toBool());
    EXPECT_TRUE(QFileInfo::exists(work() + "plain/Reports/Kept.xls"));
    EXPECT_EQ(testsupport::readFile(work() + "team/Reports/Budget.xls"), "team's budget");
    EXPECT_FALSE(QFileInfo::exists(work() + "team/Reports/Kept.xls"));

    // The launcher moves the pane's library elsewhere: the next command says so and shows it anew.
    auto moved = launcher.getConfigVO()->clone();
    moved->libList()[0]->setRootFolder(work() + "team");
    launcher.saveConfigVO(moved);
    ASSERT_TRUE(driver.call("ClickTaskPaneNode", {1, "\\Reports\\Kept.xls"}).toBool());
    driver.call("AnswerMessageBoxes", {QStringList{"OK"}});
    ASSERT_TRUE(driver.call("AnswerForm", {"frmName", QStringList{"text:edtName=Never.xls", "click:btnOK"}}).toBool());
    ASSERT_TRUE(driver.call("PressTaskPaneButton", {1, "btnModify"}).toBool());
    const QVariantList boxes = driver.call("MessageBoxesShown").toList();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].toMap().value("Text").toString().contains("changed or removed by another program"));
    EXPECT_TRUE(QFileInfo::exists(work() + "plain/Reports/Kept.xls"));
    EXPECT_FALSE(QFileInfo::exists(work() + "plain/Reports/Never.xls"));
    EXPECT_FALSE(QFileInfo::exists(work() + "team/Reports/Never.xls"));
    EXPECT_TRUE(driver.call("TaskPaneTree", {1}).toStringList().contains("    Budget.xls [\\Reports\\Budget.xls]"));
    EXPECT_EQ(host.quit(), 0);
}

// A folder that the pane shows empty holds files the library does not show: Delete keeps it and says which, with
// a name's line break shown as an escape; once they are gone, the same road deletes it.
TEST_F(PaneInHost, DeletingAFolderThatHoldsUnshownFilesNamesThem)
{
    for (const char* file : {"Old/notes.txt", "Old/README", "Old/~$Memo.doc", "Old/two\nlines.txt"}) {
        QDir().mkpath(work() + "plain/Old");
        testsupport::writeFile(work() + "plain/" + file, "unseen");
    }
    HostProcess host("excel", "16.0", kBin, HostProcess::Windows::Shown);
    const com::Object driver = paneInExcel(host);
    ASSERT_FALSE(driver.isNull());
    ASSERT_TRUE(driver.call("TaskPaneTree", {1}).toStringList().contains("  Old [\\Old\\]"));

    driver.call("AnswerMessageBoxes", {QStringList{"Yes", "OK"}});
    ASSERT_TRUE(driver.call("ChooseTaskPaneNodeMenuItem", {1, "\\Old\\", "miDeleteFolder"}).toBool());
    const QVariantList boxes = driver.call("MessageBoxesShown").toList();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].toMap().value("Text").toString(),
              "Fail to Delete!\r\n\r\nThe folder holds files that the library does not show or may not delete, so it "
              "was kept with everything in it:\r\n    README\r\n    notes.txt\r\n    two\\x0alines.txt\r\n    ~$Memo.doc");
    EXPECT_TRUE(QFileInfo::exists(work() + "plain/Old/two\nlines.txt"));
    EXPECT_TRUE(driver.call("TaskPaneTree", {1}).toStringList().contains("  Old [\\Old\\]"));

    QDir(work() + "plain/Old").removeRecursively();
    QDir().mkpath(work() + "plain/Old");
    driver.call("AnswerMessageBoxes", {QStringList{"Yes"}});
    ASSERT_TRUE(driver.call("ChooseTaskPaneNodeMenuItem", {1, "\\Old\\", "miDeleteFolder"}).toBool());
    EXPECT_EQ(driver.call("MessageBoxesShown").toList().size(), 3);
    EXPECT_FALSE(QFileInfo::exists(work() + "plain/Old"));
    EXPECT_FALSE(driver.call("TaskPaneTree", {1}).toStringList().contains("  Old [\\Old\\]"));
    EXPECT_EQ(host.quit(), 0);
}

// A library whose root folder does not exist yet: the Library button and the launcher's hand-over both say so
// before the pane shows, and Add Folder in that pane says why it made nothing, until the folder is there.
TEST_F(PaneInHost, RootNotThereYetIsToldByEveryRoadToThePaneAndByAddFolder)
{
    for (const char* road : {"Library button", "hand-over"}) {
        SCOPED_TRACE(road);
        QDir(work() + "later").removeRecursively();
        testsupport::writePlainLibrary(kBin + QLatin1Char('/'), "Later", work() + "later");
        HostProcess host("excel", "16.0", kBin, HostProcess::Windows::Shown);
        const com::Object app = host.application();
        ASSERT_FALSE(app.isNull());
        app.getObject("Workbooks").call("Add");
        const com::Object driver = host.driver();
        driver.call("AnswerMessageBoxes", {QStringList{"OK", "OK"}});
        if (QLatin1String(road) == QLatin1String("hand-over"))
            host.addinObject().call("DoLibrary", {1, QString()});
        else
            ASSERT_TRUE(driver.call("PressRibbonButton", {"TarnMiniLibrary"}).toBool());
        const auto texts = [&driver] {
            QStringList out;
            for (const QVariant& box : driver.call("MessageBoxesShown").toList())
                out << box.toMap().value("Text").toString();
            return out;
        };
        ASSERT_EQ(texts(), QStringList{"The root folder is not exist!"});
        ASSERT_EQ(driver.call("TaskPaneTree", {1}).toStringList().value(0), "Later [\\]");

        ASSERT_TRUE(driver.call("ClickTaskPaneNode", {1, "\\"}).toBool());
        ASSERT_TRUE(driver.call("AnswerForm", {"frmName", QStringList{"text:edtName=Minutes", "click:btnOK"}}).toBool());
        ASSERT_TRUE(driver.call("PressTaskPaneButton", {1, "btnModify"}).toBool());
        ASSERT_EQ(texts().size(), 2);
        EXPECT_TRUE(texts()[1].startsWith("Fail to Save!")) << texts()[1].toStdString();
        EXPECT_TRUE(texts()[1].contains("The root folder is not exist!"));
        EXPECT_FALSE(QFileInfo::exists(work() + "later/Minutes"));

        // Once the folder is there, the same command makes the folder, without a word.
        QDir().mkpath(work() + "later");
        ASSERT_TRUE(driver.call("AnswerForm", {"frmName", QStringList{"text:edtName=Minutes", "click:btnOK"}}).toBool());
        ASSERT_TRUE(driver.call("PressTaskPaneButton", {1, "btnModify"}).toBool());
        EXPECT_TRUE(QFileInfo(work() + "later/Minutes").isDir());
        EXPECT_EQ(texts().size(), 2);
        EXPECT_EQ(host.quit(), 0);
    }
}

// A library's document saved into another library's folder is refused, and the message says which library holds
// it: the person switched the pane to another library and forgot where the workbook came from.
TEST_F(PaneInHost, SaveInOfAnotherLibrarysDocumentNamesItsLibrary)
{
    QDir().mkpath(work() + "team");
    TConfigBO launcher({[] { return kBin + QLatin1Char('/'); }, {}});
    auto vo = launcher.getConfigVO()->clone();
    auto team = std::make_shared<TConfigLibVO>();
    team->setName("Team");
    team->setRootFolder(work() + "team");
    vo->libList().append(team);
    launcher.saveConfigVO(vo);
    HostProcess host("excel", "16.0", kBin, HostProcess::Windows::Shown);
    const com::Object app = host.application();
    ASSERT_FALSE(app.isNull());
    app.getObject("Workbooks").call("Add");
    const com::Object driver = host.driver();
    ASSERT_TRUE(driver.call("ClickRibbonButton", {"TarnMiniLibrary"}).toBool());
    ASSERT_TRUE(driver.call("ClickTaskPaneNode", {1, "\\Reports\\Budget.xls"}).toBool());
    ASSERT_TRUE(driver.call("ClickTaskPaneButton", {1, "btnOpen"}).toBool());
    ASSERT_TRUE(app.getObject("ActiveWorkbook").get("FullName").toString().endsWith("Budget.xls"));

    // The launcher's hand-over of the other library: a pane shows it.
    host.addinObject().call("DoLibrary", {2, QString()});
    const int panes = static_cast<int>(driver.call("TaskPanes").toList().size());
    int pane = panes;
    while (pane > 0 && driver.call("TaskPaneTree", {pane}).toStringList().value(0) != "Team [\\]")
        --pane;
    ASSERT_GT(pane, 0);
    driver.call("AnswerMessageBoxes", {QStringList{"OK"}});
    ASSERT_TRUE(driver.call("ClickTaskPaneNode", {pane, "\\"}).toBool());
    ASSERT_TRUE(driver.call("ClickTaskPaneButton", {pane, "btnOpen"}).toBool());
    const QVariantList boxes = driver.call("MessageBoxesShown").toList();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].toMap().value("Text").toString(),
              "Sorry, the file can not be saved in the library!\nThe document belongs to another library: Plain "
              "(\\Reports\\Budget.xls).");
    EXPECT_FALSE(QFileInfo::exists(work() + "team/Budget.xls"));
    EXPECT_EQ(host.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, PaneEndToEnd,
                         ::testing::Values(PaneHostCase{"excel", "16.0", "Workbooks", "\\Reports\\Budget.xls"},
                                           PaneHostCase{"word", "12.0", "Documents", "\\Reports\\Memo.doc"},
                                           PaneHostCase{"powerpoint", "16.0", "Presentations", "\\Deck.ppt"}),
                         [](const auto& param) {
                             QString name = QString::fromLatin1(param.param.app) + QLatin1String(param.param.version);
                             return name.remove(QLatin1Char('.')).toStdString();
                         });

} // namespace
