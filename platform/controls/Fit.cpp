/*
 * Measures how far label and button texts overflow their controls, and widens a form to fit them.
 * neededFactor walks the widget tree, skipping separate windows and not descending into widgets
 * that lay out their own parts, and keeps the largest ratio (width + overflow) / width. fitTexts
 * then scales by that factor plus 2% with stretch, which walks the tree the same way and scales
 * each child's left and right edges. The form's width grows by the same factor, as a fixed width
 * when its minimum and maximum widths agree.
 */
#include "Fit.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <cmath>

namespace controls {
namespace {

int labelOverflow(const QLabel& label)
{
    if (label.text().isEmpty() || label.textFormat() == Qt::RichText)
        return 0;
    const QFontMetrics fm(label.font());
    // The room is the contents width less the margin on both sides.
    const int room = label.contentsRect().width() - 2 * label.margin();
    const QStringList lines = label.text().split(QLatin1Char('\n'));
    // A word-wrapped label may break its lines only where its height has room for more of them.
    const int available = qMax(1, (label.contentsRect().height() - 2 * label.margin()) / fm.lineSpacing());
    if (label.wordWrap() && lines.size() < available)
        return 0;
    int widest = 0;
    for (const QString& line : lines)
        widest = qMax(widest, fm.horizontalAdvance(line));
    // Example: a widest line of 130 pixels in 100 pixels of room lacks 30.
    return qMax(0, widest - room);
}

int buttonOverflow(const QAbstractButton& button)
{
    if (button.text().isEmpty())
        return 0;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    // The style's contents rectangle for the button's kind gives the width left for its text.
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(&button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(&button))
        contents = QStyle::SE_RadioButtonContents;
    int room = button.style()->subElementRect(contents, &option, &button).width();
    const auto* push = qobject_cast<const QPushButton*>(&button);
    if (push && push->menu())
        room -= button.style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, &button);
    // Measured with mnemonics shown, so the "&" marker takes no width.
    const int text = QFontMetrics(button.font()).size(Qt::TextShowMnemonic, button.text()).width();
    return qMax(0, text - room);
}

// Widgets whose parts their owner lays out itself: their children are not the form's controls.
bool ownsItsLayout(const QWidget* widget)
{
    return qobject_cast<const QAbstractScrollArea*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QLabel*>(widget) || qobject_cast<const QTabBar*>(widget) ||
           widget->inherits("QLineEdit") || widget->inherits("QProgressBar") || widget->inherits("QComboBox");
}

double neededFactor(const QWidget* parent)
{
    double factor = 1.0;
    for (const QWidget* child : parent->findChildren<const QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        const int overflow = textOverflow(child);
        // Example: a width of 100 with an overflow of 30 needs 1.3. A zero-width control is
        // skipped, because it would divide by zero.
        if (overflow > 0 && child->width() > 0)
            factor = qMax(factor, double(child->width() + overflow) / child->width());
        if (!ownsItsLayout(child))
            factor = qMax(factor, neededFactor(child));
    }
    return factor;
}

void stretch(QWidget* parent, double factor)
{
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || qobject_cast<QTabBar*>(child))
            continue;
        const QRect g = child->geometry();
        // The left and right edges are rounded separately and the width is taken as their
        // difference, so controls that touched still touch. Example: at 1.326, left 10 becomes 13
        // and right 110 becomes 146, giving a width of 133.
        const int left = int(std::lround(g.left() * factor));
        const int right = int(std::lround((g.left() + g.width()) * factor));
        child->setGeometry(left, g.top(), right - left, g.height());
        if (!ownsItsLayout(child))
            stretch(child, factor);
    }
}

} // namespace

int textOverflow(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return labelOverflow(*label);
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return buttonOverflow(*button);
    return 0;
}

void fitTexts(QWidget* form)
{
    // A little over what the tightest text needs, so that rounding never leaves it a pixel short.
    const double factor = neededFactor(form);
    // 1.0 means every text fits, so nothing is touched; this is why nothing is ever narrowed.
    if (factor <= 1.0)
        return;
    const double applied = factor * 1.02;
    stretch(form, applied);
    const int width = int(std::lround(form->width() * applied));
    // A fixed-width form must have its fixed width raised, because resize alone would be held to
    // its maximum width.
    if (form->minimumWidth() == form->maximumWidth())
        form->setFixedWidth(width);
    else
        form->resize(width, form->height());
}

} // namespace controls
