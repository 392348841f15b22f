/*
 * Checks that LoadResString returns message texts by number, that some numbers share one text,
 * that an unknown number such as 4242 yields an empty string, and that message 2312 carries the
 * default lock password from the current settings; loadCaption reads the same table.
 */
#include "Settings.h"
#include "controls/Captions.h"
#include "modMessages.h"

#include <gtest/gtest.h>

TEST(Messages, LoadedByNumber)
{
    EXPECT_EQ(LoadResString(1101), QString("OK(&O)"));
    EXPECT_EQ(LoadResString(1516), LoadResString(1524));
    EXPECT_EQ(LoadResString(2021), QString("Please Input Password"));
    EXPECT_EQ(LoadResString(2023), LoadResString(2021));
    EXPECT_EQ(LoadResString(3135), QString("Sorry, Passwords do not match."));
    EXPECT_EQ(LoadResString(1541), QString("Sorry, you do not have permissions to modify the lib.\r\n"));
    EXPECT_EQ(LoadResString(3132), QString("Please specify deploy folder!\r\n"));
    EXPECT_EQ(LoadResString(1551), QString("Password modification to the files\r\n in the lib..."));
    EXPECT_EQ(LoadResString(4242), QString());
}

TEST(Messages, DefaultPasswordEntryFollowsTheSetting)
{
    EXPECT_EQ(LoadResString(2312), QString("The default password is: 684"));
    BuiltInSettings s = compiledSettings();
    s.defaultLockPassword = "9999";
    setSettings(s);
    EXPECT_EQ(LoadResString(2312), QString("The default password is: 9999"));
    // Restored so later tests see the compiled settings again.
    setSettings(compiledSettings());
}

TEST(Messages, FormCaptionsComeFromTheMessageTable)
{
    EXPECT_EQ(controls::loadCaption(2312), QString("The default password is: 684"));
}
