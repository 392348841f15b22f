// What a person does in a real OfficeHost with the installed add-in, by key and mouse events on the host's own
// widgets (delivered inside the host by its driver): open a library document from the pane, type, save, close.
#include "DocumentsLibrary.h"
#include "HostProcess.h"
#include "Install.h"
#include "TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>
#include <tuple>

namespace {

const QString kBin = QStringLiteral(DOSSARA_BIN_DIR);
const QString kButton = QStringLiteral("TarnMiniLibrary");

struct Road
{
    const char* app;
    const char* extension;
    const char* blank; // the collection that gets a document before the Library button (Word makes its own)
    const char* active;
    Library library;
};

class PersonRoad : public testsupport::IsolatedTest, public ::testing::WithParamInterface<Road>
{
protected:
    void SetUp() override
    {
        testsupport::installProgramFolder(kBin);
        m_lib.make(GetParam().library, work(), kBin + QLatin1Char('/'));
    }
    QString ext() const { return QString::fromLatin1(GetParam().extension); }
    QString collection() const { return QString::fromLatin1(GetParam().blank ? GetParam().blank : "Documents"); }
    com::Object active(const com::Object& app) const { return app.callObject(QString::fromLatin1(GetParam().active)); }
    // The pane of the window in front: the last visible one made.
    static int frontPane(const com::Object& driver)
    {
        const QVariantList panes = driver.call("TaskPanes").toList();
        for (int i = panes.size(); i >= 1; --i) {
            if (panes[i - 1].toMap().value("Visible").toBool())
                return i;
        }
        return 0;
    }
    static bool click(const com::Object& driver, const QString& key, const QString& button)
    {
        const int pane = frontPane(driver);
        return pane && driver.call("ClickTaskPaneNode", {pane, key}).toBool() &&
               driver.call("ClickTaskPaneButton", {pane, button}).toBool();
    }

    DocumentsLibrary m_lib;
};

} // namespace

