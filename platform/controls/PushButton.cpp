#include "PushButton.h"

#include "Logging.h"
#include "win/Swallowed.h"

#include <QLoggingCategory>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace controls {

PushButton::PushButton(QWidget* parent, const QString& name) : QPushButton(parent)
{
    setObjectName(name);
    // Enter presses the form's default button, not whichever button has the focus.
    setAutoDefault(false);
    connect(this, &QPushButton::pressed, this, [this] {
        if (!m_dropDown)
            return;
        // The press opens the menu; no click follows it.
        setDown(false);
        win::guard(lcButton(), qPrintable(objectName() + QStringLiteral(" drop-down")),
                   "only the handler of the drop-down ends", [this] { emit DropDown(); });
    });
}

void PushButton::setDropDownStyle(bool dropDown)
{
    m_dropDown = dropDown;
    update();
}

void PushButton::paintEvent(QPaintEvent* event)
{
    if (!m_dropDown) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.features |= QStyleOptionButton::HasMenu;
    painter.drawControl(QStyle::CE_PushButton, option);
}

} // namespace controls
