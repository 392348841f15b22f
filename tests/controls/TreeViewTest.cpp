#include "controls/TreeView.h"
#include "controls/ProgressBar.h"
#include "controls/TextBox.h"
#include "win/Error.h"
#include "TestEnv.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using controls::TreeNode;
using controls::TreeView;

using testsupport::errorOf;

namespace {

// \ (root) with \A\ (holding \A\B\ and \A\x.doc) and \C\.
void fill(TreeView& tree)
{
    tree.Nodes().Add("", 0, "\\", "Lib", 1);
    tree.Nodes().Add("\\", controls::tvwChild, "\\A\\", "A", 2);
    tree.Nodes().Add("\\A\\", controls::tvwChild, "\\A\\B\\", "B", 2);
    tree.Nodes().Add("\\A\\", controls::tvwChild, "\\A\\x.doc", "x.doc", 4);
    tree.Nodes().Add("\\", controls::tvwChild, "\\C\\", "C", 2);
}

QStringList keysInOrder(const TreeView& tree)
{
    QStringList keys;
    for (int i = 1; i <= tree.Nodes().Count(); ++i)
        keys << tree.Nodes().Item(i).Key();
    return keys;
}

} // namespace

TEST(TreeView, NodesByKeyWithTheirPlaceInTheTree)
{
    TreeView tree;
    fill(tree);
    EXPECT_EQ(tree.Nodes().Count(), 5);
    EXPECT_EQ(keysInOrder(tree), QStringList({"\\", "\\A\\", "\\A\\B\\", "\\A\\x.doc", "\\C\\"}));

    const TreeNode a = tree.Nodes()("\\A\\");
    EXPECT_EQ(a.Text(), "A");
    EXPECT_EQ(a.Image(), 2);
    EXPECT_EQ(a.Children(), 2);
    EXPECT_EQ(a.Child().Key(), "\\A\\B\\");
    EXPECT_EQ(a.Child().Next().Key(), "\\A\\x.doc");
    EXPECT_TRUE(a.Child().Next().Next().isNothing());
    EXPECT_EQ(a.Parent().Key(), "\\");
    EXPECT_TRUE(a.Parent().Parent().isNothing());
    EXPECT_EQ(a.Parent(), tree.Nodes().Item("\\"));
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->child(1)->text(0), "x.doc"); // the widget shows the same tree
}

TEST(TreeView, ErrorsLeaveTheNodesAsTheyWere)
{
    TreeView tree;
    fill(tree);
    auto& nodes = tree.Nodes();
    EXPECT_EQ(errorOf([&] { nodes.Item("\\missing\\"); }), controls::kErrElementNotFound);
    EXPECT_EQ(errorOf([&] { nodes.Item(6); }), controls::kErrElementNotFound);
    EXPECT_EQ(errorOf([&] { nodes.Remove("\\missing\\"); }), controls::kErrElementNotFound);
    EXPECT_EQ(errorOf([&] { nodes.Add("\\missing\\", controls::tvwChild, "\\n", "n", 4); }),
              controls::kErrElementNotFound);
    EXPECT_EQ(errorOf([&] { nodes.Add("\\", controls::tvwChild, "\\C\\", "C again", 2); }), controls::kErrKeyNotUnique);
    EXPECT_EQ(nodes.Count(), 5);
    EXPECT_EQ(nodes("\\").Children(), 2);
    EXPECT_EQ(nodes("\\C\\").Text(), "C");
    EXPECT_TRUE(errorOf([&] { TreeNode().Key(); }) != 0);
}

