/*
 * Checks the launcher's startup form: the library list and its column widths, and which
 * application button is checked from the command line and the stored flags. It also checks how row
 * clicks change the current library in memory only, and how a wrong lock password blocks every
 * button. Further tests cover deletion's effect on the current library and that each launcher form
 * shows its texts uncut. Tests use the fixture's launcher, or a CLauncher of their own built from
 * folders() when a case must load after storeConfig.
 */
#include "LauncherFixture.h"
#include "TextFit.h"
#include "controls/TabControl.h"
#include "frmLib.h"
#include "frmPasswordModify.h"
#include "frmPasswordProgress.h"
#include "modMessages.h"

#include "controls/ListView.h"
#include "controls/PushButton.h"
#include "controls/Twips.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using controls::Form;

namespace {

// Collects the row's text and then SubItems(1) up to the last column; with four columns that makes
// four strings.
QStringList rowTexts(const controls::ListView& list, int row)
{
    QStringList texts{list.listItems()(row).Text()};
    for (int i = 1; i < list.columnHeaders().Count(); ++i)
        texts << list.listItems()(row).SubItems(i);
    return texts;
}

// Clicks at the row's place in the viewport, so the form's own click handling runs as it would for
// a user.
void clickRow(frmStartup& form, int row)
{
    QTest::mouseClick(form.lvLib->viewport(), Qt::LeftButton, {},
                      form.lvLib->itemPosition(form.lvLib->listItems()(row)));
}

} // namespace

TEST_F(LauncherTest, FirstRunListsTheShippedLibrariesWithTheirColumns)
{
    frmStartup& form = startup();
    const controls::ListView& list = *form.lvLib;
    EXPECT_EQ(form.windowTitle(), "Dossara");
    ASSERT_EQ(list.columnHeaders().Count(), 4);
    // Column header texts are 1-based.
    EXPECT_EQ(QStringList({list.columnHeaders().Text(1), list.columnHeaders().Text(2), list.columnHeaders().Text(3),
                           list.columnHeaders().Text(4)}),
              QStringList({"Lib Name", "Folder", "Encrypted", "ReadOnly"}));
    // Every header shows whole; the folder column, the widest, gives the others the room they need.
    EXPECT_LE(list.columnHeaders().WidthTwips(2), 3600);
    // Column widths in twips, summed and then converted to pixels, so the whole header row must
    // fit the viewport.
    int total = 0;
    for (int column = 1; column <= 4; ++column)
        total += list.columnHeaders().WidthTwips(column);
    EXPECT_LE(controls::twipsToPixels(total), list.viewport()->width());
    ASSERT_EQ(list.listItems().Count(), 3);
    const auto config = launcher().config().getConfigVO();
    // PublicLib: its root folder, not encrypted, not read-only.
    EXPECT_EQ(rowTexts(list, 1), QStringList({"PublicLib", config->libList()[0]->rootFolder(), "No", "No"}));
    EXPECT_EQ(rowTexts(list, 2).mid(2), QStringList({"Yes", "No"}));
    EXPECT_EQ(list.listItems()(2).Text(), "SecretLib");
    const auto ftp = config->libList()[2];
    // An FTP library's folder shows its server alone when the root is empty, else the server and
    // root joined by "/".
    EXPECT_EQ(rowTexts(list, 3).mid(0, 2),
              QStringList({"FtpLib", ftp->rootFolder().isEmpty() ? ftp->ftpServer()
                                                                 : ftp->ftpServer() + "/" + ftp->rootFolder()}));
    // The current library's row is selected; no row carries the marker before a click.
    EXPECT_EQ(list.SelectedItem().Index(), 1);
    // Icon 0 means no marker.
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(list.listItems()(row).SmallIcon(), 0);
    EXPECT_FALSE(form.btnPassword->isVisibleTo(&form)); // PublicLib is not encrypted
    EXPECT_TRUE(form.btnWord->isChecked());
    EXPECT_EQ(QStringList({form.btnAdd->text(), form.btnOK->text(), form.btnClose->text()}),
              QStringList({"Add", "OK(&O)", "Close(&C)"}));
}

// Only an exact "excel" or "ppt" picks another button. Differing case, trailing spaces, "word" and
// an empty line all leave Word checked.
TEST_F(LauncherTest, CommandLineChoosesTheApplicationOnlyWhenItIsExact)
{
    struct Case
    {
        const char* commandLine;
        const char* checked;
    };
    for (const Case& c : {Case{"excel", "btnExcel"}, Case{"ppt", "btnPowerPoint"}, Case{"", "btnWord"},
                          Case{"word", "btnWord"}, Case{"Excel", "btnWord"}, Case{"excel ", "btnWord"}}) {
        // A fresh launcher each case, since the command line is read by Load.
        launcher::CLauncher own(folders());
        ASSERT_TRUE(own.Load(c.commandLine));
        frmStartup& form = own.startup();
        QStringList checked;
        for (controls::PushButton* b : {form.btnWord, form.btnExcel, form.btnPowerPoint})
            if (b->isChecked())
                checked << b->objectName();
        EXPECT_EQ(checked, QStringList({c.checked})) << c.commandLine;
    }
}

