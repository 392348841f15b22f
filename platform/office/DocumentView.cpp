/*
 * Keeps an editor page in step with a document window. The constructor builds a heading label
 * above a stretching plain-text editor and watches the parent widget for title changes. refresh
 * copies the window's caption and the document's content into the page, and typed sends edits back
 * to the document. The m_filling flag links the two directions: while refresh fills the editor,
 * the textChanged signals it causes are not written back to the document.
 */
#include "office/DocumentView.h"

#include "office/Document.h"
#include "office/DocumentWindow.h"

#include <QEvent>
#include <QVBoxLayout>

namespace office {

DocumentView::DocumentView(DocumentWindow* window, QWidget* parent)
    : QWidget(parent), m_window(window), m_heading(new QLabel(this)), m_editor(new QPlainTextEdit(this))
{
    // The page is marked so that HostDriver's window listing leaves it out of the children it
    // reports for a window.
    setProperty("_office_own", true);
    setObjectName(QStringLiteral("documentView"));
    m_heading->setObjectName(QStringLiteral("heading"));
    m_heading->setStyleSheet(QStringLiteral("color: #333; font-size: 14px; font-weight: bold; padding: 4px;"));
    m_editor->setObjectName(QStringLiteral("editor"));
    m_editor->setStyleSheet(QStringLiteral("background: white; color: #222; font-family: monospace;"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->addWidget(m_heading);
    column->addWidget(m_editor, 1);
    setFocusProxy(m_editor);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &DocumentView::typed);
    // A document window's title may be set through the window functions: the heading follows it.
    if (parent)
        parent->installEventFilter(this);
    refresh();
}

bool DocumentView::eventFilter(QObject* watched, QEvent* event)
{
    // Only title changes of the parent count. The base result is returned, so the parent still
    // receives the event.
    if (event->type() == QEvent::WindowTitleChange && watched == parent())
        refresh();
    return QWidget::eventFilter(watched, event);
}

void DocumentView::refresh()
{
    Document* document = m_window ? m_window->document() : nullptr;
    if (!document)
        return;
    m_heading->setText(m_window->Caption());
    const QByteArray content = document->Content();
    const bool text = isPlainText(content);
    const QString shown = text ? QString::fromUtf8(content) : tr("(%1 bytes that are not text)").arg(content.size());
    // When the editor already shows this content in the right mode it is left alone, so its cursor
    // and undo history stay as they are.
    if (m_editor->toPlainText() == shown && m_editor->isReadOnly() == !text)
        return;
    m_filling = true;
    m_editor->setReadOnly(!text);
    m_editor->setPlainText(shown);
    m_editor->moveCursor(QTextCursor::End);
    m_filling = false;
}

void DocumentView::typed()
{
    if (m_filling || m_editor->isReadOnly())
        return;
    if (Document* document = m_window ? m_window->document() : nullptr)
        document->typeContent(m_editor->toPlainText().toUtf8(), this);
}

} // namespace office
