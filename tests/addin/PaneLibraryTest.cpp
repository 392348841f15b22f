// A pane's commands stay with the library the pane was filled from while another program (the launcher) changes
// the shared configuration: its current library, the library's own record, the list.
#include "CGlobal.h"
#include "CLibraryPane.h"
#include "FormDriver.h"
#include "Install.h"
#include "TConfigBO.h"
#include "TLockBO.h"
#include "TestEnv.h"
#include "controls/Edit.h"
#include "controls/MessageBox.h"
#include "controls/PushButton.h"
#include "controls/TreeView.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QString kBin = QStringLiteral(DOSSARA_BIN_DIR);

class PaneLibraryTest : public testsupport::IsolatedTest
{
protected:
    PaneLibraryTest()
    {
        m_program = testsupport::linkedProgramFolder(kBin, work() + "program");
        for (const char* name : {"public", "team", "moved"}) {
            QDir().mkpath(work() + name);
            testsupport::writeFile(work() + name + "/Budget.xls", QByteArray(name) + "'s budget");
        }
        TConfigBO config(folders());
        auto vo = config.getConfigVO()->clone();
        vo->setIsExcelLib(true);
        vo->setLibList({library("PublicLib", "public")});
        vo->setLibIndex(1);
        config.saveConfigVO(vo);

        global = std::make_shared<CGlobal>(m_program);
        global->InitBusinessObjects();
        pane = std::make_unique<CLibraryPane>(global);
        pane->tree = &tree;
        pane->Fill(*global);
    }

    TConfigHostFolders folders() const
    {
        return {[program = m_program] { return program; }, {}};
    }
    std::shared_ptr<TConfigLibVO> library(const QString& name, const QString& folder) const
    {
        auto lib = std::make_shared<TConfigLibVO>();
        lib->setName(name);
        lib->setRootFolder(work() + folder);
        return lib;
    }
    // The launcher, another program on the same files: changes the configuration and saves it.
    void launcherSaves(const std::function<void(TConfigVO&)>& change)
    {
        TConfigBO launcher(folders());
        auto vo = launcher.getConfigVO()->clone();
        change(*vo);
        launcher.saveConfigVO(vo);
    }
    QByteArray budgetOf(const QString& folder) const
    {
        const QString path = work() + folder + "/Budget.xls";
        return QFileInfo::exists(path) ? testsupport::readFile(path) : QByteArray("(gone)");
    }
    void select(const QString& key)
    {
        ASSERT_TRUE(tree.Nodes().Exists(key)) << key.toStdString();
        tree.Nodes().Item(key).setSelected(true);
        pane->SetCurNode(key);
    }

    QString m_program;
    std::shared_ptr<CGlobal> global;
    std::unique_ptr<CLibraryPane> pane;
    controls::TreeView tree;
};

// The launcher's Add makes its new library current and saves; the pane still shows PublicLib.
TEST_F(PaneLibraryTest, CommandsStayWithThePanesLibraryWhenAnotherBecomesCurrentElsewhere)
{
    launcherSaves([this](TConfigVO& vo) {
        vo.libList().append(library("TeamLib", "team"));
        vo.setLibIndex(2);
    });
    // The list followed the launcher, the connection's current library did not.
    ASSERT_EQ(global->gConfigBO->getConfigVO()->libList().size(), 2);
    ASSERT_EQ(global->gConfigBO->curLib()->name(), "PublicLib");

    select("\\Budget.xls");
    controls::MessageBoxAnswers boxes;
    boxes.answer(controls::MsgResult::Yes);
    pane->DoDelete();
    EXPECT_EQ(budgetOf("public"), "(gone)");
    EXPECT_EQ(budgetOf("team"), "team's budget");
    EXPECT_FALSE(tree.Nodes().Exists("\\Budget.xls"));
    EXPECT_EQ(boxes.texts().size(), 1); // the question only

    testsupport::writeFile(work() + "public/Plan.xls", "plan");
    tree.SelectedItem().setSelected(false);
    pane->DoFolderRefresh();
    EXPECT_EQ(tree.Nodes()("\\").Text(), "PublicLib");
    EXPECT_TRUE(tree.Nodes().Exists("\\Plan.xls"));

    // A fill shows the connection's library; only a road that passes the lock (DoLibrary, the launcher's
    // hand-over) makes another one current, and a fill then shows it.
    pane->Fill(*global);
    EXPECT_EQ(tree.Nodes()("\\").Text(), "PublicLib");
    ASSERT_FALSE(global->gLockBO->IsLockPassword(2, ""));
    pane->Fill(*global);
    EXPECT_EQ(tree.Nodes()("\\").Text(), "TeamLib");
    EXPECT_EQ(pane->library()->name(), "TeamLib");
}

