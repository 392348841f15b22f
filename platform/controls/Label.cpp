/*
 * A wrapping, top-left label whose minimum height is one line of its current font, recomputed
 * whenever that font changes.
 */
#include "Label.h"

#include <QEvent>

namespace controls {

Label::Label(QWidget* parent, const QString& name) : QLabel(parent)
{
    setObjectName(name);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    keepOneLine();
}

void Label::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        keepOneLine();
}

void Label::keepOneLine()
{
    setMinimumHeight(fontMetrics().height());
}

} // namespace controls