TEST_P(PersonRoad, TypedTextReachesTheLibraryBySaveAndByTheCloseQuestion)
{
    const Road& road = GetParam();
    const bool powerPoint = QLatin1String(road.app) == QLatin1String("powerpoint");
    const bool word = QLatin1String(road.app) == QLatin1String("word");
    const QString key = "\\Report" + ext();
    m_lib.put(key, "v1");
    HostProcess host(QString::fromLatin1(road.app), "16.0", kBin, HostProcess::Windows::Shown);
    const com::Object app = host.application();
    ASSERT_FALSE(app.isNull());
    const com::Object driver = host.driver();
    ASSERT_FALSE(driver.isNull());
    if (road.blank) {
        ASSERT_TRUE(driver.call("PressKeys", {"Ctrl+N"}).toBool());
    }
    if (road.library.encrypted)
        driver.call("AnswerForm",
                    {"frmPassword", QStringList{"text:edtPassword=" + DocumentsLibrary::kLock, "click:btnOK"}});
    ASSERT_TRUE(driver.call("ClickRibbonButton", {kButton}).toBool());
    ASSERT_TRUE(click(driver, key, "btnOpen")) << host.errors().toStdString();
    com::Object doc = active(app);
    ASSERT_FALSE(doc.isNull());
    ASSERT_EQ(doc.get("Content").toByteArray(), "v1");
    // The page heading names the library document, not its working copy.
    EXPECT_EQ(app.getObject("ActiveWindow").get("Caption").toString(), "Report" + ext());

    // Save As is the add-in's to refuse for a working copy: the ribbon's button is off, and F12 does nothing.
    EXPECT_FALSE(driver.call("ClickRibbonButton", {"FileSaveAs"}).toBool());
    const QString outside = work() + "Outside" + ext();
    driver.call("AnswerFileDialog", {outside});
    ASSERT_TRUE(driver.call("PressKeys", {"F12"}).toBool());
    EXPECT_FALSE(QFileInfo::exists(outside));

    ASSERT_TRUE(driver.call("TypeText", {" typed"}).toBool());
    EXPECT_FALSE(doc.get("Saved").toBool());
    const QByteArray png = driver.call("WindowPicture").toByteArray();
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(png, "PNG"));
    const QString shots = kBin + QStringLiteral("/../tests/screenshots");
    QDir().mkpath(shots);
    picture.save(QStringLiteral("%1/typed-%2-%3.png").arg(shots, road.app, road.library.name));

    ASSERT_TRUE(driver.call("PressKeys", {"Ctrl+S"}).toBool());
    EXPECT_TRUE(doc.get("Saved").toBool());
    EXPECT_EQ(m_lib.content(key), "v1 typed");

    ASSERT_TRUE(driver.call("TypeText", {" again"}).toBool());
    const int open = app.getObject(collection()).get("Count").toInt();
    if (powerPoint) {
        // PowerPoint asks on a close from its window; Cancel keeps the presentation open and modified.
        driver.call("AnswerMessageBoxes", {QStringList{"Cancel"}});
        ASSERT_TRUE(driver.call("PressKeys", {"Ctrl+W"}).toBool());
        EXPECT_EQ(app.getObject(collection()).get("Count").toInt(), open);
        EXPECT_FALSE(doc.get("Saved").toBool());
        EXPECT_EQ(m_lib.content(key), "v1 typed");
    }
    driver.call("AnswerMessageBoxes", {QStringList{"Yes"}});
    // Word's window closes by its title bar (another document stays); the others close the document by key.
    ASSERT_TRUE(
        driver.call(word ? "CloseWindow" : "PressKeys", word ? QVariantList{} : QVariantList{"Ctrl+W"}).toBool());
    EXPECT_EQ(app.getObject(collection()).get("Count").toInt(), open - 1);
    EXPECT_EQ(m_lib.content(key), "v1 typed again");

    // A new document, saved to disk, then into the library from the pane, then edited further.
    ASSERT_TRUE(driver.call("PressKeys", {"Ctrl+N"}).toBool());
    ASSERT_TRUE(driver.call("TypeText", {"fresh"}).toBool());
    const QString local = work() + "Fresh" + ext();
    driver.call("AnswerFileDialog", {local});
    ASSERT_TRUE(driver.call("ClickRibbonButton", {"FileSaveAs"}).toBool());
    EXPECT_EQ(testsupport::readFile(local), "fresh");
    ASSERT_TRUE(click(driver, "\\", "btnOpen")) << host.errors().toStdString();
    const QString newKey = "\\Fresh" + ext();
    EXPECT_EQ(m_lib.content(newKey), "fresh");
    ASSERT_TRUE(driver.call("TypeText", {" one"}).toBool());
    ASSERT_TRUE(driver.call("PressKeys", {"Ctrl+S"}).toBool());
    EXPECT_EQ(m_lib.content(newKey), "fresh one");
    ASSERT_TRUE(driver.call("TypeText", {" two"}).toBool());
    driver.call("AnswerMessageBoxes", {QStringList{"Yes"}});
    // The title bar's close: Word closes this document; Excel and PowerPoint end, asking first.
    ASSERT_TRUE(driver.call("CloseWindow").toBool());
    EXPECT_EQ(m_lib.content(newKey), "fresh one two");
    EXPECT_EQ(host.quit(), 0);
    EXPECT_FALSE(host.errors().contains("OfficeHost: add-in")) << host.errors().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Hosts, PersonRoad,
                         ::testing::Values(Road{"word", ".docx", nullptr, "ActiveDocument", kLibraries[1]},
                                           Road{"excel", ".xlsx", "Workbooks", "ActiveWorkbook", kLibraries[1]},
                                           Road{"powerpoint", ".pptx", "Presentations", "ActivePresentation",
                                                kLibraries[1]},
                                           Road{"word", ".doc", nullptr, "ActiveDocument", kLibraries[2]}),
                         [](const auto& param) { return std::string(param.param.app) + param.param.library.name; });