// Moved or removed elsewhere: the next command says so and does nothing else. A moved library is shown as it is
// now; a removed one leaves the pane empty until a library is chosen by a road that passes its lock.
TEST_F(PaneLibraryTest, LibraryChangedOrRemovedElsewhereIsRefilledInsteadOfActedOn)
{
    struct Case
    {
        const char* what;
        std::function<void(TConfigVO&)> change;
        const char* said;
        QString rootAfter;
    };
    const QList<Case> cases = {
        {"moved", [this](TConfigVO& vo) { vo.libList()[0]->setRootFolder(work() + "moved"); },
         "changed or removed by another program", "PublicLib"},
        {"removed",
         [this](TConfigVO& vo) {
             vo.setLibList({library("TeamLib", "team")});
             vo.setLibIndex(1);
         },
         "removed by another program", "TeamLib"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        launcherSaves([this](TConfigVO& vo) {
            vo.setLibList({library("PublicLib", "public")});
            vo.setLibIndex(1);
        });
        ASSERT_FALSE(global->gLockBO->IsLockPassword(1, ""));
        pane->Fill(*global);
        select("\\Budget.xls");
        launcherSaves(c.change);

        controls::MessageBoxAnswers boxes;
        boxes.answer(controls::MsgResult::Yes).answer(controls::MsgResult::Yes);
        pane->DoDelete();
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts().first().contains(c.said)) << boxes.texts().first().toStdString();
        EXPECT_EQ(budgetOf("public"), "public's budget");
        EXPECT_EQ(budgetOf("moved"), "moved's budget");
        EXPECT_EQ(budgetOf("team"), "team's budget");
        if (c.rootAfter == "TeamLib") {
            // Nothing of the library another program made current, until this connection chose it.
            EXPECT_EQ(tree.Nodes().Count(), 0);
            EXPECT_TRUE(global->gConfigBO->curLib()->name().isEmpty());
            pane->DoFolderRefresh();
            EXPECT_EQ(tree.Nodes().Count(), 0);
            ASSERT_FALSE(global->gLockBO->IsLockPassword(1, ""));
            pane->DoFolderRefresh();
        }
        EXPECT_EQ(tree.Nodes()("\\").Text(), c.rootAfter);
        EXPECT_TRUE(tree.Nodes().Exists("\\Budget.xls"));

        // Refilled, the pane acts on what it shows now.
        select("\\Budget.xls");
        testsupport::FormDriver driver;
        driver.on("frmName", [](controls::Form& form) {
            form.findChild<controls::Edit*>("edtName")->setText("Renamed.xls");
            form.findChild<controls::PushButton*>("btnOK")->click();
        });
        pane->DoModify();
        EXPECT_TRUE(QFileInfo::exists(work() + (c.rootAfter == "TeamLib" ? "team" : "moved") + "/Renamed.xls"));
        EXPECT_EQ(budgetOf("public"), "public's budget");
        QFile::rename(work() + (c.rootAfter == "TeamLib" ? "team" : "moved") + "/Renamed.xls",
                      work() + (c.rootAfter == "TeamLib" ? "team" : "moved") + "/Budget.xls");
    }
}

// A lock password or read-only flag changed elsewhere is the same library: its record is read as it is now.
TEST_F(PaneLibraryTest, LockAndFlagsChangedElsewhereAreTakenWithoutARefill)
{
    launcherSaves([](TConfigVO& vo) { vo.libList()[0]->setIsReadOnly(true); });
    select("\\Budget.xls");
    controls::MessageBoxAnswers boxes;
    boxes.answer(controls::MsgResult::Yes);
    pane->DoDelete();
    EXPECT_EQ(boxes.texts().size(), 1); // the question, no word of a change
    EXPECT_EQ(budgetOf("public"), "(gone)");
    EXPECT_TRUE(pane->library()->isReadOnly());
}

} // namespace
