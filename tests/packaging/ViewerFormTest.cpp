// The viewers' password dialog, in a test program of its own: it links the viewers' static platform parts, which
// must not meet the shared ones of the other test programs in one process.
#include "TPasswordForm.h"
#include "TextFit.h"

#include <gtest/gtest.h>

TEST(ViewerPasswordForm, ShowsEveryTextWhole)
{
    TPasswordForm form;
    form.showModeless();
    EXPECT_EQ(testsupport::cutTexts(&form), QStringList());
}
