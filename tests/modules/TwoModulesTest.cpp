// Two modules loaded into one process, as in-process servers are, meet one copy of each platform library:
// the same control types, the same registry handles, the same code page and the same message-box answers.
#include "TestEnv.h"
#include "com/Creation.h"
#include "controls/MessageBox.h"
#include "controls/TreeView.h"
#include "win/CodePage.h"
#include "win/Registry.h"

#include <gtest/gtest.h>
#include <memory>

using com::Object;
using controls::MsgResult;

// Two in-process servers are built from the same module source and registered under different
// ProgIDs; SetUp creates one object of each, a and b.
class TwoModulesTest : public testsupport::IsolatedTest
{
protected:
    void SetUp() override
    {
        com::registerInprocServer(QStringLiteral("DossaraTest.ModuleA"), QStringLiteral(MODULE_A_PATH));
        com::registerInprocServer(QStringLiteral("DossaraTest.ModuleB"), QStringLiteral(MODULE_B_PATH));
        a = com::createObject(QStringLiteral("DossaraTest.ModuleA"));
        b = com::createObject(QStringLiteral("DossaraTest.ModuleB"));
    }

    Object a;
    Object b;
};

TEST_F(TwoModulesTest, TreeMadeInOneModuleIsTheTypeTheOtherKnows)
{
    // MakeTree leaves ownership with the caller, so the unique_ptr deletes the tree at the end of
    // the test.
    std::unique_ptr<QObject> tree(a.call(QStringLiteral("MakeTree")).value<Object>().local());
    ASSERT_NE(tree, nullptr);
    // AddNode's qobject_cast in module b succeeds only if both modules share one TreeView type.
    EXPECT_TRUE(b.call(QStringLiteral("AddNode"), {QVariant::fromValue(tree.get()), "k1", "Root"}).toBool());
    auto* view = qobject_cast<controls::TreeView*>(tree.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Nodes().Item(QStringLiteral("k1")).Text(), "Root");
}

TEST_F(TwoModulesTest, RegistryHandlesAndCodePageAreOnePerProcess)
{
    const qulonglong key = a.call(QStringLiteral("CreateKey"), {"Software\\DossaraTest\\Shared"}).toULongLong();
    ASSERT_NE(key, 0u);
    EXPECT_EQ(b.call(QStringLiteral("SetValue"), {key, "Name", "from b"}).toInt(), win::ERROR_SUCCESS);
    QVariant data;
    EXPECT_EQ(win::RegQueryValueEx(key, QStringLiteral("Name"), nullptr, &data, nullptr), win::ERROR_SUCCESS);
    EXPECT_EQ(data.toString(), "from b");
    EXPECT_EQ(win::RegCloseKey(key), win::ERROR_SUCCESS);
    // Once this process has closed the handle, module b's close fails, because both modules share
    // one handle table.
    EXPECT_EQ(b.call(QStringLiteral("CloseKey"), {key}).toInt(), win::ERROR_INVALID_HANDLE);

    const QByteArray old = win::ansiCodePage();
    // A code page set here is seen by both modules; the old one is restored at the end.
    win::setAnsiCodePage("windows-1251");
    EXPECT_EQ(a.call(QStringLiteral("CodePage")).toString(), "windows-1251");
    EXPECT_EQ(b.call(QStringLiteral("CodePage")).toString(), "windows-1251");
    win::setAnsiCodePage(old);
}

TEST_F(TwoModulesTest, AnswersQueuedHereReachBoxesOfEitherModule)
{
    controls::MessageBoxAnswers answers;
    // Yes and No are queued here, then used in order by boxes shown in module a and then in module
    // b.
    answers.answer(MsgResult::Yes).answer(MsgResult::No);
    EXPECT_EQ(a.call(QStringLiteral("AskYesNo"), {"Delete it?"}).toInt(), static_cast<int>(MsgResult::Yes));
    EXPECT_EQ(b.call(QStringLiteral("AskYesNo"), {"Really?"}).toInt(), static_cast<int>(MsgResult::No));
    EXPECT_EQ(answers.texts(), QList<QString>({"Delete it?", "Really?"}));
}
