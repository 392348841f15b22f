// Library documents through the registered Dossara.dll inside real OfficeHost processes, driven by name the way the
// launcher and the other applications' add-ins drive it.
#include "DocumentsLibrary.h"
#include "HostProcess.h"
#include "Install.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "TestEnv.h"
#include "com/Running.h"
#include "win/Error.h"
#include "win/TempFolder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

const QString kBin = QStringLiteral(DOSSARA_BIN_DIR);
const QString kLock = DocumentsLibrary::kLock;

struct HostKind
{
    const char* app;
    const char* extension;
    const char* collection;
    const char* active;
    const char* className;
    const char* other; // an application of another kind
};

class DocumentsInHost : public testsupport::IsolatedTest, public ::testing::WithParamInterface<HostKind>
{
protected:
    void SetUp() override
    {
        testsupport::installProgramFolder(kBin);
        m_lib.make(kLibraries[1], work(), kBin + QLatin1Char('/'));
        m_lib.put(key(), "v1");
    }
    QString key() const { return "\\Docs\\Report" + QString::fromLatin1(GetParam().extension); }
    QByteArray libraryContent() { return m_lib.content(key()); }

    DocumentsLibrary m_lib;
};

} // namespace

TEST_P(DocumentsInHost, OpenedByTheAutomationObjectSavedIntoTheLibrary)
{
    HostProcess host(QString::fromLatin1(GetParam().app), "16.0", kBin);
    const com::Object object = host.addinObject();
    ASSERT_FALSE(object.isNull()) << host.errors().toStdString();
    object.call("DoOpen", {key(), 1, kLock});
    const com::Object app = host.application();
    const com::Object doc = app.callObject(QString::fromLatin1(GetParam().active));
    ASSERT_FALSE(doc.isNull()) << host.errors().toStdString();
    EXPECT_TRUE(doc.get("FullName").toString().startsWith(win::privateTempFolder()));
    EXPECT_EQ(app.getObject("ActiveWindow").get("Caption").toString(), "Report" + QString(GetParam().extension));

    object.call("DoOpen", {key(), 1, kLock});
    EXPECT_EQ(app.getObject(QString::fromLatin1(GetParam().collection)).get("Count").toInt(), 1);

    doc.put("Content", QByteArray("edited"));
    doc.call("Save");
    EXPECT_EQ(libraryContent(), "edited");
    EXPECT_EQ(host.quit(), 0);
    EXPECT_FALSE(host.errors().contains("IDTExtensibility2_OnDisconnection")) << host.errors().toStdString();
}

// The document's node opened from the pane of an application of another kind: that application starts its own
// application of the document's kind, whose add-in, unlocked with the library's number and lock password, opens it.
TEST_P(DocumentsInHost, OpenedFromThePaneOfAnotherApplication)
{
    const QString className = QString::fromLatin1(GetParam().className);
    EXPECT_THROW(com::getObject(className), win::Error);
    HostProcess other(QString::fromLatin1(GetParam().other), "16.0", kBin, HostProcess::Windows::Shown);
    const com::Object otherApp = other.application();
    ASSERT_FALSE(otherApp.isNull());
    const com::Object driver = other.driver();
    ASSERT_FALSE(driver.isNull());
    if (QLatin1String(GetParam().other) == QLatin1String("excel"))
        otherApp.getObject("Workbooks").call("Add");
    else if (QLatin1String(GetParam().other) == QLatin1String("powerpoint"))
        otherApp.getObject("Presentations").call("Add");
    ASSERT_TRUE(driver.call("AnswerForm", {"frmPassword", QStringList{"text:edtPassword=" + kLock, "click:btnOK"}})
                    .toBool());
    ASSERT_TRUE(driver.call("PressRibbonButton", {"TarnMiniLibrary"}).toBool());
    ASSERT_TRUE(driver.call("ClickTaskPaneNode", {1, key()}).toBool()) << other.errors().toStdString();
    ASSERT_TRUE(driver.call("PressTaskPaneButton", {1, "btnOpen"}).toBool());

    com::Object app;
    try {
        app = com::getObject(className);
    } catch (const win::Error& e) {
        FAIL() << "not started: " << e.description().toStdString() << other.errors().toStdString();
    }
    EXPECT_TRUE(app.get("Visible").toBool());
    const com::Object doc = app.callObject(QString::fromLatin1(GetParam().active));
    ASSERT_FALSE(doc.isNull());
    EXPECT_TRUE(doc.get("FullName").toString().startsWith(win::privateTempFolder()));
    EXPECT_EQ(doc.get("Content").toByteArray(), "v1");
    // The hand-over carries the lock password as an argument only: it shows in no output of either host.
    try {
        app.call("Quit");
    } catch (const win::Error&) {
        // The started host may end before it answers.
    }
    EXPECT_EQ(other.quit(), 0);
    EXPECT_FALSE(other.errors().contains(kLock)) << other.errors().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Hosts, DocumentsInHost,
                         ::testing::Values(HostKind{"word", ".doc", "Documents", "ActiveDocument", "Word.Application",
                                                    "powerpoint"},
                                           HostKind{"excel", ".xls", "Workbooks", "ActiveWorkbook", "Excel.Application",
                                                    "word"},
                                           HostKind{"powerpoint", ".ppt", "Presentations", "ActivePresentation",
                                                    "PowerPoint.Application", "excel"}),
                         [](const auto& param) { return std::string(param.param.app); });

