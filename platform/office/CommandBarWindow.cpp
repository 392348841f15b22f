/*
 * Builds the widget of one command bar. rebuild replaces the tool buttons with one per visible
 * control, laid end to end along the bar, and thickness and length report the size those buttons
 * need. Buttons and menu entries run their control through the application's runForPerson. Each
 * holds its control through a QPointer, so a click on a control deleted since the last rebuild
 * does nothing. Pop-ups become drop-down menus, nested as deep as the controls go.
 */
#include "office/CommandBarWindow.h"

#include "Logging.h"
#include "office/CommandBar.h"
#include "office/CommandBarControl.h"
#include "office/CommandBarControls.h"
#include "office/CommandBars.h"
#include "office/OfficeApplication.h"
#include "win/Swallowed.h"
#include "win/Windows.h"

#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>

namespace office {

namespace {

// A picture given as a QIcon, QPixmap or QImage becomes an icon. Anything else gives a null icon,
// and the button then shows its caption instead.
QIcon iconOf(const QVariant& picture)
{
    if (picture.canConvert<QIcon>() && picture.typeId() == QMetaType::QIcon)
        return picture.value<QIcon>();
    if (picture.typeId() == QMetaType::QPixmap)
        return QIcon(picture.value<QPixmap>());
    if (picture.typeId() == QMetaType::QImage)
        return QIcon(QPixmap::fromImage(picture.value<QImage>()));
    return QIcon();
}

// A click from the window is a user's click: whatever the handlers throw stays here, told to the user.
void execute(CommandBarControl* control)
{
    OfficeApplication* app = control->bars()->app();
    app->runForPerson("CommandBarWindow execute", [control] { control->Execute(); });
}

void fillMenu(QMenu* menu, CommandBarControls* controls)
{
    for (CommandBarControl* c : controls->list()) {
        // Hidden controls are left out of the menu, just as they are left off the bar.
        if (!c->Visible())
            continue;
        if (c->controls()) {
            fillMenu(menu->addMenu(c->Caption()), c->controls());
            continue;
        }
        QAction* action = menu->addAction(iconOf(c->Picture()), c->Caption());
        action->setEnabled(c->Enabled());
        QPointer<CommandBarControl> guard(c);
        QObject::connect(action, &QAction::triggered, menu, [guard] {
            if (guard)
                execute(guard);
        });
    }
}

} // namespace

CommandBarWindow::CommandBarWindow(CommandBar* bar, QWidget* dock) : QWidget(dock), m_bar(bar)
{
    win::registerWindow(this, QStringLiteral("MsoCommandBar"));
    setWindowTitle(bar->Name());
    setAutoFillBackground(true);
}

int CommandBarWindow::thickness() const
{
    int t = 0;
    if (m_bar) {
        for (CommandBarControl* c : m_bar->controls()->list()) {
            if (c->Visible())
                t = qMax(t, m_vertical ? c->Height() : c->Height());
        }
    }
    return qMax(t, 24);
}

int CommandBarWindow::length() const
{
    int l = 0;
    if (m_bar) {
        for (CommandBarControl* c : m_bar->controls()->list()) {
            // Horizontally, each control takes at least 7 units per caption character plus 8, with
            // ampersands counted. For example, "Save" with Width 23 takes max(23, 36) = 36.
            // rebuild uses the same extent, so the two must change together. The result is never
            // below 24.
            if (c->Visible())
                l += m_vertical ? c->Width() : qMax(c->Width(), c->Caption().size() * 7 + 8);
        }
    }
    return qMax(l, 24);
}

void CommandBarWindow::rebuild()
{
    // Previous buttons and their menus are deleted first, so each rebuild starts from an empty
    // window.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    if (!m_bar)
        return;
    int along = 0;
    for (CommandBarControl* c : m_bar->controls()->list()) {
        if (!c->Visible())
            continue;
        auto* button = new QToolButton(this);
        button->setProperty("_office_own", true);
        const QIcon icon = iconOf(c->Picture());
        // The icon is used only with Style 1. Otherwise the caption is shown with its accelerator
        // ampersands stripped.
        if (c->Style() == 1 && !icon.isNull())
            button->setIcon(icon);
        else
            button->setText(QString(c->Caption()).remove(QLatin1Char('&')));
        button->setToolTip(c->TooltipText().isEmpty() ? c->Caption() : c->TooltipText());
        // A button on a disabled bar is disabled even when its control is enabled.
        button->setEnabled(c->Enabled() && m_bar->Enabled());
        button->setAutoRaise(true);
        const int across = c->Height();
        const int extent = m_vertical ? c->Width() : qMax(c->Width(), c->Caption().size() * 7 + 8);
        // Vertically, the control's Height becomes the button's width and its Width becomes the
        // button's height.
        if (m_vertical)
            button->setGeometry(0, along, across, extent);
        else
            button->setGeometry(along, 0, extent, across);
        along += extent;
        if (c->controls()) {
            auto* menu = new QMenu(button);
            fillMenu(menu, c->controls());
            button->setMenu(menu);
            button->setPopupMode(QToolButton::InstantPopup);
        } else {
            QPointer<CommandBarControl> guard(c);
            connect(button, &QToolButton::clicked, this, [guard] {
                if (guard)
                    execute(guard);
            });
        }
        button->lower();
        button->show();
        m_buttons << button;
    }
}

} // namespace office
