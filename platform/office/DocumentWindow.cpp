/*
 * Models an Office document window and the lists of them. A DocumentWindow is owned by its
 * document and keeps a caption and a visible state. It applies them to the widget it is given,
 * except in Word, whose widget is a main window of its own. A caption change reaches the widget
 * title, the main frame's title, the page heading and the changed signal; a visibility change goes
 * through the application's relayout. WindowList counts and indexes only the windows that still
 * exist.
 */
#include "office/DocumentWindow.h"

#include "com/Errors.h"
#include "office/CollectionItem.h"
#include "office/CommandBars.h"
#include "office/Document.h"
#include "office/DocumentView.h"
#include "office/MainFrame.h"
#include "office/OfficeApplication.h"
#include "win/Error.h"

namespace office {

void WindowView::setType(int type)
{
    if (type == m_type)
        return;
    m_type = type;
    // Only a real change is signalled, and each signal makes the application's command bars
    // update.
    emit changed();
}

DocumentWindow::DocumentWindow(Document* document, OfficeApplication* app)
    : QObject(document), m_document(document), m_app(app), m_view(new WindowView(this)), m_caption(document->Name())
{
    connect(m_view, &WindowView::changed, this, [this] { m_app->commandBars()->raiseUpdate(); });
}

DocumentWindow::~DocumentWindow()
{
    // Excel's and PowerPoint's document windows are children of the main window; Word's main window is its own.
    if (m_widget && m_app->kind() != AppKind::Word)
        delete m_widget.data();
}

QString DocumentWindow::Caption() const
{
    // PowerPoint shows the document window's own title, so a title set through the window functions is its caption.
    if (m_app->kind() == AppKind::PowerPoint && m_widget)
        return m_widget->windowTitle();
    return m_caption;
}

void DocumentWindow::putCaption(const QString& caption)
{
    if (m_app->kind() == AppKind::PowerPoint)
        throw win::Error(com::kErrMemberNotFound, QStringLiteral("DocumentWindow.Caption : Caption is read-only."));
    setCaption(caption);
}

void DocumentWindow::setCaption(const QString& caption)
{
    m_caption = caption;
    if (m_widget && m_app->kind() != AppKind::Word)
        m_widget->setWindowTitle(caption);
    if (MainFrame* frame = m_app->frameOf(this))
        frame->updateTitle();
    if (DocumentView* view = page())
        view->refresh();
    emit changed();
}

void DocumentWindow::setVisible(bool visible)
{
    m_visible = visible;
    m_app->relayout();
    emit changed();
}

int DocumentWindow::Height() const
{
    QWidget* w = m_app->kind() == AppKind::Word ? m_widget.data() : m_app->frameOf(const_cast<DocumentWindow*>(this));
    // Pixels become points at three quarters, truncated: a widget 801 pixels high gives 2403 / 4 =
    // 600.
    return w ? w->height() * 3 / 4 : 0;
}

int DocumentWindow::Width() const
{
    QWidget* w = m_app->kind() == AppKind::Word ? m_widget.data() : m_app->frameOf(const_cast<DocumentWindow*>(this));
    return w ? w->width() * 3 / 4 : 0;
}

QObject* DocumentWindow::DocumentObject() const
{
    return m_document.data();
}

void DocumentWindow::Activate()
{
    m_app->activate(this);
}

void DocumentWindow::SetFocus()
{
    DocumentView* view = page();
    if (view && view->window()->isActiveWindow())
        view->editor()->setFocus();
}

DocumentView* DocumentWindow::page() const
{
    // This is the first DocumentView among the widget's descendants. It is null while no widget is
    // set or after the widget has been destroyed.
    return m_widget ? m_widget->findChild<DocumentView*>() : nullptr;
}

void DocumentWindow::setWidget(QWidget* widget)
{
    m_widget = widget;
    // Word's main window keeps its own title and visibility. Any other widget takes the caption
    // and visible state that were held before it arrived.
    if (widget && m_app->kind() != AppKind::Word) {
        widget->setWindowTitle(m_caption);
        widget->setVisible(m_visible);
    }
}

QString DocumentWindow::frameTitle() const
{
    return Caption();
}

int WindowList::Count() const
{
    int n = 0;
    for (const auto& w : windows)
        n += w ? 1 : 0;
    return n;
}

QObject* WindowList::Item(int index) const
{
    QList<DocumentWindow*> live;
    for (const auto& w : windows) {
        if (w)
            live << w;
    }
    // Item numbers the live windows from 1. With windows A, a destroyed one and B, Item(2) is B
    // and Item(3) is out of range.
    if (index < 1 || index > live.size())
        noSuchMember();
    return live[index - 1];
}

} // namespace office

namespace office {

Document* DocumentWindow::document() const
{
    return m_document.data();
}

} // namespace office
