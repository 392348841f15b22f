#include "controls/MessageBox.h"

#include <gtest/gtest.h>

using namespace controls;

TEST(MessageBox, AnswersInOrderAndRecordsEveryBox)
{
    MessageBoxAnswers answers;
    answers.answer(MsgResult::No).answer(MsgResult::Cancel);
    EXPECT_EQ(MsgBox("delete?", MsgButtons::YesNo, "Dossara", MsgIcon::Question), MsgResult::No);
    EXPECT_EQ(MsgBox("save?", MsgButtons::YesNoCancel, "Dossara"), MsgResult::Cancel);
    EXPECT_EQ(MsgBox("done", MsgButtons::OK, "Title"), MsgResult::OK);         // none queued: first button
    EXPECT_EQ(MsgBox("go on?", MsgButtons::OKCancel, "Title"), MsgResult::OK); // first button
    ASSERT_EQ(answers.shown().size(), 4);
    EXPECT_EQ(answers.texts(), (QList<QString>{"delete?", "save?", "done", "go on?"}));
    const MessageShown& first = answers.shown().first();
    EXPECT_EQ(first.title, QString("Dossara"));
    EXPECT_EQ(first.buttons, MsgButtons::YesNo);
    EXPECT_EQ(first.icon, MsgIcon::Question);
    EXPECT_EQ(first.answer, MsgResult::No);
    EXPECT_EQ(answers.unusedAnswers(), 0);
    EXPECT_EQ(answers.wrongAnswers(), 0);
}

TEST(MessageBox, AnAnswerTheBoxDoesNotOfferIsMarkedAndTheFirstButtonTaken)
{
    MessageBoxAnswers answers;
    answers.answer(MsgResult::Yes);
    EXPECT_EQ(MsgBox("text", MsgButtons::OKCancel, "t"), MsgResult::OK);
    EXPECT_EQ(answers.wrongAnswers(), 1);
}

TEST(MessageBox, NestedAnswersTakeOverAndGiveBack)
{
    MessageBoxAnswers outer;
    {
        MessageBoxAnswers inner;
        inner.answer(MsgResult::Cancel);
        MsgBox("inner", MsgButtons::OKCancel, "t");
        EXPECT_EQ(inner.shown().size(), 1);
    }
    MsgBox("outer", MsgButtons::OK, "t");
    EXPECT_EQ(outer.texts(), QList<QString>{"outer"});
}

TEST(MessageBox, WithNobodyToAnswerItDoesNotWait)
{
    EXPECT_EQ(MsgBox("nobody", MsgButtons::YesNo, "t"), MsgResult::Yes);
}
