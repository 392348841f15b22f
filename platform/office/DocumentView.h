#pragma once

#include "office/OfficeExport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

namespace office {

class DocumentWindow;

// What a document window shows: its caption as the page heading, and an editor bound to its document's content.
// Typing changes the document (it becomes unsaved); a change of the content by the object model shows here.
// Content that is not text (a container of real Office, a sealed file) is shown read-only, so that typing cannot
// damage it.
class OFFICE_EXPORT DocumentView : public QWidget
{
    Q_OBJECT

public:
    DocumentView(DocumentWindow* window, QWidget* parent);

    QPlainTextEdit* editor() const { return m_editor; }
    QLabel* heading() const { return m_heading; }
    // Takes the caption and, when it changed from elsewhere, the content.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void typed();

    QPointer<DocumentWindow> m_window;
    QLabel* m_heading;
    QPlainTextEdit* m_editor;
    bool m_filling = false;
};

} // namespace office
