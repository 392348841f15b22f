// Library documents through the registered Dossara.dll inside real OfficeHost processes, driven by name the way the
// launcher and the other applications' add-ins drive it.
#include "DocumentsLibrary.h"
#include "HostProcess.h"
#include "Install.h"
#include "Settings.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "TestEnv.h"
#include "com/Running.h"
#include "win/Error.h"
#include "win/TempFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <thread>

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

namespace {

// Word with the pane of the one library, as a person has it after pressing the Library button.
class WordWithPane : public testsupport::IsolatedTest
{
protected:
    void start(const Library& library)
    {
        testsupport::installProgramFolder(kBin);
        m_lib.make(library, work(), kBin + QLatin1Char('/'));
        m_lib.put(key(), "mine");
        m_host = std::make_unique<HostProcess>("word", "16.0", kBin, HostProcess::Windows::Shown);
        m_app = m_host->application();
        m_driver = m_host->driver();
        ASSERT_FALSE(m_driver.isNull());
        ASSERT_TRUE(m_driver.call("AnswerForm", {"frmPassword", QStringList{"text:edtPassword=" + kLock, "click:btnOK"}})
                        .toBool());
        ASSERT_TRUE(m_driver.call("PressRibbonButton", {"TarnMiniLibrary"}).toBool());
        m_blank = documentCount(); // Word's own new document
    }
    static QString key() { return "\\Docs\\Dup.doc"; }
    // The document's node opened from the pane; the document then active, Nothing when none is open.
    com::Object openFromPane(const QString& node = key())
    {
        if (!m_driver.call("ClickTaskPaneNode", {1, node}).toBool() ||
            !m_driver.call("PressTaskPaneButton", {1, "btnOpen"}).toBool())
            return {};
        return documentCount() > m_blank ? m_app.callObject("ActiveDocument") : com::Object();
    }
    int documentCount() { return m_app.getObject("Documents").get("Count").toInt(); }
    // Whether no library document is open.
    bool noneOpen() { return documentCount() == m_blank; }
    QStringList messages()
    {
        QStringList texts;
        for (const QVariant& box : m_driver.call("MessageBoxesShown").toList())
            texts << box.toMap().value("Text").toString();
        return texts;
    }
    QStringList recovered()
    {
        TConfigBO config({[] { return kBin + QLatin1Char('/'); }, {}});
        return QDir(config.GetDataFolder(config.getConfigVO()->productName()) + "recovery").entryList(QDir::Files);
    }

    DocumentsLibrary m_lib;
    std::unique_ptr<HostProcess> m_host;
    com::Object m_app;
    com::Object m_driver;
    int m_blank = 0;
};

class ReopenInHost : public WordWithPane, public ::testing::WithParamInterface<Library>
{
protected:
    void SetUp() override { start(GetParam()); }
};

} // namespace

// Closed and opened again after a colleague changed the library's document: the colleague's text is what opens
// and what the next save builds on.
TEST_P(ReopenInHost, ColleaguesChangeIsOpenedAndKept)
{
    m_driver.call("AnswerMessageBoxes", {QStringList{}});
    com::Object doc = openFromPane();
    ASSERT_FALSE(doc.isNull()) << m_host->errors().toStdString();
    EXPECT_EQ(doc.get("Content").toByteArray(), "mine");
    doc.call("Close");
    ASSERT_TRUE(noneOpen());

    m_lib.put(key(), "the colleague's text");
    doc = openFromPane();
    ASSERT_FALSE(doc.isNull()) << m_host->errors().toStdString();
    EXPECT_EQ(doc.get("Content").toByteArray(), "the colleague's text");
    doc.put("Content", QByteArray("the colleague's text, and mine"));
    doc.call("Save");
    EXPECT_EQ(m_lib.content(key()), "the colleague's text, and mine");
    EXPECT_EQ(messages(), QStringList());
    EXPECT_EQ(m_host->quit(), 0);
}