TEST(TreeView, KeyCanBeChangedButNotToAnotherNodesKey)
{
    TreeView tree;
    fill(tree);
    TreeNode x = tree.Nodes()("\\A\\x.doc");
    x.setText("y.doc");
    x.setKey("\\A\\y.doc");
    EXPECT_FALSE(tree.Nodes().Exists("\\A\\x.doc"));
    EXPECT_EQ(tree.Nodes()("\\A\\y.doc"), x);
    EXPECT_EQ(x.Text(), "y.doc");

    EXPECT_EQ(errorOf([&] { x.setKey("\\C\\"); }), controls::kErrKeyNotUnique);
    EXPECT_EQ(x.Key(), "\\A\\y.doc");
    EXPECT_EQ(tree.Nodes()("\\C\\").Text(), "C");
    // Keys follow file names: letter case counts.
    tree.Nodes().Add("\\", controls::tvwChild, "\\c\\", "c", 2);
    EXPECT_EQ(tree.Nodes()("\\c\\").Text(), "c");
}

TEST(TreeView, RemoveTakesTheDescendantsAndLeavesDeadHandles)
{
    TreeView tree;
    fill(tree);
    TreeNode b = tree.Nodes()("\\A\\B\\");
    tree.Nodes().Remove("\\A\\");
    EXPECT_EQ(tree.Nodes().Count(), 2);
    EXPECT_EQ(keysInOrder(tree), QStringList({"\\", "\\C\\"}));
    EXPECT_FALSE(tree.Nodes().Exists("\\A\\B\\"));
    EXPECT_EQ(errorOf([&] { b.Text(); }), controls::kErrNodeRemoved);
    // The freed keys can be used again.
    tree.Nodes().Add("\\", controls::tvwChild, "\\A\\", "A", 2);
    EXPECT_EQ(tree.Nodes()("\\A\\").Children(), 0);

    TreeNode root = tree.Nodes()("\\");
    tree.Nodes().Clear();
    EXPECT_EQ(tree.Nodes().Count(), 0);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_EQ(errorOf([&] { root.Key(); }), controls::kErrNodeRemoved);
    EXPECT_TRUE(tree.SelectedItem().isNothing());
}

TEST(TreeView, SelectingANodeShowsItAndExpandedIsKept)
{
    TreeView tree;
    fill(tree);
    EXPECT_TRUE(tree.SelectedItem().isNothing());
    TreeNode b = tree.Nodes()("\\A\\B\\");
    b.setSelected(true);
    EXPECT_TRUE(b.Selected());
    EXPECT_EQ(tree.SelectedItem(), b);
    EXPECT_TRUE(tree.Nodes()("\\A\\").Expanded()); // its ancestors opened to show it
    EXPECT_FALSE(b.Expanded());

    TreeNode c = tree.Nodes()("\\C\\");
    c.setExpanded(true);
    c.setSelected(true);
    EXPECT_FALSE(b.Selected());
    EXPECT_EQ(tree.SelectedItem(), c);
    EXPECT_TRUE(c.Expanded());
    c.setSelected(false);
    EXPECT_TRUE(tree.SelectedItem().isNothing());
}

TEST(TreeView, IconsFromBitmapResourcesByImageNumber)
{
    TreeView tree;
    fill(tree);
    EXPECT_EQ(tree.Icons().Count(), 0);
    EXPECT_TRUE(tree.topLevelItem(0)->icon(0).isNull());
    for (int i = 1; i <= 5; ++i)
        tree.Icons().LoadBitmapFromResource(100 + i, i);
    EXPECT_EQ(tree.Icons().Count(), 5);
    // Nodes added before the images show them now, nodes added after from the start.
    EXPECT_FALSE(tree.topLevelItem(0)->icon(0).isNull());
    EXPECT_EQ(tree.topLevelItem(0)->icon(0).cacheKey(), tree.Icons().cacheKey(1));
    tree.Nodes().Add("\\C\\", controls::tvwChild, "\\C\\p.ppt", "p.ppt", 5);
    EXPECT_EQ(tree.topLevelItem(0)->child(1)->child(0)->icon(0).cacheKey(), tree.Icons().cacheKey(5));
    for (int i = 1; i <= 5; ++i) {
        const QImage picture = tree.Icons().icon(i).pixmap(16, 16).toImage();
        EXPECT_EQ(picture.size(), QSize(16, 16)) << i;
    }
    EXPECT_EQ(errorOf([&] { tree.Icons().LoadBitmapFromResource(999, 6); }), controls::kErrResourceNotFound);
    EXPECT_EQ(tree.Icons().Count(), 5);
}