TEST_F(LauncherTest, OnlyEnabledChoicesShowAndTheChoiceIsAlwaysAVisibleOne)
{
    struct Case
    {
        bool word, excel, ppt;
        const char* checked;
    };
    for (const Case& c : {Case{false, true, true, "btnExcel"}, Case{false, false, true, "btnPowerPoint"},
                          Case{true, false, false, "btnWord"}}) {
        // Stored before the launcher is built, so Load reads the changed flags.
        storeConfig([&](TConfigVO& config) {
            config.setIsWordLib(c.word);
            config.setIsExcelLib(c.excel);
            config.setIsPowerPointLib(c.ppt);
        });
        launcher::CLauncher own(folders());
        ASSERT_TRUE(own.Load({}));
        frmStartup& form = own.startup();
        EXPECT_EQ(form.btnWord->isVisibleTo(&form), c.word);
        EXPECT_EQ(form.btnExcel->isVisibleTo(&form), c.excel);
        EXPECT_EQ(form.btnPowerPoint->isVisibleTo(&form), c.ppt);
        auto* checked = form.findChild<controls::PushButton*>(c.checked);
        EXPECT_TRUE(checked->isChecked()) << c.checked;
        EXPECT_TRUE(checked->isVisibleTo(&form));
        // Hidden buttons leave no gap, so the checked one takes the first place.
        EXPECT_EQ(checked->x(), controls::twipsToPixels(240)) << c.checked; // in the first place
    }
}

TEST_F(LauncherTest, RowClickMarksTheRowAndMakesItCurrentInMemoryOnly)
{
    frmStartup& form = startup();
    form.show();
    const QByteArray before = configFiles();
    // The marker takes no room of its own: the rows stay where the pointer found them, also with a desktop font
    // smaller than the marker.
    QFont small = form.lvLib->font();
    small.setPixelSize(9);
    form.lvLib->setFont(small);
    const auto rowPlaces = [&form] {
        QList<QPoint> places;
        for (int row = 1; row <= form.lvLib->listItems().Count(); ++row)
            places << form.lvLib->itemPosition(form.lvLib->listItems()(row));
        return places;
    };
    const QList<QPoint> places = rowPlaces();
    // Row 1 is already current; clicking it must not move any row.
    clickRow(form, 1);
    EXPECT_EQ(rowPlaces(), places);
    clickRow(form, 2);
    // Icon 2 marks the clicked row, and icon 1 a row that was current before.
    EXPECT_EQ(form.lvLib->listItems()(2).SmallIcon(), 2);
    EXPECT_EQ(form.lvLib->listItems()(1).SmallIcon(), 1);
    // The current library follows the click in memory, while the final file comparison shows
    // nothing was stored.
    EXPECT_EQ(launcher().config().libIndex(), 2);
    EXPECT_TRUE(form.btnPassword->isVisibleTo(&form)); // SecretLib is encrypted
    clickRow(form, 3);
    EXPECT_EQ(form.lvLib->listItems()(2).SmallIcon(), 1);
    EXPECT_EQ(form.lvLib->listItems()(3).SmallIcon(), 2);
    EXPECT_FALSE(form.btnPassword->isVisibleTo(&form));
    EXPECT_EQ(rowPlaces(), places);
    EXPECT_EQ(configFiles(), before);
}

TEST_F(LauncherTest, AWrongLockPasswordStopsEveryButtonAndChangesNothing)
{
    storeConfig([](TConfigVO& config) { config.setLibIndex(2); }); // SecretLib, lock password "684"
    struct Case
    {
        const char* button;
        bool answersDeleteQuestion;
    };
    for (const Case& c :
         {Case{"btnOK", false}, Case{"btnModify", false}, Case{"btnDelete", true}, Case{"btnPassword", false}}) {
        // A launcher of its own per button, so a refused earlier button leaves no state and
        // modifies starts at 0.
        const auto made = makeLauncher();
        launcher::CLauncher& own = *made;
        frmStartup& form = own.startup();
        ASSERT_EQ(form.lvLib->SelectedItem().Index(), 2);
        const QByteArray before = configFiles();
        controls::MessageBoxAnswers answers;
        // Delete asks its question first; answering Yes lets it reach the lock prompt.
        if (c.answersDeleteQuestion)
            answers.answer(controls::MsgResult::Yes);
        // "685" differs from SecretLib's "684", so every button must be refused.
        answerPrompt(driver, "685", true);
        form.findChild<controls::PushButton*>(c.button)->click();
        // The refusal is the last message; for Delete it follows the delete question.
        EXPECT_EQ(answers.texts().last(), LoadResString(1204)) << c.button;
        EXPECT_EQ(configFiles(), before) << c.button;
        EXPECT_FALSE(own.libDialog().isVisible());
        EXPECT_TRUE(own.isStartupLoaded()) << c.button; // OK did not end the launcher
        // A refused password button never reaches ShowModify.
        EXPECT_EQ(static_cast<RecordingLockChange&>(own.lockChange()).modifies, 0);
    }
    // Every queued prompt step was used, so each button asked for the password exactly once.
    EXPECT_EQ(driver.unusedSteps(), 0);
    EXPECT_FALSE(driver.shown().contains("frmLib"));
}

