#include "FtpServer.h"
#include "LockChangeFixture.h"
#include "LockChangeRun.h"
#include "TLibraryFtpBO.h"

#include "controls/MessageBox.h"

#include <gtest/gtest.h>

TEST_F(LockChangeFixture, FtpLibraryIsReKeyedOnTheServer)
{
    testsupport::FtpServer server;
    useFtp(server);
    controls::MessageBoxAnswers answers;
    for (int i = 0; i < 50; ++i)
        encrypted(QStringLiteral("Sub %1/doc%2.%3").arg(i % 4).arg(i).arg(i % 2 ? "doc" : "xls"),
                  QByteArray("body ") + QByteArray::number(i), kOld);
    encrypted("foreign.ppt", "other", "Xother");

    ASSERT_EQ(RunLockPasswordChange(*config, 1, kOld, kNew), LockChangeResult::Completed)
        << answers.texts().join('|').toStdString();

    for (int i = 0; i < 50; ++i) {
        const QString name = QStringLiteral("Sub %1/doc%2.%3").arg(i % 4).arg(i).arg(i % 2 ? "doc" : "xls");
        ASSERT_EQ(trailer(name).openPassword, kNew) << name.toStdString();
        ASSERT_EQ(body(name), QByteArray("body ") + QByteArray::number(i));
    }
    EXPECT_EQ(trailer("foreign.ppt").openPassword, "Xother");
    EXPECT_EQ(files().size(), 51) << files().join('|').toStdString(); // no copies left on the server
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].contains("/lib\\foreign.ppt")) << answers.texts()[0].toStdString();
    EXPECT_EQ(library()->openPassword(), kNew);
    TLibraryFtpBO storage(*config, {});
    EXPECT_TRUE(QDir(storage.TempFolder()).isEmpty());
}

TEST_F(LockChangeFixture, FtpLibraryOutOfReachLeavesTheChangePending)
{
    auto server = std::make_unique<testsupport::FtpServer>();
    useFtp(*server);
    encrypted("doc.doc", "body", kOld);
    server->stop();
    controls::MessageBoxAnswers answers;
    EXPECT_EQ(RunLockPasswordChange(*config, 1, kOld, kNew), LockChangeResult::Incomplete);
    EXPECT_EQ(trailer("doc.doc").openPassword, kOld);
    EXPECT_EQ(library()->openPassword(), kOld);
    EXPECT_TRUE(IsLockPasswordAccepted(*config, 1, kNew));
}