namespace {

class WordRoad : public testsupport::IsolatedTest
{
protected:
    void SetUp() override
    {
        testsupport::installProgramFolder(kBin);
        m_lib.make(kLibraries[0], work(), kBin + QLatin1Char('/'));
        m_lib.put("\\Memo.doc", "memo");
    }
    DocumentsLibrary m_lib;
};

} // namespace

// After Word's last document closed, the Library button gives the new document one pane, with the tree as it is
// now, however often it is pressed.
TEST_F(WordRoad, LibraryAfterTheLastDocumentClosedGivesOnePane)
{
    HostProcess host("word", "16.0", kBin, HostProcess::Windows::Shown);
    const com::Object app = host.application();
    ASSERT_FALSE(app.isNull());
    const com::Object driver = host.driver();
    ASSERT_FALSE(driver.isNull());
    ASSERT_TRUE(driver.call("ClickRibbonButton", {kButton}).toBool());
    ASSERT_EQ(app.getObject("Documents").get("Count").toInt(), 1);
    ASSERT_TRUE(driver.call("PressKeys", {"Ctrl+W"}).toBool());
    ASSERT_EQ(app.getObject("Documents").get("Count").toInt(), 0);

    m_lib.put("\\Later.doc", "later");
    for (int press = 0; press < 3; ++press)
        ASSERT_TRUE(driver.call("ClickRibbonButton", {kButton}).toBool());
    const QVariantList panes = driver.call("TaskPanes").toList();
    ASSERT_EQ(panes.size(), 1);
    EXPECT_TRUE(panes.first().toMap().value("Visible").toBool());
    EXPECT_EQ(panes.first().toMap().value("WindowCaption").toString(), "Document2");
    EXPECT_TRUE(driver.call("TaskPaneTree", {1}).toStringList().contains("  Later.doc [\\Later.doc]"));
    EXPECT_EQ(host.quit(), 0);
    EXPECT_FALSE(host.errors().contains("OfficeHost: add-in")) << host.errors().toStdString();
}

// PowerPoint after the launcher's hand-over: the presentation added from the pane closes with the window that
// carried the pane, and from then on the Library button shows a pane whenever none is there, before and after a
// new presentation, and only one.
TEST_F(WordRoad, PowerPointLibraryAfterThePanesWindowClosedShowsAPaneAgain)
{
    HostProcess host("powerpoint", "16.0", kBin, HostProcess::Windows::Shown);
    const com::Object app = host.application();
    ASSERT_FALSE(app.isNull());
    const com::Object driver = host.driver();
    ASSERT_FALSE(driver.isNull());
    const auto visiblePanes = [&driver] {
        int visible = 0;
        for (const QVariant& pane : driver.call("TaskPanes").toList())
            visible += pane.toMap().value("Visible").toBool() ? 1 : 0;
        return visible;
    };
    host.addinObject().call("DoLibrary", {1, QString()});
    ASSERT_EQ(visiblePanes(), 1);
    ASSERT_TRUE(driver.call("AnswerForm", {"frmName", QStringList{"text:edtName=Deck", "click:btnOK"}}).toBool());
    ASSERT_TRUE(driver.call("ChooseTaskPaneNodeMenuItem", {1, "\\", "miAddPowerPoint"}).toBool());
    ASSERT_TRUE(QFileInfo::exists(m_lib.path("\\Deck.pptx")));
    ASSERT_TRUE(driver.call("PressKeys", {"Ctrl+W"}).toBool());
    ASSERT_EQ(app.getObject("Presentations").get("Count").toInt(), 0);
    ASSERT_EQ(visiblePanes(), 0);

    ASSERT_TRUE(driver.call("ClickRibbonButton", {kButton}).toBool());
    EXPECT_EQ(visiblePanes(), 1);
    ASSERT_TRUE(driver.call("PressKeys", {"Ctrl+N"}).toBool());
    for (int press = 0; press < 2; ++press)
        ASSERT_TRUE(driver.call("ClickRibbonButton", {kButton}).toBool());
    EXPECT_EQ(visiblePanes(), 1);
    EXPECT_TRUE(driver.call("TaskPaneTree", {1}).toStringList().contains("  Deck.pptx [\\Deck.pptx]"));
    EXPECT_EQ(host.quit(), 0) << host.errors().toStdString();
    EXPECT_FALSE(host.errors().contains("OfficeHost: add-in")) << host.errors().toStdString();
}