TEST_F(LauncherTest, DeletingKeepsTheCurrentLibraryOrLeavesNoneCurrent)
{
    struct Case
    {
        int current;
        int deleted;
        int currentAfter; // 0: none
    };
    // Deleting a library before the current one moves the current number down by one. Deleting one
    // after it keeps the number, and deleting the current library itself leaves none current.
    for (const Case& c : {Case{3, 1, 2}, Case{1, 3, 1}, Case{3, 3, 0}}) {
        storeConfig([&](TConfigVO& config) {
            config.setLibIndex(static_cast<qint16>(c.current));
            // Encryption is cleared so Delete asks no lock password.
            for (const auto& lib : config.libList())
                lib->setIsEncrypted(false);
        });
        // The current library's name, to show the same library is still current after the delete.
        const QString currentName = stored()->libList()[c.current - 1]->name();
        launcher::CLauncher own(folders());
        ASSERT_TRUE(own.Load({}));
        frmStartup& form = own.startup();
        form.lvLib->listItems()(c.deleted).setSelected(true);
        controls::MessageBoxAnswers answers;
        answers.answer(controls::MsgResult::Yes);
        form.btnDelete->click();
        EXPECT_EQ(answers.texts(), QList<QString>({LoadResString(2502)}));
        const auto after = stored();
        EXPECT_EQ(after->libList().size(), 2);
        EXPECT_EQ(after->libIndex(), c.currentAfter);
        if (c.currentAfter > 0) {
            EXPECT_EQ(after->libList()[c.currentAfter - 1]->name(), currentName);
        }
        EXPECT_EQ(form.lvLib->listItems().Count(), 2);
        // With no current library, no row is selected, which reads as index 0.
        EXPECT_EQ(form.lvLib->SelectedItem().Index(), c.currentAfter == 0 ? 0 : c.currentAfter);
        // The list is stored whole again for the next case.
        QFile::remove(dataFolder() + "list.dat");
    }
}

TEST_F(LauncherTest, DeleteAnsweredNoAndOkWithoutARowChangeNothing)
{
    frmStartup& form = startup();
    storeConfig([](TConfigVO&) {});
    const QByteArray before = configFiles();
    boxes.answer(controls::MsgResult::No);
    form.btnDelete->click();
    // With no row selected, OK shows its message and Modify does nothing at all.
    form.lvLib->listItems()(1).setSelected(false);
    form.btnOK->click();
    form.btnModify->click(); // no row: nothing at all
    // Only the delete question and OK's message appear; no form was shown.
    EXPECT_EQ(boxes.texts(), QList<QString>({LoadResString(2502), LoadResString(1231)}));
    EXPECT_EQ(configFiles(), before);
    EXPECT_EQ(form.lvLib->listItems().Count(), 3);
    EXPECT_TRUE(driver.shown().isEmpty());
}

TEST_F(LauncherTest, AnEncryptedLibraryWithoutLockPasswordAsksForNone)
{
    storeConfig([](TConfigVO& config) {
        // SecretLib keeps its encryption but loses its lock password.
        config.libList()[1]->setOpenPassword(QString());
        config.setLibIndex(2);
    });
    frmStartup& form = startup();
    form.btnPassword->click();
    // The password button goes straight to ShowModify without showing any prompt form.
    EXPECT_EQ(password->modifies, 1);
    EXPECT_TRUE(driver.shown().isEmpty());
}

TEST_F(LauncherTest, TheLaunchersFormsShowEveryTextWhole)
{
    frmLib& lib = launcher().libDialog();
    frmPasswordModify modify(launcher().config());
    frmPasswordProgress progress(launcher().config(), launcher().config().curLib());
    // Each form is paired with a step that prepares it; frmLib appears twice, once for each tab.
    const std::vector<std::pair<controls::Form*, std::function<void()>>> forms = {
        {&startup(), [] {}},
        {&lib, [&] { lib.TabControl2->setSelectedItem(0); }},
        {&lib, [&] { lib.TabControl2->setSelectedItem(1); }},
        {&modify, [] {}},
        {&progress, [] {}},
    };
    for (const auto& [form, prepare] : forms) {
        SCOPED_TRACE(form->objectName().toStdString());
        prepare();
        // Shown modeless so layout happens without blocking the test; cutTexts lists every text
        // that does not fit whole.
        form->showModeless();
        EXPECT_EQ(testsupport::cutTexts(form), QStringList());
        form->hide();
    }
}
