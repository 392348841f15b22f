// A lock-password change stopped part way, met by a real Word host of the registered Dossara.dll: the launcher's
// walk runs in a process of its own (rekey_probe), held back by a document the host has open or killed with
// SIGKILL, and the host opens the library's documents from its pane.
#include "DocumentsLibrary.h"
#include "HostProcess.h"
#include "Install.h"
#include "PLockChange.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "TestEnv.h"
#include "win/TempFolder.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString kBin = QStringLiteral(DOSSARA_BIN_DIR);
const QString kLock = DocumentsLibrary::kLock;
const QString kNew = QStringLiteral("Next-913-pw");

class PendingLockInHost : public testsupport::IsolatedTest
{
protected:
    void make(const Library& library)
    {
        testsupport::installProgramFolder(kBin);
        m_lib.make(library, work(), kBin + QLatin1Char('/'));
    }
    // A Word host with its pane shown; password answers the lock prompt of an encrypted library.
    void startHost(const QString& password = kLock)
    {
        m_host = std::make_unique<HostProcess>("word", "16.0", kBin, HostProcess::Windows::Shown);
        m_app = m_host->application();
        m_driver = m_host->driver();
        ASSERT_FALSE(m_driver.isNull());
        ASSERT_TRUE(
            m_driver.call("AnswerForm", {"frmPassword", QStringList{"text:edtPassword=" + password, "click:btnOK"}})
                .toBool());
        ASSERT_TRUE(m_driver.call("PressRibbonButton", {"TarnMiniLibrary"}).toBool());
        m_blank = documentCount();
    }
    // The document's node opened from the pane; the document then active, Nothing when none opened.
    com::Object openFromPane(const QString& node)
    {
        const int before = documentCount();
        if (!m_driver.call("ClickTaskPaneNode", {1, node}).toBool() ||
            !m_driver.call("PressTaskPaneButton", {1, "btnOpen"}).toBool())
            return {};
        return documentCount() > before ? m_app.callObject("ActiveDocument") : com::Object();
    }
    int documentCount() { return m_app.getObject("Documents").get("Count").toInt(); }
    QStringList messages()
    {
        QStringList texts;
        for (const QVariant& box : m_driver.call("MessageBoxesShown").toList())
            texts << box.toMap().value("Text").toString();
        return texts;
    }
    // The launcher's lock change over library 1 in a process of its own: one document per group, a pause per
    // document so that it can be killed half-way.
    void startWalk(QProcess& walk, const QString& oldPassword, const QString& newPassword, int pauseMs)
    {
        walk.start(QStringLiteral(REKEY_PROBE_PATH),
                   {kBin + QLatin1Char('/'), "1", oldPassword, newPassword, "1", QString::number(pauseMs)});
        ASSERT_TRUE(walk.waitForStarted());
    }
    QString lockOf(const QString& key)
    {
        TCryptVO vo;
        return TCryptBO().checkCrypted(m_lib.path(key), &vo) ? vo.openPassword : QString();
    }
    std::optional<PendingLockChange> pending()
    {
        TConfigBO config({[] { return kBin + QLatin1Char('/'); }, {}});
        return PLockChange::read(config);
    }

    DocumentsLibrary m_lib;
    std::unique_ptr<HostProcess> m_host;
    com::Object m_app;
    com::Object m_driver;
    int m_blank = 0;
};

// A plain document sealed by Office under its document password, in the library's encrypted form.
void putEncrypted(const QString& file, const QByteArray& content, const QString& lock, const QString& work)
{
    TCryptVO trailer;
    trailer.islibrary = true;
    trailer.password = "DOCPASSWORDX";
    trailer.openPassword = trailer.decryptPassword = lock;
    testsupport::writeFile(work + "plain.bin", office::PasswordEnvelope::seal(content, trailer.password));
    TCryptBO().EncryptFile(work + "plain.bin", file, trailer);
}

} // namespace