// Edits whose write-back failed, then a change in the library: the person is told, the library keeps the
// colleague's text, the edits are kept in the recovery folder, and the library's version opens.
TEST_P(ReopenInHost, EditsThatNeverArrivedAreKeptBesideTheColleaguesChange)
{
    if (!m_lib.isVirtual())
        GTEST_SKIP() << "a plain local document is edited in the library itself";
    com::Object doc = openFromPane();
    ASSERT_FALSE(doc.isNull()) << m_host->errors().toStdString();
    // The library goes away under the save: the server stops, or the folder is gone.
    const QString folder = QFileInfo(m_lib.path(key())).path();
    if (GetParam().ftp)
        m_lib.server().stop();
    else
        ASSERT_TRUE(QDir().rename(folder, folder + ".away"));
    m_driver.call("AnswerMessageBoxes", {QStringList{"OK", "No"}});
    doc.put("Content", QByteArray("my edit"));
    doc.call("Save");
    EXPECT_FALSE(doc.get("Saved").toBool());
    doc.call("Close");
    ASSERT_TRUE(noneOpen());

    if (GetParam().ftp)
        m_lib.server().restart();
    m_lib.put(key(), "the colleague's text");
    m_driver.call("AnswerMessageBoxes", {QStringList{"OK"}});
    doc = openFromPane();
    ASSERT_FALSE(doc.isNull()) << m_host->errors().toStdString();
    EXPECT_EQ(doc.get("Content").toByteArray(), "the colleague's text");
    EXPECT_EQ(m_lib.content(key()), "the colleague's text");
    const QStringList kept = recovered();
    ASSERT_EQ(kept.size(), 1) << m_host->errors().toStdString();
    EXPECT_TRUE(kept.first().startsWith("Dup (edits not in library ")) << kept.first().toStdString();
    const QStringList told = messages(); // the failed save, the question at the close, what was kept
    ASSERT_EQ(told.size(), 3) << told.join(" | ").toStdString();
    EXPECT_TRUE(told.last().contains("Dup.doc")) << told.last().toStdString();
    EXPECT_TRUE(told.last().contains(kept.first())) << told.last().toStdString();
    EXPECT_EQ(m_host->quit(), 0);
}

// With the server down nothing opens behind the person's back: they are told, and the copy stays as it was.
TEST_P(ReopenInHost, ServerDownOpensNothingAndSaysSo)
{
    if (!GetParam().ftp)
        GTEST_SKIP() << "a local library is always at hand";
    com::Object doc = openFromPane();
    ASSERT_FALSE(doc.isNull()) << m_host->errors().toStdString();
    doc.call("Close");
    m_lib.server().stop();
    m_driver.call("AnswerMessageBoxes", {QStringList{"OK"}});
    EXPECT_TRUE(openFromPane().isNull());
    EXPECT_TRUE(noneOpen());
    const QStringList told = messages();
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.last().contains("Ftp connection failed!")) << told.last().toStdString();
    EXPECT_TRUE(told.last().contains("Dup.doc was not opened")) << told.last().toStdString();

    m_lib.server().restart();
    m_lib.put(key(), "the colleague's text");
    doc = openFromPane();
    ASSERT_FALSE(doc.isNull());
    EXPECT_EQ(doc.get("Content").toByteArray(), "the colleague's text");
    EXPECT_EQ(m_host->quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Libraries, ReopenInHost, ::testing::ValuesIn(kLibraries),
                         [](const auto& param) { return std::string(param.param.name); });

namespace {

class FifoInHost : public WordWithPane, public ::testing::WithParamInterface<Library>
{
protected:
    void SetUp() override { start(GetParam()); }
    static bool makeFifo(const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }
};

} // namespace

