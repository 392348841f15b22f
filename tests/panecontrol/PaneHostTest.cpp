// The installed product in a simulated Office application: the host loads the add-in Dossara.dll as Office
// does, from the registrations the install step left (regsvr32.exe registers it and DossaraPane.ocx), and the
// ribbon's Library button brings up the pane.
#include "Install.h"
#include "PlainLibrary.h"
#include "TConfigBO.h"
#include "TestEnv.h"
#include "office/AddInHost.h"
#include "office/CustomTaskPane.h"
#include "office/Documents.h"
#include "office/ExcelApplication.h"
#include "office/MainFrame.h"
#include "office/RibbonHost.h"
#include "office/WordApplication.h"

#include <QDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace office;

namespace {

// The build-time definition DOSSARA_BIN_DIR names the folder with the built binaries. Both the
// install step and the screenshot path below start from it.
const QString kBin = QStringLiteral(DOSSARA_BIN_DIR);

class PaneHost : public testsupport::IsolatedTest
{
protected:
    PaneHost()
    {
        QDir().mkpath(work() + "plain/Reports");
        testsupport::writeFile(work() + "plain/Reports/a.doc", "a");
        // Records a library named Plain, rooted at the work folder's plain directory, so the
        // pane's tree should show Plain with Reports beneath it.
        testsupport::writePlainLibrary(kBin + "/", "Plain", work() + "plain", false, {true, true, false});
    }
};

TEST_F(PaneHost, LibraryButtonShowsThePaneDockedLeftWithTheLibrarysTree)
{
    // Installed once, before the loop. Both application passes load the add-in from the same
    // registrations.
    testsupport::installProgramFolder(kBin);
    // One pass for Excel 16.0 and one for Word 12.0. SCOPED_TRACE tags any failure with the
    // version.
    for (const auto& [kind, version] : {std::pair{AppKind::Excel, "16.0"}, std::pair{AppKind::Word, "12.0"}}) {
        SCOPED_TRACE(version);
        std::unique_ptr<OfficeApplication> app;
        if (kind == AppKind::Word)
            app = std::make_unique<WordApplication>(version);
        else
            app = std::make_unique<ExcelApplication>(version);
        // host is declared after app, so it is destroyed first, while the application it points to
        // still exists.
        AddInHost host(app.get());
        host.connectAll();
        // connectAll gathers its failures as text; joining them shows every add-in that did not
        // load before this pass stops.
        ASSERT_TRUE(host.failures.isEmpty()) << host.failures.join("; ").toStdString();
        // Only the Word pass adds a document before the click.
        if (kind == AppKind::Word)
            app->documents()->Add();
        host.ribbon()->click("TarnMiniLibrary");

        const QList<CustomTaskPane*> panes = host.taskPanes()->panes();
        ASSERT_EQ(panes.size(), 1);
        CustomTaskPane* pane = panes.first();
        EXPECT_EQ(pane->Title(), "Library");
        // The pane must open 215 wide, docked left, with its dock position locked and already
        // visible.
        EXPECT_EQ(pane->Width(), 215);
        EXPECT_EQ(pane->DockPosition(), msoCTPDockPositionLeft);
        EXPECT_EQ(pane->DockPositionRestrict(), msoCTPDockPositionRestrictNoChange);
        EXPECT_TRUE(pane->Visible());
        auto* control = qobject_cast<QWidget*>(pane->ContentControl());
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->objectName(), "ucLibraryPane");
        auto* tree = control->findChild<QTreeView*>("tree");
        ASSERT_NE(tree, nullptr);
        // The model has one top row, the library Plain, and its first child is the Reports folder.
        ASSERT_EQ(tree->model()->rowCount(), 1);
        const QModelIndex root = tree->model()->index(0, 0);
        EXPECT_EQ(root.data().toString(), "Plain");
        EXPECT_EQ(tree->model()->index(0, 0, root).data().toString(), "Reports");

        // On screen, left of the document area; the picture is kept for a look.
        MainFrame* frame = app->frameOf(app->activeWindow());
        ASSERT_NE(frame, nullptr);
        frame->resize(900, 600);
        frame->show();
        // 50 ms of event processing lets the frame lay out and paint before positions are
        // compared.
        QTest::qWait(50);
        EXPECT_TRUE(pane->container()->isVisible());
        const QPoint paneRight = pane->container()->mapTo(frame, QPoint(pane->container()->width(), 0));
        // The pane's right edge, mapped into frame coordinates, must not pass the document area's
        // left edge.
        EXPECT_LE(paneRight.x(), frame->documentArea()->mapTo(frame, QPoint(0, 0)).x());
        const QString shots = QStringLiteral(DOSSARA_BIN_DIR "/../tests/screenshots");
        QDir().mkpath(shots);
        // Writes, for example, library-pane-excel-16.0.png, one picture per pass.
        EXPECT_TRUE(frame->grab().save(
            QStringLiteral("%1/library-pane-%2-%3.png").arg(shots, kind == AppKind::Word ? "word" : "excel", version)));
        app->Quit();
    }
}

} // namespace
