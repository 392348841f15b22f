#pragma once

#include <QList>
#include <QString>

// The one message-box service of every program. Forms and commands ask it; tests answer in advance through
// MessageBoxAnswers, so that no box ever waits for a person in a test.
namespace controls {

enum class MsgButtons
{
    OK,
    OKCancel,
    YesNo,
    YesNoCancel,
};

enum class MsgIcon
{
    None,
    Information,
    Question,
    Exclamation,
    Critical,
};

enum class MsgResult
{
    OK,
    Cancel,
    Yes,
    No,
};

struct MessageShown
{
    QString text;
    QString title;
    MsgButtons buttons = MsgButtons::OK;
    MsgIcon icon = MsgIcon::None;
    MsgResult answer = MsgResult::OK;
};

// Shows a modal message box over the active window and returns the button pressed; Enter presses the first
// button. Escape answers Cancel where the box offers it, OK on an OK box, No on a Yes/No box.
MsgResult MsgBox(const QString& text, MsgButtons buttons, const QString& title, MsgIcon icon = MsgIcon::None);

// The first button of a box: what Enter presses.
MsgResult defaultAnswer(MsgButtons buttons);
bool offers(MsgButtons buttons, MsgResult answer);

// While an object of this class lives, MsgBox shows nothing: it records the box and answers with the next queued
// answer, or with the box's first button when none is queued. An answer the box does not offer is a fault of the
// test: the box's first button is taken and the box is marked in wrongAnswers(). Objects nest; the newest answers.
class MessageBoxAnswers
{
public:
    MessageBoxAnswers();
    ~MessageBoxAnswers();
    MessageBoxAnswers(const MessageBoxAnswers&) = delete;
    MessageBoxAnswers& operator=(const MessageBoxAnswers&) = delete;

    MessageBoxAnswers& answer(MsgResult result);
    const QList<MessageShown>& shown() const { return m_shown; }
    // Texts of the boxes shown, in order.
    QList<QString> texts() const;
    int unusedAnswers() const { return static_cast<int>(m_answers.size()); }
    int wrongAnswers() const { return m_wrong; }

private:
    friend MsgResult MsgBox(const QString&, MsgButtons, const QString&, MsgIcon);
    MsgResult take(const QString& text, MsgButtons buttons, const QString& title, MsgIcon icon);

    QList<MsgResult> m_answers;
    QList<MessageShown> m_shown;
    int m_wrong = 0;
    MessageBoxAnswers* m_previous = nullptr;
};

} // namespace controls
