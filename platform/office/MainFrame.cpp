/*
 * Builds and lays out the window tree of one simulated main window and keeps it in step with the
 * application. The constructor registers the frame, its four docks and its document area under
 * window classes chosen by application kind. refresh matches the command-bar windows to the
 * CommandBars list, then retitles and calls layoutTree, which stacks ribbon, docks, side panes and
 * document area from the frame's size. Close and key events turn into application commands run
 * through runForPerson, so a failure is shown to the person instead of thrown. Windows that others
 * placed inside are handed back before ours are destroyed.
 */
#include "office/MainFrame.h"

#include "Logging.h"
#include "office/CommandBar.h"
#include "office/CommandBarWindow.h"
#include "office/CommandBars.h"
#include "office/Document.h"
#include "office/DocumentView.h"
#include "office/DocumentWindow.h"
#include "office/OfficeApplication.h"
#include "win/Swallowed.h"
#include "win/Windows.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>

namespace office {

namespace {

// One title per entry of m_docks; refresh and layoutTree index that array directly with a bar's
// Position(), so entry i titles the dock used for position value i.
const char* const kDockTitles[4] = {"MsoDockLeft", "MsoDockTop", "MsoDockRight", "MsoDockBottom"};
// Pixels taken off the top of the frame for the ribbon, and only when the major version is 12 or
// more.
constexpr int kRibbonHeight = 92;

// Windows that others placed in one of our windows are theirs: when ours goes they are handed back, hidden, as
// top-level windows instead of being destroyed with it.
void handBackForeign(QWidget* container)
{
    // Only direct children are checked; a child whose "_office_own" property is true is ours and
    // is left to be destroyed with its parent.
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !w->property("_office_own").toBool()) {
            w->hide();
            w->setParent(nullptr);
        }
    }
}

} // namespace

MainFrame::MainFrame(OfficeApplication* app, const QString& windowClass, DocumentWindow* wordWindow)
    : QWidget(nullptr), m_app(app), m_wordWindow(wordWindow)
{
    win::registerWindow(this, windowClass);
    // Excel's docks take the class "EXCEL2"; Word's and PowerPoint's take "MsoCommandBarDock".
    const QString dockClass =
        app->kind() == AppKind::Excel ? QStringLiteral("EXCEL2") : QStringLiteral("MsoCommandBarDock");
    // Every dock is a direct child of the frame, and layoutTree gives each its rectangle.
    for (int i = 0; i < 4; ++i) {
        m_docks[i] = new QWidget(this);
        m_docks[i]->setWindowTitle(QString::fromLatin1(kDockTitles[i]));
        win::registerWindow(m_docks[i], dockClass);
    }
    m_area = new QWidget(this);
    m_area->setAutoFillBackground(true);
    QPalette palette = m_area->palette();
    palette.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    m_area->setPalette(palette);
    // Word falls through to "_WwF"; PowerPoint gets "MDIClient" and Excel "XLDESK".
    const QString areaClass = app->kind() == AppKind::PowerPoint ? QStringLiteral("MDIClient")
                              : app->kind() == AppKind::Excel    ? QStringLiteral("XLDESK")
                                                                 : QStringLiteral("_WwF");
    win::registerWindow(m_area, areaClass);
    // Only a Word frame built for a window gets a page. Focus given to the frame goes to the page,
    // and keys the page leaves unhandled can still reach keyPressEvent through the parent chain.
    if (wordWindow) {
        m_page = new DocumentView(wordWindow, m_area);
        setFocusProxy(m_page);
    }
    win::setWindowGeometry(this, QRect(40, 40, 1024, 700));
    // Sets the first title at once, before any refresh runs.
    updateTitle();
}

// Runs before Qt destroys the children, so foreign windows inside the bar windows and the task
// panes survive the frame. A pane is only detached while it is still parented here.
MainFrame::~MainFrame()
{
    for (const auto& w : std::as_const(m_barWindows)) {
        if (w)
            handBackForeign(w);
    }
    // Detached panes are hidden so they do not appear as stray top-level windows.
    for (const auto& pane : m_leftPanes + m_rightPanes) {
        if (pane && pane->parent() == this) {
            pane->hide();
            pane->setParent(nullptr);
        }
    }
    win::unregisterWindow(this);
}

