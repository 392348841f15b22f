/*
 * End-to-end tests of a lock password change on an FTP library, run against a local test FTP
 * server whose folder "lib" holds the documents. Each test fills the server's disk with documents
 * in the library format through the fixture, runs the change in this process or in the separate
 * probe program, and then reads the files back from the server's disk to check trailers, bodies,
 * leftovers and the messages shown. Runs that are interrupted leave the change pending, and a
 * later CompletePendingLockChange on a fresh configuration must finish it.
 */
#include "FtpServer.h"
#include "LockChangeFixture.h"
#include "LockChangeJournal.h"
#include "LockChangeRun.h"
#include "TLibraryFtpBO.h"

#include "controls/MessageBox.h"

#include <QProcess>
#include <QThread>
#include <sys/stat.h>

#include <gtest/gtest.h>

TEST_F(LockChangeFixture, FtpLibraryIsReKeyedOnTheServer)
{
    testsupport::FtpServer server;
    useFtp(server);
    controls::MessageBoxAnswers answers;
    // Fifty documents spread over four subfolders, alternating .doc and .xls; for i = 5 the name
    // is "Sub 1/doc5.doc" with body "body 5".
    for (int i = 0; i < 50; ++i)
        encrypted(QStringLiteral("Sub %1/doc%2.%3").arg(i % 4).arg(i).arg(i % 2 ? "doc" : "xls"),
                  QByteArray("body ") + QByteArray::number(i), kOld);
    // Locked with a different password, so the change must leave it as it is and name it in one
    // message.
    encrypted("foreign.ppt", "other", "Xother");

    ASSERT_EQ(RunLockPasswordChange(*config, 1, kOld, kNew), LockChangeResult::Completed)
        << answers.texts().join('|').toStdString();

    for (int i = 0; i < 50; ++i) {
        const QString name = QStringLiteral("Sub %1/doc%2.%3").arg(i % 4).arg(i).arg(i % 2 ? "doc" : "xls");
        ASSERT_EQ(trailer(name).openPassword, kNew) << name.toStdString();
        ASSERT_EQ(body(name), QByteArray("body ") + QByteArray::number(i));
    }
    EXPECT_EQ(trailer("foreign.ppt").openPassword, "Xother");
    // Fifty re-keyed documents plus foreign.ppt; any extra entry would be a copy left by the walk.
    EXPECT_EQ(files().size(), 51) << files().join('|').toStdString(); // no copies left on the server
    ASSERT_EQ(answers.texts().size(), 1);
    // The named path combines the server root "/lib" with a backslash-separated relative name.
    EXPECT_TRUE(answers.texts()[0].contains("/lib\\foreign.ppt")) << answers.texts()[0].toStdString();
    EXPECT_EQ(library()->openPassword(), kNew);
    TLibraryFtpBO storage(*config, {});
    // The FTP storage's local temp folder must be empty once the walk is done.
    EXPECT_TRUE(QDir(storage.TempFolder()).isEmpty());
}

TEST_F(LockChangeFixture, FtpLibraryOutOfReachLeavesTheChangePending)
{
    auto server = std::make_unique<testsupport::FtpServer>();
    useFtp(*server);
    encrypted("doc.doc", "body", kOld);
    // The server is stopped after the documents are written, so the run cannot reach any of them.
    server->stop();
    controls::MessageBoxAnswers answers;
    EXPECT_EQ(RunLockPasswordChange(*config, 1, kOld, kNew), LockChangeResult::Incomplete);
    EXPECT_EQ(trailer("doc.doc").openPassword, kOld);
    EXPECT_EQ(library()->openPassword(), kOld);
    // Although nothing was re-keyed, the pending change already accepts the new password.
    EXPECT_TRUE(IsLockPasswordAccepted(*config, 1, kNew));
}

// The walk killed with kill -9, then its server killed under the next run, then a run to the end: every
// document opens under the new password, and nothing of the walks is left on the server or in the data folder.
TEST_F(LockChangeFixture, InterruptedFtpWalksLeaveNothingBehind)
{
    testsupport::FtpServer server;
    useFtp(server);
    constexpr int kDocuments = 30;
    auto name = [](int i) { return QStringLiteral("F%1/d%2.%3").arg(i % 3).arg(i).arg(i % 2 ? "doc" : "xls"); };
    for (int i = 0; i < kDocuments; ++i)
        encrypted(name(i), testsupport::patternBytes(200000 + i, i), kOld);
    // Counts how many of the documents already carry the new password in their trailer on the
    // server's disk.
    auto changed = [&] {
        int n = 0;
        for (int i = 0; i < kDocuments; ++i)
            n += trailer(name(i)).openPassword == kNew;
        return n;
    };
    // Runs the probe until `more` further documents carry the new password, then ends it the given way.
    auto interrupt = [&](int more, const std::function<void(QProcess&)>& end) {
        const int before = changed();
        QProcess probe;
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral(REKEY_PROBE_PATH), {programFolder(), "1", kOld, kNew, "1", "20"});
        ASSERT_TRUE(probe.waitForStarted());
        // Polls every 3 ms, for at most 3000 rounds, until enough further documents have changed
        // or the probe has ended.
        for (int round = 0; round < 3000 && changed() < before + more && probe.state() == QProcess::Running; ++round)
            QThread::msleep(3);
        // An interruption is only meaningful while the walk is still running, so a probe that
        // finished early fails the test.
        ASSERT_EQ(probe.state(), QProcess::Running) << "the walk ended before it could be interrupted";
        end(probe);
        probe.waitForFinished(20000);
    };
    // The first run is killed outright; the second loses its server while it is re-keying.
    interrupt(4, [](QProcess& probe) { probe.kill(); });
    interrupt(4, [&server](QProcess&) { server.stop(); });
    server.restart();

    // A new configuration read from the program folder sees only what the interrupted runs
    // persisted, as a separate process would.
    TConfigBO fresh(TConfigHostFolders{[this] { return programFolder(); }, {}});
    controls::MessageBoxAnswers answers;
    ASSERT_EQ(CompletePendingLockChange(fresh), LockChangeResult::Completed) << answers.texts().join('|').toStdString();
    for (int i = 0; i < kDocuments; ++i) {
        ASSERT_EQ(trailer(name(i)).openPassword, kNew) << name(i).toStdString();
        ASSERT_EQ(body(name(i)), testsupport::patternBytes(200000 + i, i)) << name(i).toStdString();
    }
    EXPECT_EQ(files().size(), kDocuments) << files().join('|').toStdString(); // no ~$ file on the server
    const QString data = fresh.GetDataFolder("Dossara Test");
    EXPECT_TRUE(QDir(data + "temp").isEmpty());
    // Neither the data folder's temp folder nor the leftovers list may survive the completed run.
    EXPECT_FALSE(QFileInfo::exists(data + "ftpleftovers.dat"));
    EXPECT_FALSE(LockChangeJournal(fresh).read().has_value());
}

