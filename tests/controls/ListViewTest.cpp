/*
 * Checks the list view through its collections, which count from 1: columns sized in twips, rows
 * with sub-items, index errors, small icons that show only once their image number is loaded, and
 * pointer clicks with the events they report. The same file checks hiding tab-control items and
 * the folder browser, whose answers a test queues with FolderBrowserAnswers and which cancels when
 * none is queued. errorOf runs a call and returns the error it raised, so each bounds rule is
 * checked without stopping the test.
 */
#include "controls/ListView.h"
#include "TestEnv.h"
#include "controls/FolderBrowser.h"
#include "controls/TabControl.h"
#include "controls/TreeView.h"
#include "win/Error.h"

#include <QImage>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

using controls::ListItem;
using controls::ListView;

using testsupport::errorOf;

namespace {

// Two columns, three rows "a", "b", "c" with sub-items "A", "B", "C".
void fill(ListView& list)
{
    // 1200 twips is 80 pixels and 3600 twips is 240.
    list.columnHeaders().Add("Name", 1200);
    list.columnHeaders().Add("Folder", 3600);
    // Each row gets its letter as text and, as sub-item 1, the same letter in upper case.
    for (const char* text : {"a", "b", "c"})
        list.listItems().Add(text).setSubItems(1, QString(text).toUpper());
}

} // namespace

TEST(ListView, ColumnsInTwipsRowsWithSubItemsAndBoundsErrors)
{
    ListView list(nullptr, "lvLib");
    // With no columns the header is hidden; adding columns shows it.
    EXPECT_TRUE(list.isHeaderHidden()); // no columns yet
    fill(list);
    EXPECT_FALSE(list.isHeaderHidden());
    EXPECT_EQ(list.objectName(), "lvLib");
    EXPECT_EQ(list.columnHeaders().Count(), 2);
    // Columns and rows count from 1, so Text(2) is the second column.
    EXPECT_EQ(list.columnHeaders().Text(2), "Folder");
    EXPECT_EQ(list.columnWidth(0), 80); // 1200 twips
    EXPECT_EQ(list.columnHeaders().WidthTwips(2), 3600);

    EXPECT_EQ(list.listItems().Count(), 3);
    EXPECT_EQ(list.listItems()(2).Text(), "b");
    EXPECT_EQ(list.listItems()(2).SubItems(1), "B");
    EXPECT_EQ(list.listItems()(3).Index(), 3);

    // Each call is past an end or below 1: rows run from 1 to 3, there is one sub-item column
    // besides the name, columns run from 1 to 2, and there is no row 9.
    for (const auto& call :
         std::vector<std::function<void()>>{[&] { list.listItems().Item(0); }, [&] { list.listItems().Item(4); },
                                            [&] { list.listItems()(1).SubItems(2); }, // only one sub-item column
                                            [&] { list.columnHeaders().Text(3); }, [&] { list.listItems().Remove(9); }})
        EXPECT_EQ(errorOf(call), controls::kErrIndexOutOfBounds);

    // The handle names row 3; once one row is removed only two remain, so it reports out of bounds
    // rather than moving to another row.
    const ListItem last = list.listItems()(3);
    list.listItems().Remove(1);
    EXPECT_EQ(list.listItems()(1).Text(), "b");
    EXPECT_EQ(errorOf([&] { last.Text(); }), controls::kErrIndexOutOfBounds);
    list.listItems().Clear();
    EXPECT_EQ(list.listItems().Count(), 0);
    // Clearing the rows keeps the columns.
    EXPECT_EQ(list.columnHeaders().Count(), 2); // columns stay
}

TEST(ListView, ImageListShowsOnlyLoadedNumbers)
{
    ListView list(nullptr, "lvLib");
    fill(list);
    // Row 1 asks for image 2 and row 2 for image 1, neither of which is loaded yet.
    list.listItems()(1).setSmallIcon(2);
    list.listItems()(2).setSmallIcon(1);
    EXPECT_TRUE(list.topLevelItem(0)->icon(0).isNull()); // image 2 not loaded yet
    // Loading image 2 updates the row that had already asked for it.
    list.icons().LoadBitmapFromResource(201, 2);
    EXPECT_FALSE(list.topLevelItem(0)->icon(0).isNull());
    // Image 1 was never loaded: the row shows nothing, in an image's room.
    const QImage none = list.topLevelItem(1)->icon(0).pixmap(16, 16).toImage();
    EXPECT_EQ(none.size(), QSize(16, 16));
    EXPECT_EQ(none.pixelColor(8, 8).alpha(), 0);
    EXPECT_EQ(list.listItems()(1).SmallIcon(), 2);
    // A resource that does not exist raises an error instead of loading an empty image.
    EXPECT_EQ(errorOf([&] { list.icons().LoadBitmapFromResource(99999, 3); }), controls::kErrResourceNotFound);
}