// The ribbon is parented and shown here, but layoutTree gives it a place only from version 12 on.
void MainFrame::setRibbon(QWidget* ribbon)
{
    m_ribbon = ribbon;
    if (ribbon) {
        ribbon->setParent(this);
        ribbon->show();
    }
    layoutTree();
}

// Removing the pane from both lists first means a pane moved to the other side, or set twice, is
// listed once. A null pane removes only the entries whose widget was already deleted.
void MainFrame::setSidePane(QWidget* pane, bool right)
{
    m_leftPanes.removeAll(QPointer<QWidget>(pane));
    m_rightPanes.removeAll(QPointer<QWidget>(pane));
    if (pane) {
        (right ? m_rightPanes : m_leftPanes) << pane;
        // Qt hides a widget when its parent changes, so the visibility it had before is saved and
        // restored.
        if (pane->parentWidget() != this) {
            const bool visible = !pane->isHidden();
            pane->setParent(this);
            pane->setVisible(visible);
        }
    }
    layoutTree();
}

// Returns null for a bar that has no window yet and for one whose window was deleted.
CommandBarWindow* MainFrame::barWindow(CommandBar* bar) const
{
    return m_barWindows.value(bar);
}

// Word titles each frame from its own window; Excel and PowerPoint title the one frame from the
// active window's caption.
void MainFrame::updateTitle()
{
    if (m_app->kind() == AppKind::Word) {
        setWindowTitle(m_wordWindow ? m_wordWindow->frameTitle() + QStringLiteral(" - Microsoft Word")
                                    : QStringLiteral("Microsoft Word"));
        if (m_page)
            m_page->refresh();
        return;
    }
    DocumentWindow* active = m_app->activeWindow();
    const QString name = active ? active->Caption() : QString();
    if (m_app->kind() == AppKind::Excel) {
        // For example, caption "Book1" gives "Microsoft Excel - Book1", and no active window gives
        // "Microsoft Excel".
        setWindowTitle(name.isEmpty() ? QStringLiteral("Microsoft Excel")
                                      : QStringLiteral("Microsoft Excel - ") + name);
    } else if (windowTitle().isEmpty() || windowTitle() == m_ownTitle || active != m_titledFor) {
        // PowerPoint names the presentation in front; a title set through the window functions stays until
        // another window comes to the front.
        m_ownTitle = name.isEmpty() ? QStringLiteral("Microsoft PowerPoint")
                     : m_app->majorVersion() >= 12
                         ? name + QStringLiteral(" - Microsoft PowerPoint")
                         : QStringLiteral("Microsoft PowerPoint - [") + name + QLatin1Char(']');
        m_titledFor = active;
        setWindowTitle(m_ownTitle);
    }
    // One frame shows every document here, so every view of every window is refreshed; Word
    // returned above after refreshing its own page.
    for (Document* d : m_app->documentList()) {
        for (DocumentWindow* w : d->windows()) {
            if (DocumentView* view = w->page())
                view->refresh();
        }
    }
}

// Two passes: the first drops windows whose bar is gone, and the second creates, reparents and
// updates a window for each bar.
void MainFrame::refresh()
{
    CommandBars* bars = m_app->commandBars();
    for (auto it = m_barWindows.begin(); it != m_barWindows.end();) {
        // The window was destroyed elsewhere and only its entry is left.
        if (!it.value()) {
            it = m_barWindows.erase(it);
            continue;
        }
        // Foreign children are handed back before the delete, because deleting the window destroys
        // its children too.
        if (!it.value()->bar() || !bars->list().contains(it.value()->bar())) {
            // The bar was deleted: its window goes, without what others placed in it.
            handBackForeign(it.value());
            win::unregisterWindow(it.value());
            delete it.value().data();
            it = m_barWindows.erase(it);
            continue;
        }
        ++it;
    }
    // Only the first main window holds the floating bars.
    const bool holdsFloating = m_app->frames().value(0) == this;
    for (CommandBar* bar : bars->list()) {
        CommandBarWindow* window = m_barWindows.value(bar);
        // A bar gets a window only once it is visible; an existing window of a bar hidden later is
        // kept and hidden below.
        if (!window && !bar->Visible())
            continue;
        const int position = bar->Position();
        // A docked position doubles as the index into m_docks, so any position other than floating
        // must be 0 to 3. A floating bar has no parent and becomes a top-level tool window.
        QWidget* parent = position == msoBarFloating ? nullptr : m_docks[position];
        if (position == msoBarFloating && !holdsFloating)
            continue;
        if (!window) {
            window = new CommandBarWindow(bar, parent);
            if (!parent)
                window->setWindowFlags(Qt::Tool);
            m_barWindows.insert(bar, window);
        } else if (window->parentWidget() != parent) {
            // After a change of position the window moves to its new dock, or out as a tool window
            // when it now floats.
            window->setParent(parent, parent ? Qt::Widget : Qt::Tool);
        }
        window->setVertical(position == msoBarLeft || position == msoBarRight);
        window->setWindowTitle(bar->Name());
        window->rebuild();
        // A docked window follows the bar's Visible. A floating one shows only while this frame is
        // visible too, so a hidden application shows no floating bars.
        window->setVisible(bar->Visible() && (parent || isVisible()));
    }
    // Under Office 2007 and later the bars give way to the ribbon; the windows stay, hidden, as there.
    updateTitle();
    layoutTree();
}