class TreeViewPointer : public ::testing::Test
{
protected:
    TreeViewPointer()
    {
        tree.resize(300, 400);
        fill(tree);
        tree.Nodes()("\\").setExpanded(true);
        tree.Nodes()("\\A\\").setExpanded(true);
        tree.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&tree));
        tree.Nodes()("\\").setSelected(true);
    }
    QPoint at(const char* key) { return tree.nodePosition(tree.Nodes()(key)); }

    TreeView tree;
};

TEST_F(TreeViewPointer, LeftClickSelectsAndReportsInOrder)
{
    QStringList events;
    TreeNode clicked;
    QObject::connect(&tree, &TreeView::MouseDown,
                     [&](int b, int, double, double) { events << QString("down%1").arg(b); });
    QObject::connect(&tree, &TreeView::MouseUp, [&](int b, int, double, double) { events << QString("up%1").arg(b); });
    QObject::connect(&tree, &TreeView::NodeClick, [&](TreeNode n) {
        events << "click";
        clicked = n;
        EXPECT_EQ(tree.SelectedItem(), n); // the node is selected by the time the click is reported
    });
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::ShiftModifier, at("\\A\\x.doc"));
    EXPECT_EQ(events, QStringList({"down1", "click", "up1"}));
    EXPECT_EQ(clicked.Key(), "\\A\\x.doc");
    EXPECT_EQ(tree.HitTest(at("\\A\\x.doc").x(), at("\\A\\x.doc").y()).Key(), "\\A\\x.doc");
    EXPECT_TRUE(tree.HitTest(10, 390).isNothing()); // empty space below the nodes
}

TEST_F(TreeViewPointer, RightClickLeavesTheSelection)
{
    QSignalSpy clicks(&tree, &TreeView::NodeClick);
    QSignalSpy ups(&tree, &TreeView::MouseUp);
    const QPoint c = at("\\C\\");
    QTest::mouseClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, c);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(tree.SelectedItem().Key(), "\\");
    ASSERT_EQ(ups.count(), 1);
    EXPECT_EQ(ups.at(0).at(0).toInt(), controls::kRightButton);
    EXPECT_EQ(tree.HitTest(ups.at(0).at(2).toDouble(), ups.at(0).at(3).toDouble()).Key(), "\\C\\");
}

TEST_F(TreeViewPointer, DoubleClickAndKeyboard)
{
    QSignalSpy doubles(&tree, &TreeView::DblClick);
    QSignalSpy clicks(&tree, &TreeView::NodeClick);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at("\\A\\x.doc"));
    EXPECT_EQ(doubles.count(), 1);
    EXPECT_EQ(tree.SelectedItem().Key(), "\\A\\x.doc");

    clicks.clear();
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_Down);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).value<TreeNode>().Key(), "\\C\\");
}

TEST(ProgressBarAndTextBox, KeepWhatTheWalkWrites)
{
    controls::ProgressBar pb;
    pb.setMax(3);
    pb.setValue(1);
    pb.setValue(pb.value() + 1);
    pb.setValue(pb.value() + 3); // beyond the maximum: kept, shown full
    EXPECT_EQ(pb.value(), 5);
    EXPECT_EQ(pb.Max(), 3);

    controls::TextBox edt;
    edt.setText("start");
    edt.PrependLine("/lib/a.doc");
    edt.PrependLine("/lib/b.xls");
    EXPECT_EQ(edt.Text(), "/lib/b.xls\r\n/lib/a.doc\r\nstart");
    edt.show();
    edt.PrependLine("/lib/c.ppt");
    EXPECT_EQ(edt.Text(), "/lib/c.ppt\r\n/lib/b.xls\r\n/lib/a.doc\r\nstart");
    edt.setText("");
    EXPECT_EQ(edt.Text(), "");
}
