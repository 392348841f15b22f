#pragma once

#include "controls/ControlsExport.h"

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

struct CONTROLS_EXPORT MessageShown
{
    QString text;
    QString title;
    MsgButtons buttons = MsgButtons::OK;
    MsgIcon icon = MsgIcon::None;
    MsgResult answer = MsgResult::OK;
};

// Shows a modal message box over the active window and returns the button pressed; Enter presses the first
// button. Escape answers Cancel where the box offers it, OK on an OK box, No on a Yes/No box.
CONTROLS_EXPORT MsgResult MsgBox(const QString& text, MsgButtons buttons, const QString& title,
                                 MsgIcon icon = MsgIcon::None);

// The answer that changes nothing: No on a Yes/No box, Cancel where the box offers it, OK on an OK box. A box
// that nobody can answer takes it.
CONTROLS_EXPORT MsgResult harmlessAnswer(MsgButtons buttons);
// The first button of a box: what Enter presses.
CONTROLS_EXPORT MsgResult defaultAnswer(MsgButtons buttons);
CONTROLS_EXPORT bool offers(MsgButtons buttons, MsgResult answer);

// While an object of this class lives, MsgBox shows nothing: it records the box and answers with the next queued
// answer, or with the harmless answer when none is queued. An answer the box does not offer is a fault of the
// test: the harmless answer is taken and the box is marked in wrongAnswers(). Objects nest; the newest answers.
// There is one queue per process: it answers the boxes of every module the process has loaded.
class CONTROLS_EXPORT MessageBoxAnswers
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
