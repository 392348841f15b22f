// Library documents through the registered Dossara.dll inside real OfficeHost processes, driven by name the way the
// launcher and the other applications' add-ins drive it.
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
const QString kLock = QStringLiteral("684");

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
        TConfigBO config({[] { return kBin + QLatin1Char('/'); }, {}});
        auto vo = config.getConfigVO()->clone();
        auto lib = std::make_shared<TConfigLibVO>();
        lib->setName("Secret");
        lib->setIsEncrypted(true);
        lib->setOpenPassword(kLock);
        lib->setRootFolder(work() + "lib");
        vo->libList().clear();
        vo->libList().append(lib);
        vo->setLibIndex(1);
        vo->setIsWordLib(true);
        vo->setIsExcelLib(true);
        vo->setIsPowerPointLib(true);
        vo->setIsRemindPassword(false);
        config.saveConfigVO(vo);

        QDir().mkpath(work() + "lib/Docs");
        TCryptVO trailer;
        trailer.islibrary = true;
        trailer.password = "DOCPASSWORDX";
        trailer.openPassword = trailer.decryptPassword = kLock;
        writeFile(work() + "plain.bin", "v1");
        m_crypt.EncryptFile(work() + "plain.bin", libraryFile(), trailer);
    }
    QString key() const { return "\\Docs\\Report" + QString::fromLatin1(GetParam().extension); }
    QString libraryFile() const { return work() + "lib/Docs/Report" + QString::fromLatin1(GetParam().extension); }
    QByteArray libraryContent()
    {
        TCryptVO trailer;
        if (!m_crypt.checkCrypted(libraryFile(), &trailer))
            return "(not encrypted)";
        m_crypt.DecryptFile(libraryFile(), work() + "out.bin", &trailer);
        return readFile(work() + "out.bin");
    }

    TCryptBO m_crypt;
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