// A walk killed with kill -9 half-way, then run again: the documents the first run re-keyed and those no run
// changes (plain, under another lock) are never stored again, so each keeps the file the server had for it.
TEST_F(LockChangeFixture, FtpRerunStoresOnlyTheDocumentsItChanges)
{
    testsupport::FtpServer server;
    useFtp(server);
    constexpr int kDocuments = 24;
    auto name = [](int i) { return QStringLiteral("F%1/d%2.doc").arg(i % 3).arg(i); };
    for (int i = 0; i < kDocuments; ++i)
        encrypted(name(i), testsupport::patternBytes(30000 + i, i), kOld);
    plain("plain.doc", "a plain document");
    encrypted("foreign.xls", "theirs", "Xother");
    // Yields 0 when stat fails, so a missing file never matches a recorded inode.
    const auto inode = [this](const QString& relative) {
        struct stat st{};
        return ::stat(QFile::encodeName(root() + relative).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t plainFile = inode("plain.doc"), foreignFile = inode("foreign.xls");

    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(REKEY_PROBE_PATH), {programFolder(), "1", kOld, kNew, "1", "30"});
    ASSERT_TRUE(probe.waitForStarted());
    int changed = 0;
    // Counts are taken afresh every round, and the loop stops once five documents are re-keyed,
    // the probe ends, or 3000 rounds pass.
    for (int round = 0; round < 3000 && changed < 5 && probe.state() == QProcess::Running; ++round) {
        QThread::msleep(3);
        changed = 0;
        for (int i = 0; i < kDocuments; ++i)
            changed += trailer(name(i)).openPassword == kNew;
    }
    ASSERT_EQ(probe.state(), QProcess::Running) << "the walk ended before it could be killed";
    probe.kill();
    probe.waitForFinished();
    QMap<QString, ino_t> done;
    for (int i = 0; i < kDocuments; ++i)
        if (trailer(name(i)).openPassword == kNew)
            done[name(i)] = inode(name(i));
    // At least one document must still be under the old password, or the rerun would have nothing
    // left to do.
    ASSERT_LT(done.size(), kDocuments);

    TConfigBO fresh(TConfigHostFolders{[this] { return programFolder(); }, {}});
    controls::MessageBoxAnswers answers;
    ASSERT_EQ(CompletePendingLockChange(fresh), LockChangeResult::Completed) << answers.texts().join('|').toStdString();
    for (int i = 0; i < kDocuments; ++i) {
        SCOPED_TRACE(name(i).toStdString());
        ASSERT_EQ(trailer(name(i)).openPassword, kNew);
        ASSERT_EQ(body(name(i)), testsupport::patternBytes(30000 + i, i));
        if (done.contains(name(i))) {
            // A document re-keyed by the killed run must keep the same server file: a new inode
            // would mean the rerun stored it again.
            EXPECT_EQ(inode(name(i)), done[name(i)]) << "stored again";
        }
    }
    EXPECT_EQ(inode("plain.doc"), plainFile);
    EXPECT_EQ(inode("foreign.xls"), foreignFile);
    // The 24 documents, plain.doc and foreign.xls, with no extra copies.
    EXPECT_EQ(files().size(), kDocuments + 2) << files().join('|').toStdString();
}

// A document the server will not send is named, the others are re-keyed, and the change stays pending.
TEST_F(LockChangeFixture, FtpDocumentThatCannotBeFetchedIsNamedAndKeepsTheChangePending)
{
    testsupport::FtpServer::Options options;
    options.perms["lib/Closed"] = "el"; // listed, never sent
    testsupport::FtpServer server(options);
    useFtp(server);
    encrypted("Open/a.doc", "alpha", kOld);
    encrypted("Closed/b.doc", "beta", kOld);
    controls::MessageBoxAnswers answers;
    // The run ends Incomplete because one document could not be read, yet the others are still
    // re-keyed.
    EXPECT_EQ(RunLockPasswordChange(*config, 1, kOld, kNew), LockChangeResult::Incomplete);
    EXPECT_EQ(trailer("Open/a.doc").openPassword, kNew);
    EXPECT_EQ(trailer("Closed/b.doc").openPassword, kOld);
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].contains("Closed\\b.doc: it could not be fetched.")) << answers.texts()[0].toStdString();
    EXPECT_FALSE(answers.texts()[0].contains("a.doc")) << answers.texts()[0].toStdString();
    EXPECT_TRUE(IsLockPasswordAccepted(*config, 1, kNew));
}