// Works from the top down: ribbon strip, then the top and bottom docks across the full width, then
// the left and right docks, side panes and document area in the band between them.
void MainFrame::layoutTree()
{
    const int width = this->width();
    const int height = this->height();
    int top = 0;
    if (m_ribbon && m_app->majorVersion() >= 12) {
        win::setWindowGeometry(m_ribbon, QRect(0, 0, width, kRibbonHeight));
        top = kRibbonHeight;
    }
    // Only docked bars count: a floating window has no parent widget, and hidden bars take no
    // room.
    auto barsIn = [this](int position) {
        QList<CommandBarWindow*> result;
        for (const auto& w : std::as_const(m_barWindows)) {
            if (w && w->bar() && w->bar()->Visible() && w->bar()->Position() == position && w->parentWidget())
                result << w;
        }
        return result;
    };
    const auto topBars = barsIn(msoBarTop);
    const auto bottomBars = barsIn(msoBarBottom);
    const auto leftBars = barsIn(msoBarLeft);
    const auto rightBars = barsIn(msoBarRight);
    int topHeight = 0;
    for (auto* w : topBars)
        topHeight += w->thickness();
    int bottomHeight = 0;
    for (auto* w : bottomBars)
        bottomHeight += w->thickness();
    int leftWidth = 0;
    for (auto* w : leftBars)
        leftWidth += w->thickness();
    int rightWidth = 0;
    for (auto* w : rightBars)
        rightWidth += w->thickness();
    // For example, a 1024 by 700 frame at version 12 with one 26-pixel top bar and no bottom bar
    // gets top 92 and a middle of 700 - 92 - 26 = 582. The left dock then sits at y 118 with
    // height 582, and a negative remainder is clamped to 0.
    const int middle = qMax(0, height - top - topHeight - bottomHeight);
    win::setWindowGeometry(m_docks[msoBarTop], QRect(0, top, width, topHeight));
    win::setWindowGeometry(m_docks[msoBarBottom], QRect(0, height - bottomHeight, width, bottomHeight));
    win::setWindowGeometry(m_docks[msoBarLeft], QRect(0, top + topHeight, leftWidth, middle));
    win::setWindowGeometry(m_docks[msoBarRight], QRect(width - rightWidth, top + topHeight, rightWidth, middle));
    int y = 0;
    // Coordinates here are inside the dock, so bars stack from its own top, each cut to the
    // frame's width.
    for (auto* w : topBars) {
        win::setWindowGeometry(w, QRect(0, y, qMin(w->length(), width), w->thickness()));
        y += w->thickness();
    }
    y = 0;
    for (auto* w : bottomBars) {
        win::setWindowGeometry(w, QRect(0, y, qMin(w->length(), width), w->thickness()));
        y += w->thickness();
    }
    int x = 0;
    // Vertical bars stand side by side within their dock, each as tall as the middle band.
    for (auto* w : leftBars) {
        win::setWindowGeometry(w, QRect(x, 0, w->thickness(), middle));
        x += w->thickness();
    }
    x = 0;
    for (auto* w : rightBars) {
        win::setWindowGeometry(w, QRect(x, 0, w->thickness(), middle));
        x += w->thickness();
    }
    // Task panes sit between the docks and the document area.
    int areaLeft = leftWidth;
    int areaRight = width - rightWidth;
    // Left panes keep their own width and are placed outward from the left dock in list order;
    // hidden panes take no room.
    for (const auto& pane : std::as_const(m_leftPanes)) {
        if (pane && !pane->isHidden()) {
            win::setWindowGeometry(pane, QRect(areaLeft, top + topHeight, pane->width(), middle));
            areaLeft += pane->width();
        }
    }
    // Right panes are placed inward from the right dock, each one to the left of the one before.
    for (const auto& pane : std::as_const(m_rightPanes)) {
        if (pane && !pane->isHidden()) {
            areaRight -= pane->width();
            win::setWindowGeometry(pane, QRect(areaRight, top + topHeight, pane->width(), middle));
        }
    }
    // For example, width 1024 with empty side docks, a 300-pixel left pane and a 250-pixel right
    // pane gives an area at x 300 that is 474 wide. The width is clamped to 0 when the panes
    // overlap.
    const QRect area(areaLeft, top + topHeight, qMax(0, areaRight - areaLeft), middle);
    win::setWindowGeometry(m_area, area);
    // Word's page, or Excel's and PowerPoint's document windows, fill the document area.
    for (QObject* child : m_area->children()) {
        if (auto* w = qobject_cast<QWidget*>(child))
            win::setWindowGeometry(w, QRect(QPoint(0, 0), area.size()));
    }
}

void MainFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutTree();
}

void MainFrame::closeEvent(QCloseEvent* event)
{
    // The event is always ignored, so the frame never closes itself; the application deletes or
    // retires it. While the application is doing so, m_closingFromApp makes this a no-op.
    event->ignore();
    if (m_closingFromApp)
        return;
    // A close of the main window is the user's close: Word closes the window's document, and ends with its last
    // one; the others quit. Each asks about unsaved changes.
    m_app->runForPerson("MainFrame::closeEvent", [this] {
        if (m_wordWindow && m_wordWindow->document()) {
            // Kept as a QPointer because closing can delete the document; a null pointer or
            // isClosed() both mean the close went through. Cancelling the save prompt leaves both
            // false, and nothing more happens.
            QPointer<Document> document = m_wordWindow->document();
            document->closeByUser();
            if ((!document || document->isClosed()) && m_app->documentList().isEmpty())
                m_app->quitByUser();
        } else {
            // Word's idle frame has no document, so closing it quits the application, as closing
            // any Excel or PowerPoint main window does.
            m_app->quitByUser();
        }
    });
}

void MainFrame::keyPressEvent(QKeyEvent* event)
{
    // The modifiers must match exactly, so Ctrl+Shift+S is not Save and Shift+F12 is not Save As.
    const bool control = event->modifiers() == Qt::ControlModifier;
    const bool plain = event->modifiers() == Qt::NoModifier;
    int command = 0;
    if (control && event->key() == Qt::Key_S)
        command = kCommandSave;
    else if (plain && event->key() == Qt::Key_F12)
        command = kCommandSaveAs;
    else if (control && (event->key() == Qt::Key_W || event->key() == Qt::Key_F4))
        command = kCommandClose;
    else if (control && event->key() == Qt::Key_N)
        command = kCommandNew;
    if (!command) {
        // Any other key goes to the default handling.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    m_app->runForPerson("MainFrame::keyPressEvent", [this, command] {
        // Activating this frame's window first makes the command act on this frame's document
        // rather than on whichever window was active before.
        if (m_wordWindow)
            m_app->activate(m_wordWindow);
        m_app->commandBars()->runCommand(command);
    });
}

bool MainFrame::event(QEvent* event)
{
    // When the window system activates this frame, the native window is brought to the front, and
    // with Word its window becomes the application's active one, so the active window follows the
    // one the person chose.
    if (event->type() == QEvent::WindowActivate) {
        win::bringToFront(win::handleOf(this));
        if (m_wordWindow)
            m_app->activate(m_wordWindow);
    }
    return QWidget::event(event);
}

} // namespace office
