/*
 * Hosts an add-in's widget as a custom task pane and hands such panes out through a factory.
 * CTPFactory::CreateCTP creates the control, checks that it is a widget of this process and builds
 * a CustomTaskPane for the chosen window. The pane wraps the control in a titled container with a
 * close button and keeps it hidden until Visible is set. place() decides which main window shows
 * the container and whether it is on screen; it runs on every change of the application's windows
 * and of Visible, Width or DockPosition. Where panes belong to one document window, the pane
 * deletes itself when that window closes, or when its home main window is destroyed.
 */
#include "office/CustomTaskPane.h"

#include "com/Creation.h"
#include "com/Errors.h"
#include "office/DocumentWindow.h"
#include "office/MainFrame.h"
#include "office/OfficeApplication.h"
#include "win/Windows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace office {

CustomTaskPane::CustomTaskPane(OfficeApplication* app, const com::Object& controlRef, const QString& title,
                               DocumentWindow* window)
    : QObject(app), m_app(app), m_controlRef(controlRef), m_control(qobject_cast<QWidget*>(controlRef.local())),
      m_window(window), m_title(title)
{
    QWidget* control = m_control;
    // The container holds a caption row (the title stretches, the close button sits at its end)
    // above the control, which takes the remaining height.
    auto* container = new QWidget;
    container->setProperty("_office_own", true);
    win::registerWindow(container, QStringLiteral("MsoWorkPane"));
    container->setWindowTitle(title);
    auto* column = new QVBoxLayout(container);
    column->setContentsMargins(2, 2, 2, 2);
    auto* head = new QHBoxLayout;
    auto* caption = new QLabel(title, container);
    caption->setStyleSheet(QStringLiteral("font-weight: bold;"));
    head->addWidget(caption, 1);
    auto* close = new QToolButton(container);
    close->setText(QStringLiteral("x"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &CustomTaskPane::closeByUser);
    head->addWidget(close);
    column->addLayout(head);
    // Reparenting puts the control inside the container's layout; the destructor detaches it
    // again, so deleting the container never deletes the control.
    control->setParent(container);
    control->show();
    column->addWidget(control, 1);
    // It starts at 200 by 400 and stays hidden until Visible is set, because place() only shows it
    // when m_visible is true.
    container->resize(200, 400);
    container->hide();
    m_container = container;
    // Word, and PowerPoint after version 12, give each document window panes of their own, so the
    // pane lives only as long as its window.
    m_perWindow = app->kind() == AppKind::Word || (app->kind() == AppKind::PowerPoint && app->majorVersion() > 12);
    if (m_perWindow) {
        if (window) {
            connect(app, &OfficeApplication::windowClosed, this, [this, window](DocumentWindow* closed) {
                if (closed == window)
                    end();
            });
        } else if ((m_home = app->frames().value(0))) {
            // The main window is half gone when it says so: its layout is not touched any more.
            connect(m_home, &QObject::destroyed, this, [this] {
                // Clearing m_frame first keeps end() from calling setSidePane on the main window
                // that is being destroyed.
                m_frame = nullptr;
                end();
            });
        }
    }
    // Each change of the application's windows places the pane again, so it follows the window in
    // front.
    connect(app, &OfficeApplication::windowsChanged, this, &CustomTaskPane::place);
}

void CustomTaskPane::end()
{
    // The frame is copied before the delete because the members are gone afterwards; the QPointer
    // is null if that main window has been destroyed.
    const QPointer<MainFrame> frame = m_frame;
    delete this;
    if (frame)
        frame->setSidePane(nullptr, false);
}

CustomTaskPane::~CustomTaskPane()
{
    // The control belongs to its reference, not to the pane's window.
    if (m_control) {
        m_control->hide();
        m_control->setParent(nullptr);
    }
    delete m_container.data();
}

int CustomTaskPane::Width() const
{
    // Reads 0 once the container has been deleted.
    return m_container ? m_container->width() : 0;
}

void CustomTaskPane::setWidth(int width)
{
    // Only the width changes; the height is kept.
    if (m_container)
        m_container->resize(width, m_container->height());
    place();
}

void CustomTaskPane::setDockPosition(int position)
{
    m_dock = position;
    place();
}

void CustomTaskPane::setVisible(bool visible)
{
    const bool changed = visible != m_visible;
    m_visible = visible;
    place();
    // The signal is raised only on a real change, but the pane is placed again either way.
    if (changed)
        emit VisibleStateChange(this);
}

QObject* CustomTaskPane::Window() const
{
    return m_window.data();
}

void CustomTaskPane::Delete()
{
    // Hiding first raises VisibleStateChange if the pane was shown; the deletion itself waits for
    // the event loop.
    setVisible(false);
    deleteLater();
}

void CustomTaskPane::place()
{
    if (!m_container)
        return;
    // Excel and PowerPoint 2007 use the main window of the pane's window, or of the active window
    // if it has none. Per-window applications use the window's own main window, or the home main
    // window when the pane was made without a window.
    MainFrame* frame = !m_perWindow ? m_app->frameOf(m_window ? m_window.data() : m_app->activeWindow())
                       : m_window   ? m_app->frameOf(m_window)
                                    : m_home.data();
    // When the pane moves to another main window, the old one stops holding it.
    if (frame != m_frame && m_frame)
        m_frame->setSidePane(nullptr, false);
    m_frame = frame;
    // One model of "shown": a visible pane is on screen whenever its window's main window is. Word has a main
    // window per document window; Excel and PowerPoint 2007 have one for all, which keeps the pane whatever
    // document is in front. Later PowerPoint gives each presentation window a pane of its own, so only the
    // pane of the window in front is on screen there.
    const bool ownPanePerWindow = m_app->kind() == AppKind::PowerPoint && m_app->majorVersion() > 12;
    const bool inFront = !m_window || m_window == m_app->activeWindow() || !ownPanePerWindow;
    m_container->setVisible(m_visible && inFront && frame);
    if (frame)
        frame->setSidePane(m_container, m_dock == msoCTPDockPositionRight);
}

CTPFactory::CTPFactory(OfficeApplication* app) : QObject(app), m_app(app) {}

QObject* CTPFactory::CreateCTP(const QString& progId, const QString& title, const QVariant& window)
{
    const com::Object object = com::createObject(progId);
    auto* control = qobject_cast<QWidget*>(object.local());
    if (!control)
        throw win::Error(com::kErrCannotCreateObject,
                         QStringLiteral("%1 is not a control that a task pane can hold.").arg(progId));
    // With no Window argument, or one that is not a document window, the pane goes to the active
    // window. That may be null, and then the pane is made without a window.
    DocumentWindow* target = m_app->activeWindow();
    if (window.isValid()) {
        if (auto* w = qobject_cast<DocumentWindow*>(com::toObject(window).local()))
            target = w;
    }
    auto* pane = new CustomTaskPane(m_app, object, title, target);
    m_panes << pane;
    return pane;
}

QList<CustomTaskPane*> CTPFactory::panes() const
{
    QList<CustomTaskPane*> result;
    // Panes that were deleted are null in the QPointer list and are skipped.
    for (const auto& p : m_panes) {
        if (p)
            result << p;
    }
    return result;
}

} // namespace office