namespace {

struct PaneTrip
{
    const char* app;
    const char* extension;
    const char* blank; // the collection that gets a document before the Library button (Word makes its own)
    const char* active;
    Library library;
};

std::vector<PaneTrip> everyPaneTrip()
{
    const PaneTrip apps[] = {{"word", ".doc", nullptr, "ActiveDocument", {}},
                             {"excel", ".xls", "Workbooks", "ActiveWorkbook", {}},
                             {"powerpoint", ".ppt", "Presentations", "ActivePresentation", {}}};
    std::vector<PaneTrip> cases;
    for (PaneTrip trip : apps) {
        for (const Library& library : kLibraries) {
            trip.library = library;
            cases.push_back(trip);
        }
    }
    return cases;
}

// A library document of each kind in each kind of library, opened from the pane of a real OfficeHost with the
// installed add-in and driven as a person would: edits saved twice, closes answered Cancel, No and Yes.
class PaneRoundTrip : public testsupport::IsolatedTest, public ::testing::WithParamInterface<PaneTrip>
{
protected:
    void SetUp() override
    {
        testsupport::installProgramFolder(kBin);
        m_lib.make(GetParam().library, work(), kBin + QLatin1Char('/'));
    }
    QString key() const { return "\\Docs\\Report" + QString::fromLatin1(GetParam().extension); }

    // The document's node opened from the pane; the document then active in the host.
    com::Object openFromPane(const com::Object& app, const com::Object& driver)
    {
        if (!driver.call("ClickTaskPaneNode", {1, key()}).toBool() ||
            !driver.call("PressTaskPaneButton", {1, "btnOpen"}).toBool())
            return {};
        return app.callObject(QString::fromLatin1(GetParam().active));
    }
    // The user closes the active document with the Close command and answers the one question it asks.
    static void closeAnswering(const com::Object& app, const com::Object& driver, const QString& answer)
    {
        driver.call("AnswerMessageBoxes", {QStringList{answer}});
        const com::Object close = app.getObject("CommandBars").callObject("FindControls", {QVariant(), 106});
        com::toObject(close.items().first()).call("Execute");
    }
    static int documentCount(const com::Object& app)
    {
        return app.getObject(QString::fromLatin1(GetParam().blank ? GetParam().blank : "Documents"))
            .get("Count")
            .toInt();
    }

    DocumentsLibrary m_lib;
};

} // namespace

TEST_P(PaneRoundTrip, EveryStepReachesTheLibraryOrLeavesIt)
{
    m_lib.put(key(), "v1");
    HostProcess host(QString::fromLatin1(GetParam().app), "16.0", kBin, HostProcess::Windows::Shown);
    const com::Object app = host.application();
    ASSERT_FALSE(app.isNull());
    const com::Object driver = host.driver();
    ASSERT_FALSE(driver.isNull());
    if (GetParam().blank)
        app.getObject(QString::fromLatin1(GetParam().blank)).call("Add");
    ASSERT_TRUE(driver.call("AnswerForm", {"frmPassword", QStringList{"text:edtPassword=" + DocumentsLibrary::kLock,
                                                                      "click:btnOK"}})
                    .toBool());
    ASSERT_TRUE(driver.call("PressRibbonButton", {"TarnMiniLibrary"}).toBool());

    com::Object doc = openFromPane(app, driver);
    ASSERT_FALSE(doc.isNull()) << host.errors().toStdString();
    EXPECT_EQ(doc.get("Content").toByteArray(), "v1");
    EXPECT_EQ(doc.get("FullName").toString().startsWith(win::privateTempFolder()), m_lib.isVirtual());
    const int open = documentCount(app);

    for (const QByteArray content : {"v2", "v3"}) {
        doc.put("Content", content);
        doc.call("Save");
        EXPECT_EQ(m_lib.content(key()), content);
        EXPECT_TRUE(doc.get("Saved").toBool());
    }

    doc.put("Content", QByteArray("v4"));
    closeAnswering(app, driver, "Cancel");
    EXPECT_EQ(documentCount(app), open);
    EXPECT_FALSE(doc.get("Saved").toBool());
    EXPECT_EQ(m_lib.content(key()), "v3");

    closeAnswering(app, driver, "No");
    EXPECT_EQ(documentCount(app), open - 1);
    EXPECT_EQ(m_lib.content(key()), "v3");

    doc = openFromPane(app, driver);
    ASSERT_FALSE(doc.isNull());
    EXPECT_EQ(doc.get("Content").toByteArray(), "v3");
    doc.put("Content", QByteArray("v5"));
    closeAnswering(app, driver, "Yes");
    EXPECT_EQ(documentCount(app), open - 1);
    EXPECT_EQ(m_lib.content(key()), "v5");
    // One question for each close, none else.
    EXPECT_EQ(driver.call("MessageBoxesShown").toList().size(), 3);

    if (GetParam().library.ftp) {
        // The server goes away: the edit stays in the document through a save and a close answered Yes, and
        // reaches the library with the first save once the server is back.
        doc = openFromPane(app, driver);
        ASSERT_FALSE(doc.isNull());
        m_lib.server().stop();
        doc.put("Content", QByteArray("v6"));
        driver.call("AnswerMessageBoxes", {QStringList{"OK"}});
        doc.call("Save");
        EXPECT_FALSE(doc.get("Saved").toBool());
        closeAnswering(app, driver, "Yes");
        EXPECT_EQ(documentCount(app), open);
        EXPECT_EQ(doc.get("Content").toByteArray(), "v6");
        EXPECT_EQ(m_lib.content(key()), "v5");
        m_lib.server().restart();
        doc.call("Save");
        EXPECT_TRUE(doc.get("Saved").toBool());
        EXPECT_EQ(m_lib.content(key()), "v6");
    }
    EXPECT_EQ(host.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Libraries, PaneRoundTrip, ::testing::ValuesIn(everyPaneTrip()), [](const auto& param) {
    return std::string(param.param.app) + param.param.library.name;
});
