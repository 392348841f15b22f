// Library documents through the registered Dossara.dll inside real OfficeHost processes, driven by name the way the
// launcher and the other applications' add-ins drive it.
#include "HostProcess.h"
#include "Install.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "TestEnv.h"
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

INSTANTIATE_TEST_SUITE_P(Hosts, DocumentsInHost,
                         ::testing::Values(HostKind{"word", ".doc", "Documents", "ActiveDocument"},
                                           HostKind{"excel", ".xls", "Workbooks", "ActiveWorkbook"},
                                           HostKind{"powerpoint", ".ppt", "Presentations", "ActivePresentation"}),
                         [](const auto& param) { return std::string(param.param.app); });