TEST(ListView, ClicksSelectOneRowAndReportWhereThePointerWas)
{
    ListView list(nullptr, "lvLib");
    list.resize(420, 240);
    fill(list);
    list.show();
    // Clicks need the window exposed so that positions map to rows.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy clicks(&list, &ListView::ItemClick);
    QSignalSpy presses(&list, &ListView::MouseDown);
    QSignalSpy doubles(&list, &ListView::DblClick);

    EXPECT_TRUE(list.SelectedItem().isNothing());
    const QPoint b = list.itemPosition(list.listItems()(2));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, b);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).value<ListItem>().Index(), 2);
    EXPECT_EQ(list.SelectedItem().Index(), 2);
    ASSERT_EQ(presses.count(), 1);
    EXPECT_EQ(presses.at(0).at(0).toInt(), controls::kLeftButton);
    // MouseDown carries the button first and the pointer's x and y as its third and fourth values;
    // hit-testing those gives back row 2.
    EXPECT_EQ(list.HitTest(presses.at(0).at(2).toDouble(), presses.at(0).at(3).toDouble()).Index(), 2);

    // The sub-item column belongs to the row too; empty space below the rows is no row.
    EXPECT_EQ(list.HitTest(list.columnWidth(0) + 10, b.y()).Index(), 2);
    // Three rows fill only the top of a 240-pixel view, so a point 3 pixels above the bottom lies
    // below them.
    EXPECT_TRUE(list.HitTest(5, list.viewport()->height() - 3).isNothing());

    // A right press leaves the selection alone and reports no item click.
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, list.itemPosition(list.listItems()(3)));
    EXPECT_EQ(list.SelectedItem().Index(), 2);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(presses.at(1).at(0).toInt(), controls::kRightButton);

    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, b);
    EXPECT_EQ(doubles.count(), 1);

    // Selection is single: selecting row 3 deselects row 2, and deselecting row 3 leaves no
    // selection.
    list.listItems()(3).setSelected(true);
    EXPECT_FALSE(list.listItems()(2).Selected());
    EXPECT_EQ(list.SelectedItem().Index(), 3);
    list.listItems()(3).setSelected(false);
    EXPECT_TRUE(list.SelectedItem().isNothing());
}

TEST(TabControl, HiddenItemsShowNoTabAndGiveUpTheSelection)
{
    QWidget parent;
    controls::TabControl tabs(&parent, "TabControl2");
    tabs.resize(380, 300);
    tabs.addItem("Local");
    tabs.addItem("Ftp");
    parent.show();
    auto* bar = tabs.findChild<QTabBar*>();

    tabs.setItemVisible(1, false);
    EXPECT_FALSE(tabs.isItemVisible(1));
    EXPECT_TRUE(tabs.isItemVisible(0));
    EXPECT_FALSE(bar->isTabVisible(1));
    // Hiding an item hides only its tab; the item and its page are still counted.
    EXPECT_EQ(tabs.itemCount(), 2); // the page stays

    tabs.setItemVisible(1, true);
    tabs.setSelectedItem(1);
    // Hiding the selected item moves the selection to item 0 and shows its page.
    tabs.setItemVisible(1, false);
    EXPECT_EQ(tabs.selectedItem(), 0);
    EXPECT_TRUE(tabs.page(0)->isVisible());
    EXPECT_FALSE(tabs.page(1)->isVisible());
    // An index past the items reads as not visible rather than raising.
    EXPECT_FALSE(tabs.isItemVisible(7));
}

TEST(FolderBrowser, AnswersComeFromTheTestAndCancelWithoutOne)
{
    {
        controls::FolderBrowserAnswers answers;
        answers.answer("/srv/lib");
        EXPECT_EQ(controls::BrowseForFolder(nullptr, "Select Root Folder"), "/srv/lib");
        // The one queued answer is used up, so the second call returns an empty path, as a cancel
        // would; both titles are recorded in order.
        EXPECT_EQ(controls::BrowseForFolder(nullptr, "again"), ""); // nothing queued: cancelled
        EXPECT_EQ(answers.titles(), QList<QString>({"Select Root Folder", "again"}));
    }
    // Offscreen with nobody to answer, the browser is cancelled rather than waiting.
    EXPECT_EQ(controls::BrowseForFolder(nullptr, "Select Root Folder"), "");
}