// Add PowerPoint from the pane, into the blank presentation and then into a new one: the main window's title
// names the presentation in front by its library name, as Word's and Excel's titles do.
TEST_F(WordRoad, PowerPointTitleNamesThePresentationAddedFromThePane)
{
    HostProcess host("powerpoint", "16.0", kBin, HostProcess::Windows::Shown);
    const com::Object app = host.application();
    ASSERT_FALSE(app.isNull());
    const com::Object driver = host.driver();
    ASSERT_FALSE(driver.isNull());
    ASSERT_TRUE(driver.call("PressKeys", {"Ctrl+N"}).toBool());
    ASSERT_TRUE(driver.call("ClickRibbonButton", {kButton}).toBool());
    for (const char* name : {"Deck", "Second"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(driver.call("AnswerForm", {"frmName", QStringList{QStringLiteral("text:edtName=") + name,
                                                                       "click:btnOK"}})
                        .toBool());
        const int pane = static_cast<int>(driver.call("TaskPanes").toList().size());
        ASSERT_TRUE(driver.call("ChooseTaskPaneNodeMenuItem", {pane, "\\", "miAddPowerPoint"}).toBool());
        const QString file = QString::fromLatin1(name) + ".pptx";
        ASSERT_EQ(app.getObject("ActiveWindow").get("Caption").toString(), file);
        const QVariantList frames = driver.call("Windows", {"PPTFrameClass", QString()}).toList();
        ASSERT_EQ(frames.size(), 1);
        EXPECT_EQ(frames[0].toMap().value("Title").toString(), file + " - Microsoft PowerPoint");
    }
    EXPECT_EQ(app.getObject("Presentations").get("Count").toInt(), 2);
    EXPECT_EQ(host.quit(), 0) << host.errors().toStdString();
}

// Adding from the pane by its menu while a library document is in front: the new document opens in a window of
// its own, whose pane was filled before the document was made, and every pane lists it.
TEST_F(WordRoad, DocumentAddedFromThePaneIsListedInEveryPane)
{
    for (const auto& [application, item, extension] :
         {std::tuple{"word", "miAddWord", ".docx"}, std::tuple{"powerpoint", "miAddPowerPoint", ".pptx"}}) {
        SCOPED_TRACE(application);
        HostProcess host(application, "16.0", kBin, HostProcess::Windows::Shown);
        const com::Object driver = host.driver();
        ASSERT_FALSE(driver.isNull());
        if (QLatin1String(application) == QLatin1String("powerpoint")) {
            ASSERT_TRUE(driver.call("PressKeys", {"Ctrl+N"}).toBool());
        }
        ASSERT_TRUE(driver.call("ClickRibbonButton", {kButton}).toBool());
        for (const char* name : {"First", "Second"}) {
            ASSERT_TRUE(driver.call("AnswerForm", {"frmName", QStringList{QStringLiteral("text:edtName=") + name,
                                                                           "click:btnOK"}})
                            .toBool());
            const int front = static_cast<int>(driver.call("TaskPanes").toList().size());
            ASSERT_TRUE(driver.call("ChooseTaskPaneNodeMenuItem", {front, "\\", item}).toBool());
        }
        const QVariantList panes = driver.call("TaskPanes").toList();
        ASSERT_EQ(panes.size(), 2);
        EXPECT_EQ(panes[1].toMap().value("WindowCaption").toString(), QStringLiteral("Second") + extension);
        for (int pane = 1; pane <= 2; ++pane) {
            const QStringList tree = driver.call("TaskPaneTree", {pane}).toStringList();
            for (const char* name : {"First", "Second"}) {
                const QString file = QString::fromLatin1(name) + extension;
                EXPECT_TRUE(tree.contains(QStringLiteral("  %1 [\\%1]").arg(file)))
                    << pane << ": " << tree.join(" | ").toStdString();
            }
        }
        EXPECT_EQ(host.quit(), 0) << host.errors().toStdString();
    }
}

// Office 2003: the document opened by the add-in's automation object, saved with the Standard bar's Save
// button, and closed by key with the add-in's question answered.
TEST_F(WordRoad, Office2003SavesByTheCommandBarAndClosesByKey)
{
    HostProcess host("word", "11.0", kBin, HostProcess::Windows::Shown);
    const com::Object app = host.application();
    ASSERT_FALSE(app.isNull());
    const com::Object driver = host.driver();
    ASSERT_FALSE(driver.isNull());
    const com::Object object = host.addinObject();
    ASSERT_FALSE(object.isNull()) << host.errors().toStdString();
    object.call("DoOpen", {"\\Memo.doc", 1, QString()});
    const com::Object doc = app.getObject("ActiveDocument");
    ASSERT_EQ(doc.get("Content").toByteArray(), "memo");

    ASSERT_TRUE(driver.call("TypeText", {" one"}).toBool());
    ASSERT_TRUE(driver.call("ClickCommandBarButton", {"Standard", "Save"}).toBool());
    EXPECT_TRUE(doc.get("Saved").toBool());
    EXPECT_EQ(m_lib.content("\\Memo.doc"), "memo one");

    ASSERT_TRUE(driver.call("TypeText", {" two"}).toBool());
    driver.call("AnswerMessageBoxes", {QStringList{"Yes"}});
    ASSERT_TRUE(driver.call("PressKeys", {"Ctrl+W"}).toBool());
    EXPECT_EQ(app.getObject("Documents").get("Count").toInt(), 0);
    EXPECT_EQ(m_lib.content("\\Memo.doc"), "memo one two");
    EXPECT_EQ(host.quit(), 0);
}

namespace {

class PlainHost : public testsupport::IsolatedTest
{
};

} // namespace

// A host without any add-in: from version 12 on its ribbon's Home tab is there, and Save As by a click on it
// writes the typed document; Office 2003 has command bars and no ribbon.
TEST_F(PlainHost, HomeTabSaveAsWorksWithoutAnyAddIn)
{
    for (const auto& [version, ribbon] : {std::pair{"16.0", true}, std::pair{"12.0", true}, std::pair{"11.0", false}}) {
        SCOPED_TRACE(version);
        HostProcess host("word", QString::fromLatin1(version), kBin, HostProcess::Windows::Shown);
        const com::Object app = host.application();
        ASSERT_FALSE(app.isNull());
        const com::Object driver = host.driver();
        ASSERT_FALSE(driver.isNull());
        EXPECT_TRUE(host.addinEntries().isEmpty());
        ASSERT_TRUE(driver.call("PressKeys", {"Ctrl+N"}).toBool());
        ASSERT_TRUE(driver.call("TypeText", {"plain"}).toBool());
        const QString path = work() + "Plain" + QString::fromLatin1(version) + ".doc";
        driver.call("AnswerFileDialog", {path});
        EXPECT_EQ(driver.call("ClickRibbonButton", {"FileSaveAs"}).toBool(), ribbon);
        EXPECT_EQ(QFileInfo::exists(path), ribbon);
        if (ribbon) {
            EXPECT_EQ(testsupport::readFile(path), "plain");
            EXPECT_TRUE(app.getObject("ActiveDocument").get("Saved").toBool());
            EXPECT_FALSE(driver.call("ClickRibbonButton", {kButton}).toBool());
        }
        EXPECT_EQ(host.quit(), 0);
    }
}
