/*
 * Checks MsgBox against a MessageBoxAnswers queue: answers are taken in order, each box is
 * recorded with its text, title, buttons, icon and answer, and a box with nothing queued takes its
 * harmless answer. An answer the buttons do not offer is counted in wrongAnswers and replaced by
 * the harmless one, and an inner queue takes over for as long as it exists.
 */
#include "controls/MessageBox.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace controls;

TEST(MessageBox, AnswersInOrderAndRecordsEveryBox)
{
    MessageBoxAnswers answers;
    answers.answer(MsgResult::No).answer(MsgResult::Cancel);
    EXPECT_EQ(MsgBox("delete?", MsgButtons::YesNo, "Dossara", MsgIcon::Question), MsgResult::No);
    EXPECT_EQ(MsgBox("save?", MsgButtons::YesNoCancel, "Dossara"), MsgResult::Cancel);
    // With the queue empty, OK on its own gives OK and OKCancel gives Cancel.
    EXPECT_EQ(MsgBox("done", MsgButtons::OK, "Title"), MsgResult::OK);             // none queued: harmless
    EXPECT_EQ(MsgBox("go on?", MsgButtons::OKCancel, "Title"), MsgResult::Cancel); // harmless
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

TEST(MessageBox, AnAnswerTheBoxDoesNotOfferIsMarkedAndTheHarmlessOneTaken)
{
    MessageBoxAnswers answers;
    answers.answer(MsgResult::Yes);
    EXPECT_EQ(MsgBox("text", MsgButtons::OKCancel, "t"), MsgResult::Cancel);
    EXPECT_EQ(answers.wrongAnswers(), 1);
}

TEST(MessageBox, NestedAnswersTakeOverAndGiveBack)
{
    MessageBoxAnswers outer;
    {
        MessageBoxAnswers inner;
        // While inner exists, boxes go to it and not to outer; once it is gone outer records
        // again, so outer sees only "outer".
        inner.answer(MsgResult::Cancel);
        MsgBox("inner", MsgButtons::OKCancel, "t");
        EXPECT_EQ(inner.shown().size(), 1);
    }
    MsgBox("outer", MsgButtons::OK, "t");
    EXPECT_EQ(outer.texts(), QList<QString>{"outer"});
}

namespace {
// Points at the current case's list; recordMessage writes through it, so it must be set before the
// handler is installed.
QStringList* logged = nullptr;
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    logged->append(text);
}
} // namespace

TEST(MessageBox, WithNobodyToAnswerItTakesTheHarmlessAnswerAndSaysSo)
{
    const struct
    {
        MsgButtons buttons;
        MsgResult answer;
        const char* name;
    } cases[] = {
        {MsgButtons::YesNo, MsgResult::No, "No"},
        {MsgButtons::YesNoCancel, MsgResult::Cancel, "Cancel"},
        {MsgButtons::OKCancel, MsgResult::Cancel, "Cancel"},
        {MsgButtons::OK, MsgResult::OK, "OK"},
    };
    for (const auto& c : cases) {
        QStringList messages;
        logged = &messages;
        const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
        const MsgResult answer = MsgBox("You sure you want to delete?", c.buttons, "t");
        // The previous handler comes back right after the one box, so only that box's message is
        // captured.
        qInstallMessageHandler(previous);
        EXPECT_EQ(answer, c.answer) << c.name;
        ASSERT_EQ(messages.size(), 1) << c.name;
        EXPECT_TRUE(messages.first().contains("You sure you want to delete?")) << messages.first().toStdString();
        // The message names the box's text and ends with the answer taken: No for YesNo, Cancel
        // wherever it is offered, and OK for OK on its own.
        EXPECT_TRUE(messages.first().endsWith(QString("answered ") + c.name)) << messages.first().toStdString();
    }
}
