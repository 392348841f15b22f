/*
 * Keeps the text as set in m_text, plus a list of lines prepended since then, and shows it in a
 * read-only plain text edit with "\r\n" turned into "\n". Text folds the pending lines into m_text
 * when asked. setText and PrependLine update the editor at once only while the box is visible;
 * otherwise they mark it stale, and showEvent rebuilds it.
 */
#include "TextBox.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

namespace controls {

namespace {

// Only "\r\n" pairs become "\n"; the stored text keeps them.
QString shown(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

TextBox::TextBox(QWidget* parent) : QWidget(parent), m_edit(new QPlainTextEdit(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    m_edit->setReadOnly(true);
}

QString TextBox::Text() const
{
    if (!m_prepended.empty()) {
        // The size is summed first so that the fold allocates once. Each line adds its length plus
        // two for "\r\n".
        qsizetype size = m_text.size();
        for (const QString& line : m_prepended)
            size += line.size() + 2;
        QString whole;
        whole.reserve(size);
        // The newest line is last in the vector, so walking it backwards puts the newest line
        // first, as repeated prepends would.
        for (auto it = m_prepended.rbegin(); it != m_prepended.rend(); ++it)
            whole.append(*it).append(QStringLiteral("\r\n"));
        whole.append(m_text);
        m_text = std::move(whole);
        m_prepended.clear();
    }
    return m_text;
}

void TextBox::setText(const QString& text)
{
    m_text = text;
    m_prepended.clear();
    m_stale = true;
    if (isVisible())
        refresh();
}

void TextBox::PrependLine(const QString& line)
{
    m_prepended.push_back(line);
    if (isVisible() && !m_stale) {
        QTextCursor cursor(m_edit->document());
        cursor.movePosition(QTextCursor::Start);
        // While the shown text is current, the line goes straight to the top of the document, so a
        // visible log is never rendered again in full.
        cursor.insertText(shown(line) + QLatin1Char('\n'));
    } else {
        m_stale = true;
    }
}

void TextBox::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_stale)
        refresh();
}

void TextBox::refresh()
{
    m_edit->setPlainText(shown(Text()));
    m_stale = false;
}

} // namespace controls