// A FIFO under a document's name would hold the host for good at its first read: put in place of a listed
// document, or named to the automation object, it opens nothing, the person is told why, and the host goes on.
TEST_P(FifoInHost, OpensNothingAndTheHostGoesOn)
{
    const QString listed = m_lib.path(key());
    ASSERT_TRUE(QFile::remove(listed));
    ASSERT_TRUE(makeFifo(listed));
    m_driver.call("AnswerMessageBoxes", {QStringList{"OK"}});
    EXPECT_TRUE(openFromPane().isNull());
    ASSERT_TRUE(makeFifo(m_lib.path("\\Docs\\fifo.doc")));
    m_driver.call("AnswerMessageBoxes", {QStringList{"OK"}});
    m_host->addinObject().call("DoOpen", {"\\Docs\\fifo.doc", 1, kLock});
    EXPECT_TRUE(noneOpen());
    const QStringList told = messages();
    ASSERT_EQ(told.size(), 2) << m_host->errors().toStdString();
    EXPECT_TRUE(told[0].startsWith("Dup.doc could not be opened.")) << told[0].toStdString();
    EXPECT_TRUE(told[1].startsWith("fifo.doc could not be opened.")) << told[1].toStdString();
    for (const QString& text : told)
        EXPECT_TRUE(text.contains("not a regular file")) << text.toStdString();

    ASSERT_TRUE(QFile::remove(listed));
    m_lib.put(key(), "mine");
    const com::Object doc = openFromPane();
    ASSERT_FALSE(doc.isNull()) << m_host->errors().toStdString();
    EXPECT_EQ(doc.get("Content").toByteArray(), "mine");
    EXPECT_EQ(m_host->quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(LocalLibraries, FifoInHost, ::testing::Values(kLibraries[0], kLibraries[1]),
                         [](const auto& param) { return std::string(param.param.name); });

namespace {

// Two hosts of one application holding one document of the library, as two people have it.
class TwoHosts : public testsupport::IsolatedTest, public ::testing::WithParamInterface<Library>
{
protected:
    void SetUp() override
    {
        testsupport::installProgramFolder(kBin);
        m_lib.make(GetParam(), work(), kBin + QLatin1Char('/'));
        m_lib.put(key(), "v1");
    }
    static QString key() { return "\\Docs\\Report.doc"; }
    // The document opened through the host's automation object; then the active one.
    static com::Object open(HostProcess& host)
    {
        const com::Object object = host.addinObject();
        if (object.isNull())
            return {};
        object.call("DoOpen", {key(), 1, kLock});
        return host.application().callObject("ActiveDocument");
    }
    QString recoveryFolder()
    {
        TConfigBO config({[] { return kBin + QLatin1Char('/'); }, {}});
        return config.GetDataFolder(config.getConfigVO()->productName()) + "recovery/";
    }

    DocumentsLibrary m_lib;
};

} // namespace

// The second saves on the copy it opened before the first saved: the library keeps the first's edit, the
// second's goes to the recovery folder as a conflicting edit, and the second person is told both names.
TEST_P(TwoHosts, ASaveOnAnEarlierCopyKeepsTheColleaguesEditAndItsOwnAside)
{
    HostProcess first("word", "16.0", kBin);
    const com::Object theirs = open(first);
    ASSERT_FALSE(theirs.isNull()) << first.errors().toStdString();
    // The second host answers under a bus scope of its own, as a second session would.
    const testsupport::ScopedEnv apart("DOSSARA_COM_SCOPE", qgetenv("DOSSARA_COM_SCOPE") + "_second");
    HostProcess second("word", "16.0", kBin, HostProcess::Windows::Shown);
    const com::Object mine = open(second);
    ASSERT_FALSE(mine.isNull()) << second.errors().toStdString();
    const com::Object driver = second.driver();
    driver.call("AnswerMessageBoxes", {QStringList{"OK"}});

    theirs.put("Content", QByteArray("their edit"));
    theirs.call("Save");
    ASSERT_EQ(m_lib.content(key()), "their edit") << first.errors().toStdString();
    mine.put("Content", QByteArray("my edit on the earlier copy"));
    mine.call("Save");
    EXPECT_EQ(m_lib.content(key()), "their edit");

    const QStringList kept = QDir(recoveryFolder()).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1) << second.errors().toStdString();
    EXPECT_TRUE(kept.first().startsWith("Report (conflicting edit, library " + QString(GetParam().name) + ", "))
        << kept.first().toStdString();
    EXPECT_EQ(m_lib.contentOf(recoveryFolder() + kept.first()), "my edit on the earlier copy");
    QStringList told;
    for (const QVariant& box : driver.call("MessageBoxesShown").toList())
        told << box.toMap().value("Text").toString();
    ASSERT_EQ(told.size(), 1) << second.errors().toStdString();
    EXPECT_TRUE(told.first().contains("Report.doc")) << told.first().toStdString();
    EXPECT_TRUE(told.first().contains(QDir::toNativeSeparators(recoveryFolder() + kept.first())))
        << told.first().toStdString();

    // Closed and opened again, the second host shows what the library holds, and saves onto it.
    mine.call("Close");
    const com::Object reopened = open(second);
    ASSERT_FALSE(reopened.isNull());
    EXPECT_EQ(reopened.get("Content").toByteArray(), "their edit");
    reopened.put("Content", QByteArray("their edit, and mine"));
    reopened.call("Save");
    EXPECT_EQ(m_lib.content(key()), "their edit, and mine");
    EXPECT_EQ(second.quit(), 0);
    EXPECT_EQ(first.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Libraries, TwoHosts, ::testing::Values(kLibraries[1], kLibraries[2], kLibraries[3]),
                         [](const auto& param) { return std::string(param.param.name); });

namespace {

// A host holding a document of an encrypted library while the launcher's lock change runs beside it, in a
// process of its own as the launcher's does.
class LockChangeBesideHost : public testsupport::IsolatedTest, public ::testing::WithParamInterface<Library>
{
protected:
    void SetUp() override
    {
        testsupport::installProgramFolder(kBin);
        // The change opens documents in Office applications of its own.
        QProcess registration;
        registration.start(kBin + "/OfficeHost", {"--register"});
        registration.waitForFinished(30000);
        m_lib.make(GetParam(), work(), kBin + QLatin1Char('/'));
        m_lib.put(key(), "v1");
    }
    static QString key() { return "\\Docs\\Report.doc"; }
    // The change from one lock password to another: 0 completed, 1 incomplete; what it said in *told.
    int change(const QString& from, const QString& to, QString* told = nullptr)
    {
        QProcess probe;
        probe.start(QStringLiteral(REKEY_PROBE_PATH), {kBin + "/", "1", from, to});
        if (!probe.waitForFinished(120000))
            probe.kill();
        if (told)
            *told = QString::fromLocal8Bit(probe.readAllStandardError());
        return probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    }
    QString storedLock()
    {
        TCryptBO crypt;
        TCryptVO trailer;
        return crypt.checkCrypted(m_lib.path(key()), &trailer) ? trailer.openPassword : QStringLiteral("(plain)");
    }

    DocumentsLibrary m_lib;
};

} // namespace

// Saved after the change went through, the document carries the new lock: it opens with the new password, and
// the next change finds nothing under another.
TEST_P(LockChangeBesideHost, ASaveAfterTheChangeCarriesTheNewLock)
{
    HostProcess host("word", "16.0", kBin);
    const com::Object object = host.addinObject();
    ASSERT_FALSE(object.isNull()) << host.errors().toStdString();
    object.call("DoOpen", {key(), 1, kLock});
    com::Object doc = host.application().callObject("ActiveDocument");
    ASSERT_FALSE(doc.isNull()) << host.errors().toStdString();
    QString told;
    ASSERT_EQ(change(kLock, "New-lock-2", &told), 0) << told.toStdString();

    doc.put("Content", QByteArray("edited after the change"));
    doc.call("Save");
    EXPECT_EQ(storedLock(), "New-lock-2");
    EXPECT_EQ(m_lib.content(key()), "edited after the change");

    doc.call("Close");
    object.call("DoOpen", {key(), 1, "New-lock-2"});
    doc = host.application().callObject("ActiveDocument");
    ASSERT_FALSE(doc.isNull()) << host.errors().toStdString();
    EXPECT_EQ(doc.get("Content").toByteArray(), "edited after the change");
    EXPECT_EQ(change("New-lock-2", kLock, &told), 0) << told.toStdString();
    EXPECT_FALSE(told.contains("another password")) << told.toStdString();
    EXPECT_EQ(storedLock(), kLock);
    EXPECT_EQ(host.quit(), 0);
}

// A change that unlocks the library finds the document open through a working copy and leaves it; a save
// meanwhile keeps it under the lock the walk unlocks, and once the document is closed the change completes.
TEST_P(LockChangeBesideHost, AnUnlockLeavesADocumentOpenThroughAWorkingCopy)
{
    if (GetParam().ftp)
        GTEST_SKIP() << "an FTP walk changes downloaded copies";
    HostProcess host("word", "16.0", kBin);
    const com::Object object = host.addinObject();
    ASSERT_FALSE(object.isNull()) << host.errors().toStdString();
    object.call("DoOpen", {key(), 1, kLock});
    const com::Object doc = host.application().callObject("ActiveDocument");
    ASSERT_FALSE(doc.isNull()) << host.errors().toStdString();
    QString told;
    EXPECT_EQ(change(kLock, "", &told), 1) << told.toStdString();
    EXPECT_TRUE(told.contains("Report.doc") && told.contains("open in Office")) << told.toStdString();
    EXPECT_EQ(storedLock(), kLock);

    doc.put("Content", QByteArray("edited while the change waits"));
    doc.call("Save");
    EXPECT_EQ(storedLock(), kLock);
    EXPECT_EQ(m_lib.content(key()), "edited while the change waits");
    doc.call("Close");
    EXPECT_EQ(change(kLock, "", &told), 0) << told.toStdString();
    EXPECT_EQ(storedLock(), "(plain)");
    EXPECT_EQ(testsupport::readFile(m_lib.path(key())), "edited while the change waits");
    EXPECT_EQ(host.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Libraries, LockChangeBesideHost, ::testing::Values(kLibraries[1], kLibraries[3]),
                         [](const auto& param) { return std::string(param.param.name); });

namespace {

// An encrypted library document with its trailer or length field broken, as the bytes on disk would be.
QByteArray damaged(const QString& how)
{
    const QString key = settings().documentKeyText;
    const QByteArray body = testsupport::rc4(QByteArray(200, 'x'), key + "DOCPASSWORDX");
    TCryptVO vo;
    vo.islibrary = true;
    vo.password = how == "no <p>" ? QString() : QStringLiteral("DOCPASSWORDX");
    vo.openPassword = vo.decryptPassword = kLock;
    const QByteArray trailer = testsupport::rc4(vo.toXml().toLatin1(), key);
    const auto field = [&](const QByteArray& text) { return testsupport::rc4(text, key); };
    if (how == "length 9999999999999999")
        return body + trailer + field("9999999999999999");
    if (how == "negative length")
        return body + trailer + field("-000000000000100");
    if (how == "garbage length")
        return body + trailer + "\x01\x02garbage!\xff\xfe\x00zz\x7f" + "q";
    if (how == "length of the whole file")
        return body + trailer + field(QByteArray::number(body.size() + trailer.size() + 16).rightJustified(16, '0'));
    if (how == "shorter than the field")
        return field("0000000012");
    return body + trailer + field(QByteArray::number(trailer.size()).rightJustified(16, '0'));
}

} // namespace

// Damaged documents of an encrypted library opened from the pane: nothing opens, and a message names each.
class DamagedInHost : public WordWithPane
{
};

TEST_F(DamagedInHost, OpeningOneSaysWhichItIs)
{
    const QStringList kinds = {"length 9999999999999999", "negative length", "garbage length",
                               "length of the whole file", "shorter than the field", "no <p>"};
    testsupport::installProgramFolder(kBin);
    for (int i = 0; i < kinds.size(); ++i)
        testsupport::writeFile(work() + QString("lib/Docs/Bad%1.doc").arg(i), damaged(kinds[i]));
    start(kLibraries[1]);
    for (int i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].toStdString());
        const QString name = QString("Bad%1.doc").arg(i);
        m_driver.call("AnswerMessageBoxes", {QStringList{"OK"}});
        EXPECT_TRUE(openFromPane("\\Docs\\" + name).isNull());
        EXPECT_TRUE(noneOpen());
        const QStringList told = messages();
        ASSERT_EQ(told.size(), i + 1) << m_host->errors().toStdString();
        EXPECT_TRUE(told.last().startsWith(name + " could not be opened.")) << told.last().toStdString();
    }
    // A sound document of the same library still opens.
    EXPECT_FALSE(openFromPane().isNull());
    EXPECT_EQ(m_host->quit(), 0);
}

namespace {

// The documents of an encrypted local library (the first) and an encrypted FTP library (the second), both under
// the one lock password, in a host that is then killed.
class KilledHost : public testsupport::IsolatedTest
{
protected:
    void SetUp() override
    {
        testsupport::installProgramFolder(kBin);
        m_local.make(kLibraries[1], work(), kBin + QLatin1Char('/'));
        const auto local = config().getConfigVO()->libList().first();
        m_remote.make(kLibraries[3], work(), kBin + QLatin1Char('/'));
        TConfigBO both = config();
        auto vo = both.getConfigVO()->clone();
        vo->setLibList({local, vo->libList().first()});
        vo->setLibIndex(1);
        both.saveConfigVO(vo);
    }
    static TConfigBO config() { return TConfigBO({[] { return kBin + QLatin1Char('/'); }, {}}); }
    QString recoveryFolder()
    {
        TConfigBO c = config();
        return c.GetDataFolder(c.getConfigVO()->productName()) + "recovery/";
    }

    // The document of library number `library` opened through the host's automation object; then the active one.
    static com::Object openIn(HostProcess& host, const QString& key, int library)
    {
        const com::Object object = host.addinObject();
        if (object.isNull())
            return {};
        object.call("DoOpen", {key, library, kLock});
        return host.application().callObject("ActiveDocument");
    }
    // How long a save of doc takes here, unkilled; milliseconds.
    static qint64 timedSave(const com::Object& doc)
    {
        QElapsedTimer clock;
        clock.start();
        doc.call("Save");
        return std::max<qint64>(clock.elapsed(), 1);
    }
    // The host killed with kill -9, delayMs after a save of doc started in it.
    static void killDuringSave(HostProcess& host, const com::Object& doc, int delayMs)
    {
        const qint64 pid = host.pid();
        std::thread killer([pid, delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::kill(pid_t(pid), SIGKILL);
        });
        try {
            doc.call("Save");
        } catch (const win::Error&) {
            // The host died under the call.
        }
        killer.join();
        host.kill();
    }

    DocumentsLibrary m_local;
    DocumentsLibrary m_remote;
};

} // namespace

// A save killed at a moment drawn at random, a dozen times over: the next host's start leaves the library's
// document whole (the text before or the edit), keeps in the recovery folder an edit the copy held in full that
// the library does not hold, and keeps nothing the library holds already.
TEST_F(KilledHost, AKillAtAnyMomentOfASaveLosesNoEditAndRaisesNoFalseAlarm)
{
    const QByteArray filler(2 << 20, 'x'); // enough for a save to take a while
    const QString key = "\\S.doc";
    QByteArray previous = "v0" + filler;
    m_local.put(key, previous);
    std::mt19937 random(std::random_device{}());
    const auto keptNow = [this] { return QDir(recoveryFolder()).entryList(QDir::Files); };
    qint64 saveMs = 0;
    for (int round = 0; round <= 12; ++round) {
        SCOPED_TRACE(round);
        const QByteArray edit = "v" + QByteArray::number(round + 1) + filler;
        QString copy;
        {
            HostProcess host("word", "16.0", kBin);
            const com::Object doc = openIn(host, key, 1);
            ASSERT_FALSE(doc.isNull()) << host.errors().toStdString();
            copy = doc.get("FullName").toString();
            doc.put("Content", edit);
            if (round == 0) {
                saveMs = timedSave(doc);
                ASSERT_EQ(m_local.content(key), edit);
                previous = edit;
                EXPECT_EQ(host.quit(), 0);
                continue;
            }
            killDuringSave(host, doc, std::uniform_int_distribution<int>(0, int(saveMs * 3 / 2))(random));
        }
        const std::optional<QByteArray> inCopy =
            office::PasswordEnvelope::open(readFile(copy), QStringLiteral("DOCPASSWORDX"));
        const QStringList before = keptNow();
        {
            HostProcess next("word", "16.0", kBin);
            ASSERT_FALSE(next.addinObject().isNull()) << next.errors().toStdString();
            EXPECT_EQ(next.quit(), 0);
        }
        const QByteArray library = m_local.content(key);
        ASSERT_TRUE(library == previous || library == edit) << library.left(4).toStdString();
        QStringList added = keptNow();
        for (const QString& name : before)
            added.removeAll(name);
        if (library == edit) {
            EXPECT_EQ(added, QStringList()) << "a false alarm";
        } else if (inCopy == edit) {
            ASSERT_EQ(added.size(), 1) << "an edit lost";
            EXPECT_EQ(m_local.contentOf(recoveryFolder() + added.first()), edit);
        } else if (inCopy == previous) {
            EXPECT_EQ(added, QStringList()) << "a false alarm";
        }
        previous = library;
    }
}

// Hosts killed at random moments of an FTP write-back, a dozen times over: the server's document stays whole,
// and the partial uploads they leave beside it are gone after the next connection to the server.
TEST_F(KilledHost, PartialUploadsOfKilledWriteBacksAreSettledAtTheNextConnection)
{
    const QByteArray filler(1 << 20, 'x');
    const QString key = "\\R.doc";
    m_remote.put(key, "v0" + filler);
    const QString folder = QFileInfo(m_remote.path(key)).path();
    const auto partials = [&] { return QDir(folder).entryList({"~$*"}, QDir::Files | QDir::Hidden); };
    std::mt19937 random(std::random_device{}());
    qint64 saveMs = 0;
    int left = 0; // rounds that left a partial upload behind
    for (int round = 0; round <= 12; ++round) {
        SCOPED_TRACE(round);
        HostProcess host("word", "16.0", kBin);
        const com::Object doc = openIn(host, key, 2);
        ASSERT_FALSE(doc.isNull()) << host.errors().toStdString();
        // The earlier rounds' leftovers went with this host's connection.
        EXPECT_EQ(partials(), QStringList());
        const QByteArray edit = "v" + QByteArray::number(round + 1) + filler;
        doc.put("Content", edit);
        if (round == 0) {
            saveMs = timedSave(doc);
            ASSERT_EQ(m_remote.content(key), edit);
            EXPECT_EQ(host.quit(), 0);
            continue;
        }
        // Mostly while the upload runs.
        killDuringSave(host, doc, std::uniform_int_distribution<int>(int(saveMs / 4), int(saveMs))(random));
        // Whole: one of the versions saved so far.
        const QByteArray now = m_remote.content(key);
        const int version =
            now.endsWith(filler) && now.startsWith("v") ? now.chopped(filler.size()).mid(1).toInt() : -1;
        EXPECT_TRUE(version >= 0 && version <= round + 1) << now.left(4).toStdString();
        left += partials().isEmpty() ? 0 : 1;
    }
    HostProcess last("word", "16.0", kBin);
    ASSERT_FALSE(openIn(last, key, 2).isNull()) << last.errors().toStdString();
    EXPECT_EQ(partials(), QStringList()) << left << " rounds left partial uploads";
    EXPECT_EQ(last.quit(), 0);
}

// A host killed with kill -9 leaves its working copies; the next host removes them at its start, except the one
// whose edits never reached the library: that one is kept in the recovery folder, and named to the person once.
TEST_F(KilledHost, NextHostRemovesItsCopiesAndKeepsUnsentEdits)
{
    m_local.put("\\A.doc", "a");
    m_local.put("\\B.doc", "b");
    m_remote.put("\\C.doc", "c");
    QStringList copies;
    {
        HostProcess host("word", "16.0", kBin);
        const com::Object object = host.addinObject();
        ASSERT_FALSE(object.isNull()) << host.errors().toStdString();
        object.call("DoOpen", {"\\A.doc", 1, kLock});
        object.call("DoOpen", {"\\B.doc", 1, kLock});
        object.call("DoOpen", {"\\C.doc", 2, kLock});
        com::Object remote;
        for (const QVariant& item : host.application().getObject("Documents").items()) {
            const com::Object doc = com::toObject(item);
            const QString name = doc.get("FullName").toString();
            if (name.startsWith(win::privateTempFolder()))
                copies << name;
            if (doc.get("Content").toByteArray() == "c")
                remote = doc;
        }
        ASSERT_EQ(copies.size(), 3) << host.errors().toStdString();
        ASSERT_FALSE(remote.isNull());
        // The server is away when C is saved: its edit reaches only the working copy.
        m_remote.server().stop();
        remote.put("Content", QByteArray("my edit"));
        try {
            remote.call("Save");
        } catch (const win::Error&) {
            // The add-in stops the save that could not reach the library.
        }
        m_remote.server().restart();
        // Another application started meanwhile leaves the copies of a host that lives alone.
        {
            HostProcess other("excel", "16.0", kBin);
            ASSERT_FALSE(other.application().isNull());
            EXPECT_EQ(other.quit(), 0);
        }
        for (const QString& copy : copies)
            ASSERT_TRUE(QFileInfo::exists(copy)) << copy.toStdString();
        host.kill();
    }

    HostProcess next("word", "16.0", kBin);
    ASSERT_FALSE(next.application().isNull());
    for (const QString& copy : copies)
        EXPECT_FALSE(QFileInfo::exists(copy)) << copy.toStdString();
    // The killed host's folder went with its copies; a start that opens nothing makes no folder of its own.
    EXPECT_EQ(QDir(win::privateTempFolder()).entryList({"copies-*"}, QDir::Dirs), QStringList());
    const QStringList kept = QDir(recoveryFolder()).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1) << next.errors().toStdString();
    EXPECT_TRUE(kept.first().startsWith("C (edits not in library RemoteSecret, ")) << kept.first().toStdString();
    EXPECT_EQ(QFileInfo(recoveryFolder()).permissions() & 0x0077, 0);
    // Kept in the library's own encrypted form, with the document's password.
    TCryptBO crypt;
    TCryptVO trailer;
    ASSERT_TRUE(crypt.checkCrypted(recoveryFolder() + kept.first(), &trailer));
    crypt.DecryptFile(recoveryFolder() + kept.first(), work() + "kept.bin", &trailer);
    const QByteArray plain = readFile(work() + "kept.bin");
    EXPECT_EQ(office::PasswordEnvelope::isSealed(plain) ? office::PasswordEnvelope::open(plain, trailer.password)
                                                        : std::optional(plain),
              "my edit");
    EXPECT_EQ(m_remote.content("\\C.doc"), "c");
    EXPECT_EQ(next.quit(), 0);
    EXPECT_EQ(next.errors().count("kept in the recovery folder"), 1) << next.errors().toStdString();
    EXPECT_TRUE(next.errors().contains("C.doc")) << next.errors().toStdString();

    HostProcess third("word", "16.0", kBin);
    ASSERT_FALSE(third.application().isNull());
    EXPECT_EQ(third.quit(), 0);
    EXPECT_FALSE(third.errors().contains("kept in the recovery folder")) << third.errors().toStdString();
    EXPECT_EQ(QDir(recoveryFolder()).entryList(QDir::Files).size(), 1);
}