// Locking a plain library while the host holds one of its documents: the walk encrypts the others, names the
// held one and stays pending. The host then opens an encrypted document through a working copy under the new
// password, never as the plain document its ciphertext is not, and refuses by name one locked with a password
// it does not have.
TEST_F(PendingLockInHost, LockingHeldBackByAnOpenDocumentOpensTheLockedOnesThroughWorkingCopies)
{
    make(kLibraries[0]);
    m_lib.put("\\Docs\\A.doc", "alpha");
    m_lib.put("\\Docs\\B.doc", "beta");
    m_lib.put("\\Docs\\C.doc", "gamma");
    putEncrypted(m_lib.path("\\Docs\\Foreign.doc"), "theirs", "Xother-1", work());
    startHost();
    const com::Object held = openFromPane("\\Docs\\B.doc");
    ASSERT_FALSE(held.isNull()) << m_host->errors().toStdString();
    ASSERT_EQ(held.get("FullName").toString(), m_lib.path("\\Docs\\B.doc")); // a plain document, in place

    QProcess walk;
    startWalk(walk, "", kNew, 0);
    ASSERT_TRUE(walk.waitForFinished(120000));
    const QString said = QString::fromUtf8(walk.readAllStandardError());
    EXPECT_EQ(walk.exitCode(), 1) << said.toStdString(); // incomplete
    EXPECT_TRUE(said.contains("B.doc: It is open in Office.")) << said.toStdString();
    ASSERT_EQ(lockOf("\\Docs\\A.doc"), kNew);
    ASSERT_EQ(lockOf("\\Docs\\C.doc"), kNew);
    ASSERT_EQ(lockOf("\\Docs\\B.doc"), QString());
    ASSERT_TRUE(pending().has_value());

    for (const auto& [key, content] : {std::pair{"\\Docs\\A.doc", "alpha"}, std::pair{"\\Docs\\C.doc", "gamma"}}) {
        SCOPED_TRACE(key);
        const com::Object doc = openFromPane(key);
        ASSERT_FALSE(doc.isNull()) << m_host->errors().toStdString();
        EXPECT_TRUE(doc.get("FullName").toString().startsWith(win::privateTempFolder()));
        EXPECT_EQ(doc.get("Content").toByteArray(), content);
    }
    const int open = documentCount();
    m_driver.call("AnswerMessageBoxes", {QStringList{"OK"}});
    EXPECT_TRUE(openFromPane("\\Docs\\Foreign.doc").isNull());
    EXPECT_EQ(documentCount(), open);
    const QStringList told = messages();
    ASSERT_FALSE(told.isEmpty()) << m_host->errors().toStdString();
    EXPECT_TRUE(told.last().startsWith("Foreign.doc was not opened")) << told.last().toStdString();
    EXPECT_EQ(m_host->quit(), 0);
}

// A re-key killed with SIGKILL half-way leaves documents under both passwords; the host unlocks the library with
// the new one and opens documents under either.
TEST_F(PendingLockInHost, KilledReKeyOpensDocumentsUnderEitherPassword)
{
    make(kLibraries[1]);
    constexpr int kDocuments = 8; // all in sight in the pane
    const auto key = [](int i) { return QStringLiteral("\\D%1.doc").arg(i); };
    for (int i = 0; i < kDocuments; ++i)
        m_lib.put(key(i), "text " + QByteArray::number(i));

    QProcess walk;
    startWalk(walk, kLock, kNew, 150);
    int changed = 0;
    for (int round = 0; round < 2000 && changed < 2 && walk.state() == QProcess::Running; ++round) {
        QThread::msleep(5);
        changed = 0;
        for (int i = 0; i < kDocuments; ++i)
            changed += lockOf(key(i)) == kNew;
    }
    ASSERT_EQ(walk.state(), QProcess::Running) << "the walk ended before it could be killed";
    walk.kill();
    walk.waitForFinished();
    int oldOne = -1, newOne = -1;
    for (int i = 0; i < kDocuments; ++i)
        (lockOf(key(i)) == kNew ? newOne : oldOne) = i;
    ASSERT_GE(oldOne, 0);
    ASSERT_GE(newOne, 0);
    ASSERT_TRUE(pending().has_value());

    startHost(kNew);
    for (const int i : {newOne, oldOne}) {
        SCOPED_TRACE(i);
        const com::Object doc = openFromPane(key(i));
        ASSERT_FALSE(doc.isNull()) << m_host->errors().toStdString();
        EXPECT_EQ(doc.get("Content").toByteArray(), "text " + QByteArray::number(i));
    }
    EXPECT_EQ(m_host->quit(), 0);
}
