/*
 * MsgBox gets its answer in one of three ways. It asks the innermost MessageBoxAnswers when one
 * exists. On the offscreen platform it returns a harmless answer with a warning. Otherwise it
 * shows a QMessageBox and waits. Each MessageBoxAnswers links itself in when constructed and
 * restores the previous one when destroyed, so they must be destroyed in reverse order of
 * creation. Queued answers are taken first in, first out. An answer the box does not offer counts
 * as wrong and is replaced by the harmless one, and every box is recorded.
 */
#include "MessageBox.h"

#include "Logging.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace controls {
namespace {

// A reference to the pointer, so the constructor and destructor of MessageBoxAnswers can replace
// it.
MessageBoxAnswers*& answering()
{
    static MessageBoxAnswers* current = nullptr;
    return current;
}

// The order matters: the first entry becomes the default button and the defaultAnswer.
QList<MsgResult> buttonsOf(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OK:
        return {MsgResult::OK};
    case MsgButtons::OKCancel:
        return {MsgResult::OK, MsgResult::Cancel};
    case MsgButtons::YesNo:
        return {MsgResult::Yes, MsgResult::No};
    case MsgButtons::YesNoCancel:
        return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    }
    // Reached only for a value outside the enumeration, which then behaves like OK.
    return {MsgResult::OK};
}

QMessageBox::StandardButton standardButton(MsgResult result)
{
    switch (result) {
    case MsgResult::OK:
        return QMessageBox::Ok;
    case MsgResult::Cancel:
        return QMessageBox::Cancel;
    case MsgResult::Yes:
        return QMessageBox::Yes;
    case MsgResult::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

const char* answerName(MsgResult result)
{
    switch (result) {
    case MsgResult::OK:
        return "OK";
    case MsgResult::Cancel:
        return "Cancel";
    case MsgResult::Yes:
        return "Yes";
    case MsgResult::No:
        return "No";
    }
    return "?";
}

QMessageBox::Icon standardIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None:
        return QMessageBox::NoIcon;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

MsgResult showOnScreen(const QString& text, MsgButtons buttons, const QString& title, MsgIcon icon)
{
    // A modal widget is preferred as owner, so the box stacks above an open modal form; the owner
    // may end up null.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    QMessageBox box(standardIcon(icon), title, text, QMessageBox::NoButton, owner);
    const QList<MsgResult> offered = buttonsOf(buttons);
    QList<QPair<QAbstractButton*, MsgResult>> pushButtons;
    for (MsgResult result : offered)
        pushButtons.append({box.addButton(standardButton(result)), result});
    // For YesNoCancel the first button, Yes, is the default, so Enter answers Yes.
    box.setDefaultButton(qobject_cast<QPushButton*>(pushButtons.first().first));
    // Escape answers Cancel when it is offered and OK for a lone OK; for YesNo no escape button is
    // set.
    if (offers(buttons, MsgResult::Cancel))
        box.setEscapeButton(box.button(QMessageBox::Cancel));
    else if (buttons == MsgButtons::OK)
        box.setEscapeButton(box.button(QMessageBox::Ok));
    // A short text makes a narrow box, whose title bar then shows the title as "...": the box is made as wide as
    // the title and the title bar's buttons need. (The box sizes itself; only its layout takes a wish.)
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title);
        // The spacer fills a new bottom row across every column, which sets a minimum width
        // without moving the existing items.
        grid->addItem(new QSpacerItem(titleWidth + 120, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    // clickedButton is null when no button was pressed, so the loop then falls through.
    for (const auto& [button, result] : pushButtons) {
        if (box.clickedButton() == button)
            return result;
    }
    // A box left without a button press answers Cancel when Cancel is offered, otherwise the first
    // button; for YesNo that is Yes.
    return offers(buttons, MsgResult::Cancel) ? MsgResult::Cancel : defaultAnswer(buttons);
}

} // namespace

// For example, YesNo gives No and OKCancel gives Cancel: never the answer that acts.
MsgResult harmlessAnswer(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OK:
        return MsgResult::OK;
    case MsgButtons::YesNo:
        return MsgResult::No;
    case MsgButtons::OKCancel:
    case MsgButtons::YesNoCancel:
        return MsgResult::Cancel;
    }
    return MsgResult::Cancel;
}

MsgResult defaultAnswer(MsgButtons buttons)
{
    return buttonsOf(buttons).first();
}

bool offers(MsgButtons buttons, MsgResult answer)
{
    return buttonsOf(buttons).contains(answer);
}

MsgResult MsgBox(const QString& text, MsgButtons buttons, const QString& title, MsgIcon icon)
{
    if (MessageBoxAnswers* answers = answering())
        return answers->take(text, buttons, title, icon);
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // Nobody could press a button here; a box that waited would wait forever, and its first button may
        // well be "Yes" to a deletion.
        const MsgResult answer = harmlessAnswer(buttons);
        qCWarning(lcControls, "Message box \"%s\" shown with nobody to answer it: answered %s", qPrintable(text),
                  answerName(answer));
        return answer;
    }
    return showOnScreen(text, buttons, title, icon);
}

MessageBoxAnswers::MessageBoxAnswers() : m_previous(answering())
{
    // The new object hides the current answerer until its own destructor puts that answerer back.
    answering() = this;
}

MessageBoxAnswers::~MessageBoxAnswers()
{
    answering() = m_previous;
}

MessageBoxAnswers& MessageBoxAnswers::answer(MsgResult result)
{
    m_answers.append(result);
    // Returning *this lets calls chain, as in answer(Yes).answer(No).
    return *this;
}

QList<QString> MessageBoxAnswers::texts() const
{
    QList<QString> result;
    for (const MessageShown& box : m_shown)
        result.append(box.text);
    return result;
}

MsgResult MessageBoxAnswers::take(const QString& text, MsgButtons buttons, const QString& title, MsgIcon icon)
{
    // With an empty queue, the harmless answer is used.
    MsgResult result = harmlessAnswer(buttons);
    if (!m_answers.isEmpty()) {
        // A rejected answer is still consumed, so each remaining queued answer stays paired with
        // the box it was queued for.
        const MsgResult queued = m_answers.takeFirst();
        if (offers(buttons, queued))
            result = queued;
        else
            ++m_wrong;
    }
    m_shown.append(MessageShown{text, title, buttons, icon, result});
    return result;
}

} // namespace controls
