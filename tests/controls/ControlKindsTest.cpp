/*
 * Checks the plain controls one at a time: twip-to-pixel conversion and placing, captions from the
 * program's table or from a loader the test sets, password edits, check-box values, labels, tab
 * controls with and without items, popup-menu separators, and the widening a form does when a text
 * does not fit. Each test builds its controls on the stack or under a parent it owns, so nothing
 * outlives the test.
 */
#include "controls/Captions.h"
#include "controls/CheckBox.h"
#include "controls/Edit.h"
#include "controls/Fit.h"
#include "controls/Form.h"
#include "controls/Label.h"
#include "controls/PopupMenu.h"
#include "controls/PushButton.h"
#include "controls/TabControl.h"
#include "controls/Twips.h"

#include <QAction>
#include <QSignalSpy>
#include <QTabBar>
#include <QWidget>
#include <gtest/gtest.h>

using namespace controls;

TEST(Twips, ConvertAtFifteenAPixelRoundingToNearest)
{
    // Fifteen twips make a pixel, rounded to the nearest: 7 gives 0.47 and so 0, 8 gives 0.53 and
    // so 1, 760 gives 50.67 and so 51, and -8 gives -0.53 and so -1.
    const struct
    {
        int twips;
        int pixels;
    } cases[] = {{0, 0}, {7, 0}, {8, 1}, {15, 1}, {760, 51}, {4665, 311}, {-120, -8}, {-8, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(twipsToPixels(c.twips), c.pixels) << c.twips;

    QWidget parent;
    QWidget child(&parent);
    // All four values convert the same way: 1080/15 = 72, 240/15 = 16, 3135/15 = 209 and 300/15 =
    // 20.
    place(&child, 1080, 240, 3135, 300);
    EXPECT_EQ(child.geometry(), QRect(72, 16, 209, 20));
}

TEST(Captions, LoadedFromTheProgramTableUnlessTheProgramSetsItsOwn)
{
    EXPECT_EQ(loadCaption(1101), QString("OK(&O)"));
    // The loader set here replaces the table for every id until it is reset; an empty function
    // gives the table back, as the 1102 lookup shows.
    setCaptionLoader([](int id) { return QStringLiteral("#%1").arg(id); });
    EXPECT_EQ(loadCaption(1101), QString("#1101"));
    setCaptionLoader({});
    EXPECT_EQ(loadCaption(1102), QString("Cancel(&C)"));
}

TEST(ControlKinds, PasswordEditShowsItsCharacterButKeepsTheText)
{
    Edit edit(nullptr, "edtPassword");
    edit.setPasswordChar(QLatin1Char('*'));
    // Leading, inner and trailing spaces stay in text(), and displayText() shows one password
    // character for each of the five characters.
    edit.setText(" a b ");
    edit.ensurePolished();
    EXPECT_EQ(edit.text(), QString(" a b "));
    EXPECT_EQ(edit.displayText(), QString("*****"));
    // A null QChar turns the password character off, and the real text shows again.
    edit.setPasswordChar(QChar());
    EXPECT_EQ(edit.displayText(), QString(" a b "));
}

TEST(ControlKinds, CheckBoxValueIsOneWhenTicked)
{
    CheckBox box(nullptr, "cbNotRemind");
    EXPECT_EQ(box.objectName(), QString("cbNotRemind"));
    EXPECT_EQ(box.value(), 0);
    box.setChecked(true);
    EXPECT_EQ(box.value(), 1);
    box.setValue(0);
    EXPECT_FALSE(box.isChecked());
}

TEST(ControlKinds, LabelNeverShorterThanOneLine)
{
    QWidget parent;
    Label label(&parent, "lblPassword");
    label.setCaption("Password:");
    // 30 twips is 2 pixels, too low for a line, so the label is made at least one font line high;
    // its top-left still converts as usual: 120/15 = 8, and 275/15 = 18.33 rounds to 18.
    place(&label, 120, 275, 1050, 30); // 2 pixels
    EXPECT_GE(label.height(), label.fontMetrics().height());
    EXPECT_EQ(label.geometry().topLeft(), QPoint(8, 18));
}

TEST(TabControl, WithoutItemsIsAFramedPanel)
{
    QWidget parent;
    TabControl panel(&parent, "TabControl1");
    panel.resize(297, 51);
    EXPECT_EQ(panel.itemCount(), 0);
    EXPECT_EQ(panel.selectedItem(), -1);
    EXPECT_EQ(panel.page(0), nullptr);
    EXPECT_EQ(panel.findChild<QTabBar*>(), nullptr);
    // With no items there is no tab bar, so the page area is just the inside of the frame and lies
    // within the control.
    EXPECT_TRUE(panel.rect().contains(panel.pageRect()));
}

TEST(TabControl, PagesShowOnlyWhileTheirItemIsSelected)
{
    QWidget parent;
    TabControl tabs(&parent, "TabControl2");
    tabs.resize(380, 300);
    EXPECT_EQ(tabs.addItem("Local"), 0);
    EXPECT_EQ(tabs.addItem("Ftp"), 1);
    // A child made directly on the tab control rather than on a page; switching items must not
    // hide it.
    QWidget always(&tabs);
    // Showing the parent makes isVisible reflect the real state of the pages.
    parent.show();
    QSignalSpy changes(&tabs, &TabControl::selectedChanged);

    EXPECT_EQ(tabs.selectedItem(), 0);
    EXPECT_TRUE(tabs.page(0)->isVisible());
    EXPECT_FALSE(tabs.page(1)->isVisible());
    // The page area starts below the tab bar.
    EXPECT_GT(tabs.pageRect().top(), tabs.findChild<QTabBar*>()->geometry().bottom());

    tabs.setSelectedItem(1);
    EXPECT_FALSE(tabs.page(0)->isVisible());
    EXPECT_TRUE(tabs.page(1)->isVisible());
    EXPECT_TRUE(always.isVisible());
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 1);

    // An item that does not exist is ignored, and the selection stays on 1.
    tabs.setSelectedItem(5);
    EXPECT_EQ(tabs.selectedItem(), 1);
    EXPECT_EQ(tabs.itemCaption(1), QString("Ftp"));
}

TEST(PopupMenu, ASeparatorShowsNoText)
{
    controls::PopupMenu menu(nullptr, "mnu");
    menu.addItem("miOpen", "Open");
    // A "-" caption makes a separator and leaves it with no text.
    menu.addItem("miS1", "-");
    ASSERT_TRUE(menu.item("miS1")->isSeparator());
    EXPECT_EQ(menu.item("miS1")->text(), QString());
    EXPECT_EQ(menu.item("miOpen")->text(), "Open");
}

TEST(FitTexts, ATextTooWideForItsPlaceWidensTheFormKeepingOrderAndAlignment)
{
    // Two rows: a label column at 240 twips and a field column at 1200, as the forms lay them out.
    controls::Form form("frmFit");
    // 3000 by 900 twips is 200 by 60 pixels; the labels start at 16 pixels and the buttons at 1200
    // twips, that is 80 pixels, each 900 twips (60 pixels) wide.
    form.setClientSizeTwips(3000, 900);
    auto* first = new controls::Label(&form, "lblFirst");
    controls::place(first, 240, 120, 900, 255);
    auto* second = new controls::Label(&form, "lblSecond");
    controls::place(second, 240, 480, 900, 255);
    auto* field = new controls::PushButton(&form, "btnField");
    controls::place(field, 1200, 120, 900, 375);
    auto* other = new controls::PushButton(&form, "btnOther");
    controls::place(other, 1200, 480, 900, 375);
    first->setCaption("A");
    second->setCaption("A caption much wider than its place");
    field->setCaption("OK");
    other->setCaption("Cancel");
    const int formWidth = form.width();
    // The texts are fitted when the form is shown: only after this is the second label wide enough
    // for its caption and the form wider than before, with both columns still lined up and the
    // button column still to the right of the labels.
    form.showModeless();
    EXPECT_EQ(controls::textOverflow(second), 0);
    EXPECT_GT(form.width(), formWidth);
    EXPECT_EQ(first->x(), second->x());
    EXPECT_EQ(field->x(), other->x());
    EXPECT_GE(field->x(), second->geometry().right());
    EXPECT_LE(other->geometry().right(), form.width());
    // Only widths change: the 255-twip height stays 17 pixels.
    EXPECT_EQ(second->height(), controls::twipsToPixels(255));

    // Shown again, nothing changes.
    const QRect placed = other->geometry();
    form.hide();
    form.showModeless();
    EXPECT_EQ(other->geometry(), placed);
}
