/*
 * Checks the tree view's node collection against what its Qt model shows. Nodes are found by key,
 * and they are counted and listed from 1 in the order they were added. They are handed out as
 * TreeNode handles that raise kErrNodeRemoved once their node or tree is gone, and
 * kErrObjectNotSet when they are Nothing. Keys must be unique and are case-sensitive, whether
 * built from a parent's key or chosen freely, and a failing call leaves the collection as it was.
 * A TreeNodes::Batch holds back the view's notice of added nodes until the batch ends, and the
 * pointer and keyboard tests use a fixture that shows the tree expanded.
 */
#include "controls/TreeView.h"
#include "controls/ProgressBar.h"
#include "controls/TextBox.h"
#include "win/Error.h"
#include "TestEnv.h"

#include <QSignalSpy>
#include <algorithm>
#include <QTest>
#include <functional>
#include <limits>
#include <gtest/gtest.h>

using controls::TreeNode;
using controls::TreeView;

using testsupport::errorOf;

namespace {

// \ (root) with \A\ (holding \A\B\ and \A\x.doc) and \C\.
void fill(TreeView& tree)
{
    // The root is added with an empty relative key and 0 as the relation; each other node is a
    // tvwChild of a key added before it, and the last argument is its image number.
    tree.Nodes().Add("", 0, "\\", "Lib", 1);
    tree.Nodes().Add("\\", controls::tvwChild, "\\A\\", "A", 2);
    tree.Nodes().Add("\\A\\", controls::tvwChild, "\\A\\B\\", "B", 2);
    tree.Nodes().Add("\\A\\", controls::tvwChild, "\\A\\x.doc", "x.doc", 4);
    tree.Nodes().Add("\\", controls::tvwChild, "\\C\\", "C", 2);
}

// The row the Qt view shows at these places from the top, as a person sees the tree.
QModelIndex shown(const TreeView& tree, std::initializer_list<int> rows)
{
    // Walks down from the invisible root by row, so {0, 0, 1} is the second child of the first
    // child of the root, that is \A\x.doc.
    QModelIndex at;
    for (const int row : rows)
        at = tree.model()->index(row, 0, at);
    return at;
}

QIcon iconOf(const QModelIndex& row)
{
    return row.data(Qt::DecorationRole).value<QIcon>();
}

QStringList keysInOrder(const TreeView& tree)
{
    QStringList keys;
    // Item runs from 1 to Count, which gives the collection's order, the order of adding.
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
    // After the last child, Next is Nothing, and so is the Parent of the root.
    EXPECT_TRUE(a.Child().Next().Next().isNothing());
    EXPECT_EQ(a.Parent().Key(), "\\");
    EXPECT_TRUE(a.Parent().Parent().isNothing());
    EXPECT_EQ(a.Parent(), tree.Nodes().Item("\\"));
    // The model shows x.doc as the second row under \A\, the same place that Child().Next() gives.
    EXPECT_EQ(shown(tree, {0, 0, 1}).data().toString(), "x.doc"); // the widget shows the same tree
    EXPECT_EQ(tree.model()->rowCount(shown(tree, {0, 0})), 2);
}

TEST(TreeView, ErrorsLeaveTheNodesAsTheyWere)
{
    TreeView tree;
    fill(tree);
    auto& nodes = tree.Nodes();
    // Each call below fails, and the checks that follow find the five nodes unchanged: an unknown
    // key, an index past Count, a removal of an unknown key, a parent that does not exist, and a
    // key already in use.
    EXPECT_EQ(errorOf([&] { nodes.Item("\\missing\\"); }), controls::kErrElementNotFound);
    EXPECT_EQ(errorOf([&] { nodes.Item(6); }), controls::kErrElementNotFound);
    EXPECT_EQ(errorOf([&] { nodes.Remove("\\missing\\"); }), controls::kErrElementNotFound);
    EXPECT_EQ(errorOf([&] { nodes.Add("\\missing\\", controls::tvwChild, "\\n", "n", 4); }),
              controls::kErrElementNotFound);
    EXPECT_EQ(errorOf([&] { nodes.Add("\\", controls::tvwChild, "\\C\\", "C again", 2); }), controls::kErrKeyNotUnique);
    EXPECT_EQ(nodes.Count(), 5);
    EXPECT_EQ(nodes("\\").Children(), 2);
    EXPECT_EQ(nodes("\\C\\").Text(), "C");
    // A default TreeNode is Nothing and raises on use.
    EXPECT_TRUE(errorOf([&] { TreeNode().Key(); }) != 0);
}

TEST(TreeView, KeyCanBeChangedButNotToAnotherNodesKey)
{
    TreeView tree;
    fill(tree);
    TreeNode x = tree.Nodes()("\\A\\x.doc");
    x.setText("y.doc");
    // Text and key change separately; the old key is freed, and the same handle is found under the
    // new one.
    x.setKey("\\A\\y.doc");
    EXPECT_FALSE(tree.Nodes().Exists("\\A\\x.doc"));
    EXPECT_EQ(tree.Nodes()("\\A\\y.doc"), x);
    EXPECT_EQ(x.Text(), "y.doc");

    // Taking a key that another node holds fails and leaves both nodes as they were.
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
    // The handle outlives its node and raises on use.
    EXPECT_EQ(errorOf([&] { b.Text(); }), controls::kErrNodeRemoved);
    // The freed keys can be used again.
    tree.Nodes().Add("\\", controls::tvwChild, "\\A\\", "A", 2);
    EXPECT_EQ(tree.Nodes()("\\A\\").Children(), 0);

    TreeNode root = tree.Nodes()("\\");
    // Clear empties both the collection and the model, makes every handle dead and leaves no
    // selection.
    tree.Nodes().Clear();
    EXPECT_EQ(tree.Nodes().Count(), 0);
    EXPECT_EQ(tree.model()->rowCount(), 0);
    EXPECT_EQ(errorOf([&] { root.Key(); }), controls::kErrNodeRemoved);
    EXPECT_TRUE(tree.SelectedItem().isNothing());
}

TEST(TreeView, SelectingANodeShowsItAndExpandedIsKept)
{
    TreeView tree;
    fill(tree);
    EXPECT_TRUE(tree.SelectedItem().isNothing());
    TreeNode b = tree.Nodes()("\\A\\B\\");
    // Selecting a node expands its ancestors so it can be seen, but does not expand the node
    // itself.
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
    EXPECT_TRUE(iconOf(shown(tree, {0})).isNull());
    for (int i = 1; i <= 5; ++i)
        tree.Icons().LoadBitmapFromResource(100 + i, i);
    EXPECT_EQ(tree.Icons().Count(), 5);
    // Nodes added before the images show them now, nodes added after from the start.
    EXPECT_FALSE(iconOf(shown(tree, {0})).isNull());
    // The root, added before the images, now shows image 1, the same icon the list holds, compared
    // by cache key.
    EXPECT_EQ(iconOf(shown(tree, {0})).cacheKey(), tree.Icons().cacheKey(1));
    tree.Nodes().Add("\\C\\", controls::tvwChild, "\\C\\p.ppt", "p.ppt", 5);
    // {0, 1, 0} is the first child of \C\, the node just added.
    EXPECT_EQ(iconOf(shown(tree, {0, 1, 0})).cacheKey(), tree.Icons().cacheKey(5));
    for (int i = 1; i <= 5; ++i) {
        const QImage picture = tree.Icons().icon(i).pixmap(16, 16).toImage();
        EXPECT_EQ(picture.size(), QSize(16, 16)) << i;
    }
    // A missing resource raises and leaves the count at 5.
    EXPECT_EQ(errorOf([&] { tree.Icons().LoadBitmapFromResource(999, 6); }), controls::kErrResourceNotFound);
    EXPECT_EQ(tree.Icons().Count(), 5);
}

TEST(TreeView, KeysMadeFromTheirParentsStayWhenTheParentOrTheTextChanges)
{
    TreeView tree;
    fill(tree);
    TreeNode a = tree.Nodes()("\\A\\");
    a.setText("Renamed");
    a.setKey("\\Renamed\\");
    // The children keep the keys they were given; the old folder key is free again.
    EXPECT_EQ(tree.Nodes()("\\A\\B\\").Parent(), a);
    EXPECT_EQ(tree.Nodes()("\\A\\x.doc").Text(), "x.doc");
    EXPECT_FALSE(tree.Nodes().Exists("\\Renamed\\x.doc"));
    EXPECT_FALSE(tree.Nodes().Exists("\\A\\"));
    tree.Nodes().Add("\\", controls::tvwChild, "\\A\\", "A", 2);
    EXPECT_EQ(tree.Nodes()("\\A\\").Children(), 0);

    TreeNode x = tree.Nodes()("\\A\\x.doc");
    x.setText("shown otherwise");
    EXPECT_EQ(x.Key(), "\\A\\x.doc");
    // An empty key takes the node out of the key lookup but not out of the collection: the count
    // is the five nodes plus the new \A\, still 6.
    tree.Nodes()("\\A\\B\\").setKey("");
    EXPECT_FALSE(tree.Nodes().Exists("\\A\\B\\"));
    EXPECT_EQ(tree.Nodes().Count(), 6);

    // A key that only looks like one made from its parent is kept as it is.
    tree.Nodes().Add("\\C\\", controls::tvwChild, "\\C\\y.doc\\", "y.doc", 4);
    tree.Nodes().Add("\\C\\", controls::tvwChild, "other", "z.doc", 4);
    EXPECT_EQ(tree.Nodes()("\\C\\y.doc\\").Text(), "y.doc");
    EXPECT_EQ(tree.Nodes()("other").Parent().Key(), "\\C\\");
    EXPECT_FALSE(tree.Nodes().Exists("\\C\\z.doc"));

    // Keys kept as they are and keys made from a parent's are one collection.
    tree.Nodes().Add("\\", controls::tvwChild, "\\C\\q.doc", "elsewhere", 4);
    EXPECT_EQ(errorOf([&] { tree.Nodes().Add("\\C\\", controls::tvwChild, "\\C\\q.doc", "q.doc", 4); }),
              controls::kErrKeyNotUnique);
    EXPECT_EQ(errorOf([&] { tree.Nodes().Add("\\A\\", controls::tvwChild, "\\C\\", "C", 2); }),
              controls::kErrKeyNotUnique);
    EXPECT_EQ(tree.Nodes()("\\C\\q.doc").Text(), "elsewhere");
    tree.Nodes().Add("\\", controls::tvwChild, "\\a\\b", "a\\b", 4);
    EXPECT_EQ(tree.Nodes()("\\a\\b").Text(), "a\\b");
    EXPECT_FALSE(tree.Nodes().Exists("\\a\\"));
    // The 6 nodes from before, plus \C\y.doc\, other, \C\q.doc and \a\b.
    EXPECT_EQ(tree.Nodes().Count(), 10);
}

TEST(TreeView, HandlesOutliveTheirTree)
{
    TreeNode kept;
    {
        TreeView tree;
        fill(tree);
        kept = tree.Nodes()("\\A\\");
    }
    // When the tree is destroyed its handles go dead too, for reading and setting alike.
    EXPECT_EQ(errorOf([&] { kept.Text(); }), controls::kErrNodeRemoved);
    EXPECT_EQ(errorOf([&] { kept.setSelected(true); }), controls::kErrNodeRemoved);
}

// A Nothing handle (an empty selection, say) raises "Object variable not set" from every member, as the pane's
// commands expect when nothing is selected.
TEST(TreeView, EveryMemberOfNothingRaisesObjectNotSet)
{
    const TreeNode nothing;
    const std::vector<std::function<void()>> members = {
        [&] { nothing.Key(); },        [&] { TreeNode(nothing).setKey("\\k"); },
        [&] { nothing.Text(); },       [&] { TreeNode(nothing).setText("t"); },
        [&] { nothing.Image(); },      [&] { TreeNode(nothing).setImage(1); },
        [&] { nothing.Parent(); },     [&] { nothing.Children(); },
        [&] { nothing.Child(); },      [&] { nothing.Next(); },
        [&] { nothing.Expanded(); },   [&] { TreeNode(nothing).setExpanded(true); },
        [&] { nothing.Selected(); },   [&] { TreeNode(nothing).setSelected(true); },
    };
    // Every member, getter and setter alike, raises kErrObjectNotSet; the index in the message
    // tells which one failed.
    for (size_t i = 0; i < members.size(); ++i)
        EXPECT_EQ(errorOf(members[i]), win::kErrObjectNotSet) << "member " << i;
}

// A batch adds many nodes in one go: they are there at once for the collection, and the view hears of them at
// the end, once under each node that was there before.
TEST(TreeView, BatchAddsManyNodesAndTheViewHearsOfThemOnce)
{
    TreeView tree;
    fill(tree);
    QSignalSpy inserted(tree.model(), &QAbstractItemModel::rowsInserted);
    {
        // The second argument is the room to make for the nodes to come; 1000 covers the 510 added
        // here.
        controls::TreeNodes::Batch batch(tree.Nodes(), 1000);
        for (int f = 0; f < 10; ++f) {
            const QString folder = QString("\\C\\F%1\\").arg(f);
            tree.Nodes().Add("\\C\\", controls::tvwChild, folder, QString("F%1").arg(f), 2);
            for (int d = 0; d < 50; ++d)
                tree.Nodes().Add(folder, controls::tvwChild, folder + QString("d%1.doc").arg(d),
                                 QString("d%1.doc").arg(d), 4);
        }
        // 10 folders of 50 documents each make 510 nodes, and they are counted as soon as they are
        // added.
        EXPECT_EQ(tree.Nodes().Count(), 5 + 510);
        EXPECT_EQ(tree.Nodes()("\\C\\F3\\").Children(), 50);
        EXPECT_EQ(tree.Nodes().Item(5 + 2).Key(), "\\C\\F0\\d0.doc");
        // Errors are those of Add, and the nodes before stay.
        EXPECT_EQ(errorOf([&] { tree.Nodes().Add("\\C\\", controls::tvwChild, "\\C\\F3\\", "F3", 2); }),
                  controls::kErrKeyNotUnique);
        EXPECT_EQ(errorOf([&] { tree.Nodes().Add("\\D\\", controls::tvwChild, "\\D\\e.doc", "e.doc", 4); }),
                  controls::kErrElementNotFound);
        // Nothing reaches the model while the batch is open.
        EXPECT_EQ(inserted.count(), 0);
    }
    // Ending the batch sends one insertion, under \C\, the only node that existed before and got
    // new children; the model then holds all ten folders with 50 documents each.
    ASSERT_EQ(inserted.count(), 1);
    const QModelIndex c = shown(tree, {0, 1});
    EXPECT_EQ(inserted.at(0).at(0).value<QModelIndex>(), c);
    EXPECT_EQ(tree.model()->rowCount(c), 10);
    EXPECT_EQ(tree.model()->rowCount(shown(tree, {0, 1, 9})), 50);
    EXPECT_EQ(shown(tree, {0, 1, 9, 49}).data().toString(), "d49.doc");
    EXPECT_EQ(tree.Nodes().Count(), 5 + 510);

    // Selecting a node while a batch is open shows it at once.
    {
        controls::TreeNodes::Batch batch(tree.Nodes());
        TreeNode late = tree.Nodes().Add("\\C\\F9\\", controls::tvwChild, "\\C\\F9\\late.doc", "late.doc", 4);
        // Selecting inside a batch puts the node into the model at once and opens F9 to show it,
        // so F9 now has 51 rows.
        late.setSelected(true);
        EXPECT_EQ(tree.SelectedItem(), late);
        EXPECT_TRUE(tree.Nodes()("\\C\\F9\\").Expanded());
        EXPECT_EQ(tree.model()->rowCount(shown(tree, {0, 1, 9})), 51);
    }
}

// A batch that cannot make its room is not made, and the tree shows what is added after it at once.
TEST(TreeView, ABatchThatCannotBeMadeHoldsNothingBack)
{
    TreeView tree;
    // Asking for more room than can be made throws, and no batch is left open, so the root added
    // next appears in the model at once.
    EXPECT_ANY_THROW(controls::TreeNodes::Batch(tree.Nodes(), std::numeric_limits<qsizetype>::max()));
    tree.Nodes().Add("", 0, "\\", "Root", 1);
    EXPECT_EQ(tree.model()->rowCount(), 1);
}

TEST(TreeView, RemovingAndClearingTellTheSelection)
{
    TreeView tree;
    fill(tree);
    QSignalSpy changes(&tree, &TreeView::itemSelectionChanged);
    tree.Nodes()("\\A\\B\\").setSelected(true);
    EXPECT_EQ(changes.count(), 1);
    // Removing an ancestor of the selected node clears the selection and reports that as a change.
    tree.Nodes().Remove("\\A\\");
    EXPECT_TRUE(tree.SelectedItem().isNothing());
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(tree.model()->rowCount(shown(tree, {0})), 1);
    EXPECT_EQ(shown(tree, {0, 0}).data().toString(), "C");
    tree.Nodes()("\\C\\").setSelected(true);
    tree.Nodes().Clear();
    EXPECT_EQ(changes.count(), 4);
    EXPECT_TRUE(tree.SelectedItem().isNothing());
}

// A long run of mixed changes, checked after each against a plain list of what the tree should hold: keys made
// from their parents' and keys of their own, renames, re-keyed folders, removals with their descendants.
TEST(TreeView, ManyChangesKeepEveryKeyFoundAndTheOrderOfAdding)
{
    // One entry for each node ever added, in order of adding: its handle, the key it should have,
    // and its parent's index; alive goes false when the node or any ancestor is removed.
    struct Expected
    {
        TreeNode node;
        QString key;
        int parent; // index in `all`, -1 for the root
        bool alive = true;
    };
    TreeView tree;
    std::vector<Expected> all{{tree.Nodes().Add("", 0, "\\", "Lib", 1), "\\", -1}};
    // A node holds only while it and each of its ancestors are alive; a step that picks a node
    // that does not hold is skipped.
    const auto holder = [&](int i) {
        for (int up = all[i].parent; up >= 0; up = all[up].parent)
            if (!all[up].alive)
                return false;
        return all[i].alive;
    };
    quint32 seed = 7;
    // A fixed seed gives the same 1500 steps on every run, so a failure can be replayed.
    const auto next = [&](int below) { return static_cast<int>((seed = seed * 1103515245u + 12345u) >> 8) % below; };
    for (int step = 0; step < 1500; ++step) {
        const int at = next(static_cast<int>(all.size()));
        if (!holder(at))
            continue;
        // There are only 40 names, so keys under one parent repeat and the duplicate-key path is
        // taken often.
        const QString name = QString("n%1").arg(next(40));
        switch (next(6)) {
        case 0:
        case 1: { // a child whose key is made from its parent's, or would be taken
            const bool folder = next(2) == 0;
            const QString key = all[at].key + name + (folder ? "\\" : "");
            const bool taken = std::any_of(all.begin(), all.end(),
                                           [&](const Expected& e) { return e.alive && e.key == key; });
            const int error = errorOf([&] { tree.Nodes().Add(all[at].key, controls::tvwChild, key, name, 2); });
            // The expected error comes from the plain list: a duplicate exactly when a live node
            // already has the key.
            ASSERT_EQ(error, taken ? controls::kErrKeyNotUnique : 0) << key.toStdString();
            if (!taken)
                all.push_back({tree.Nodes()(key), key, at});
            break;
        }
        case 2: { // a key of its own
            // There are only 60 free keys, so these collide too, across the whole tree.
            const QString key = QString("own%1").arg(next(60));
            const bool taken = std::any_of(all.begin(), all.end(),
                                           [&](const Expected& e) { return e.alive && e.key == key; });
            ASSERT_EQ(errorOf([&] { tree.Nodes().Add(all[at].key, controls::tvwChild, key, name, 4); }),
                      taken ? controls::kErrKeyNotUnique : 0);
            if (!taken)
                all.push_back({tree.Nodes()(key), key, at});
            break;
        }
        case 3: // a new text, the key kept
            all[at].node.setText(name);
            break;
        case 4: { // a new key (a folder's rename), the children's kept
            // The root is never re-keyed.
            if (at == 0)
                break;
            const QString key = all[all[at].parent].key + name + "\\";
            const bool taken = std::any_of(all.begin(), all.end(),
                                           [&](const Expected& e) { return e.alive && e.key == key; });
            const int error = errorOf([&] { all[at].node.setKey(key); });
            // Re-keying a node to the key it already has is no error; only a key held by another
            // live node is.
            ASSERT_EQ(error, taken && key != all[at].key ? controls::kErrKeyNotUnique : 0);
            if (!taken)
                all[at].key = key;
            break;
        }
        case 5:
            // Only a third of these steps remove a node, and never the root, so the tree keeps
            // growing.
            if (at != 0 && next(3) == 0) {
                tree.Nodes().Remove(all[at].key);
                all[at].alive = false;
            }
            break;
        }
        // Marks the descendants of a removed node dead too, matching Remove taking them with it.
        for (Expected& e : all)
            e.alive = holder(static_cast<int>(&e - all.data()));
        // Every fiftieth step compares the whole tree with the list: dead handles raise
        // kErrNodeRemoved, each live key finds its own handle, and the collection lists the live
        // keys in order of adding.
        if (step % 50 != 49)
            continue;
        QStringList keys;
        for (const Expected& e : all) {
            if (!e.alive) {
                EXPECT_EQ(errorOf([&] { e.node.Key(); }), controls::kErrNodeRemoved);
                continue;
            }
            keys << e.key;
            ASSERT_EQ(tree.Nodes()(e.key), e.node) << e.key.toStdString();
            ASSERT_EQ(e.node.Key(), e.key);
        }
        ASSERT_EQ(keysInOrder(tree), keys);
    }
    EXPECT_GT(tree.Nodes().Count(), 50);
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
        // The root is selected first so that a right click can be seen to leave the selection
        // alone.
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
    // Shift is held, yet the click still selects just the one node, and the events come as press,
    // click, release.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::ShiftModifier, at("\\A\\x.doc"));
    EXPECT_EQ(events, QStringList({"down1", "click", "up1"}));
    EXPECT_EQ(clicked.Key(), "\\A\\x.doc");
    EXPECT_EQ(tree.HitTest(at("\\A\\x.doc").x(), at("\\A\\x.doc").y()).Key(), "\\A\\x.doc");
    // The five rows fill only the top of the 400-pixel view, so a point at 390 lies below them.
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
    // MouseUp carries the pointer's x and y as its third and fourth values; hit-testing them gives
    // the node under the right click even though it was not selected.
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

TEST_F(TreeViewPointer, NodesOfABatchAreClickedAndOpenedLikeAnyOther)
{
    {
        controls::TreeNodes::Batch batch(tree.Nodes());
        tree.Nodes().Add("\\A\\B\\", controls::tvwChild, "\\A\\B\\n.doc", "n.doc", 4);
    }
    // The batch ended before the expanding, so n.doc is in the model and on screen.
    tree.Nodes()("\\A\\B\\").setExpanded(true);
    QSignalSpy clicks(&tree, &TreeView::NodeClick);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at("\\A\\B\\n.doc"));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).value<TreeNode>().Key(), "\\A\\B\\n.doc");
    EXPECT_EQ(tree.SelectedItem().Key(), "\\A\\B\\n.doc");

    // A double-click on a folder (a press and then the double-click) opens or closes it, as the tree does of
    // itself.
    const auto doubleClick = [&](const char* key) {
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at(key));
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at(key));
    };
    doubleClick("\\A\\B\\");
    EXPECT_FALSE(tree.Nodes()("\\A\\B\\").Expanded());
    doubleClick("\\A\\B\\");
    EXPECT_TRUE(tree.Nodes()("\\A\\B\\").Expanded());
}

TEST(ProgressBarAndTextBox, KeepWhatTheWalkWrites)
{
    controls::ProgressBar pb;
    pb.setMax(3);
    pb.setValue(1);
    pb.setValue(pb.value() + 1);
    // 2 + 3 = 5 is kept even though the maximum is 3.
    pb.setValue(pb.value() + 3); // beyond the maximum: kept, shown full
    EXPECT_EQ(pb.value(), 5);
    EXPECT_EQ(pb.Max(), 3);

    controls::TextBox edt;
    edt.setText("start");
    // Each line is put in front with CRLF after it, whether or not the box is shown, and setting
    // empty text clears every line.
    edt.PrependLine("/lib/a.doc");
    edt.PrependLine("/lib/b.xls");
    EXPECT_EQ(edt.Text(), "/lib/b.xls\r\n/lib/a.doc\r\nstart");
    edt.show();
    edt.PrependLine("/lib/c.ppt");
    EXPECT_EQ(edt.Text(), "/lib/c.ppt\r\n/lib/b.xls\r\n/lib/a.doc\r\nstart");
    edt.setText("");
    EXPECT_EQ(edt.Text(), "");
}
