/*
 * Finds form texts that do not fit their controls or cannot be drawn in any installed font.
 * cutTexts walks every descendant widget of the form: labels are measured by labelCut, buttons by
 * buttonRoom, and tree-view headers inline. Labels and buttons with text are then checked against
 * each ancestor up to the form, to see whether they reach outside it. undrawnTexts lays out each
 * label's or button's visible characters in the control's font and looks for the empty glyph. Both
 * return one readable line per finding, so a test can compare the result with an empty list and
 * print every problem at once.
 */
#include "TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QTreeView>

namespace testsupport {
namespace {

// Uses the object name, so a control without one is reported as ": ...".
QString describe(const QWidget* control, const QString& text, const QString& why)
{
    return QStringLiteral("%1: \"%2\" %3").arg(control->objectName(), text, why);
}

// Why a label cuts its text, or "" when it shows it whole.
QString labelCut(const QLabel& label)
{
    // The room is the contents rectangle shrunk by the label's margin on every side; with margin 2
    // and contents 100 x 20 it is 96 x 16.
    const QFontMetrics fm(label.font());
    const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    const int flags = int(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
    // Giving the room's width lets word wrap break lines where the label would. The 10000 px
    // height leaves the needed height unbounded, so a wrapped text that needs more lines than fit
    // shows up as too tall.
    const QRect needed = fm.boundingRect(QRect(0, 0, room.width(), 10000), flags, label.text());
    // Either direction counts: too wide for unwrapped text, too tall for wrapped text.
    if (needed.width() > room.width() || needed.height() > room.height())
        return QStringLiteral("needs %1 x %2 px, has %3 x %4")
            .arg(needed.width())
            .arg(needed.height())
            .arg(room.width())
            .arg(room.height());
    // An empty string means the text fits; cutTexts reports only a non-empty reason.
    return {};
}

// Returns {room, needed width}. The room is the width of the style's contents rectangle for this
// kind of button, less the menu arrow when a push button has a menu.
std::pair<int, int> buttonRoom(const QAbstractButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    // Check boxes and radio buttons have their own contents rectangle, which leaves out the
    // indicator; every other button is measured as a push button.
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(&button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(&button))
        contents = QStyle::SE_RadioButtonContents;
    int room = button.style()->subElementRect(contents, &option, &button).width();
    const auto* push = qobject_cast<const QPushButton*>(&button);
    if (push && push->menu())
        room -= button.style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, &button);
    // Qt::TextShowMnemonic leaves out the '&' marker, so "Uninstall(&U)" is measured as
    // "Uninstall(U)", the text as drawn.
    return {room, QFontMetrics(button.font()).size(Qt::TextShowMnemonic, button.text()).width()};
}

} // namespace

QStringList cutTexts(const QWidget* form)
{
    QStringList cut;
    for (const QWidget* control : form->findChildren<const QWidget*>()) {
        QString text;
        QString why;
        // Only labels with text are measured. An empty label has nothing that could be cut.
        if (const auto* label = qobject_cast<const QLabel*>(control); label && !label->text().isEmpty()) {
            text = label->text();
            why = labelCut(*label);
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(control);
                   button && !button->text().isEmpty() && !qobject_cast<const QWidget*>(button->parent())
                                                               ->inherits("QTabBar")) {
            // Buttons that belong to a tab bar are skipped by the condition above; only the form's
            // own buttons are measured.
            text = button->text();
            const auto [room, width] = buttonRoom(*button);
            if (width > room)
                why = QStringLiteral("%1 px of room for %2").arg(room).arg(width);
        } else if (const auto* view = qobject_cast<const QTreeView*>(control); view && !view->isHeaderHidden()) {
            const QHeaderView* header = view->header();
            const QFontMetrics fm(header->font());
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int i = 0; i < header->count(); ++i) {
                const QString title = view->model()->headerData(i, Qt::Horizontal).toString();
                // A section needs the title's advance plus the header margin on both sides. A 60
                // px title with margin 4 needs 68; a 64 px section is reported as "header 64 px
                // for 68".
                const int needed = fm.horizontalAdvance(title) + 2 * margin;
                if (header->sectionSize(i) < needed)
                    cut << describe(view, title, QStringLiteral("header %1 px for %2").arg(header->sectionSize(i))
                                                     .arg(needed));
            }
            // Tree views report their own lines and do not go through the reason and containment
            // checks below.
            continue;
        } else {
            // Widgets other than labels, buttons and tree views carry no text to check.
            continue;
        }
        if (!why.isEmpty())
            cut << describe(control, text, why);
        // Walks up the parents until the form. The first ancestor whose rectangle does not hold
        // the whole control is named, and the walk stops there. A control can therefore give two
        // lines: one for its own room and one for reaching outside.
        for (const QWidget* outer = control->parentWidget(); outer; outer = outer->parentWidget()) {
            if (!outer->rect().contains(QRect(control->mapTo(outer, QPoint(0, 0)), control->size()))) {
                cut << describe(control, text, QStringLiteral("reaches outside %1").arg(outer->objectName()));
                break;
            }
            // Stopping at the form keeps widgets above it out of the check.
            if (outer == form)
                break;
        }
    }
    return cut;
}

QStringList undrawnTexts(const QWidget* form)
{
    QStringList undrawn;
    // Widgets that are neither labels nor buttons keep an empty text and are skipped below.
    for (const QWidget* control : form->findChildren<const QWidget*>()) {
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(control))
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            text = button->text();
        QString drawn;
        // Only printable, non-space characters are laid out, so a text made only of spaces or
        // control characters is skipped.
        for (const QChar c : std::as_const(text)) {
            if (c.isPrint() && !c.isSpace())
                drawn += c;
        }
        if (drawn.isEmpty())
            continue;
        // The layout falls back from the control's font to any installed one; glyph 0 is the empty box.
        QTextLayout layout(drawn, control->font());
        // One line has to be created before glyphRuns() returns the shaped glyphs.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        bool missing = false;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (const quint32 glyph : run.glyphIndexes())
                missing = missing || glyph == 0;
        }
        // The line shows the text as stored, including any '&' mnemonic marker.
        if (missing)
            undrawn << QStringLiteral("%1: %2").arg(control->objectName(), text);
    }
    return undrawn;
}

} // namespace testsupport
