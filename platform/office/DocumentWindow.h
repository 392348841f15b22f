#pragma once

#include "office/OfficeExport.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace office {

class Document;
class DocumentView;
class OfficeApplication;

// Word's view of a window; Type 4 is print preview.
class OFFICE_EXPORT WindowView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Type READ Type WRITE setType)

public:
    using QObject::QObject;
    int Type() const { return m_type; }
    void setType(int type);

signals:
    void changed();

private:
    int m_type = 3; // print layout
};

// A document window. In Word it is a main window of its own ("OpusApp"); in Excel and PowerPoint a child window
// in the main window's document area ("EXCEL7", "mdiClass"), whose title is its caption.
class OFFICE_EXPORT DocumentWindow : public QObject
{
    Q_OBJECT
    // PowerPoint's Caption is read-only by name; its window's title is set through the window functions.
    Q_PROPERTY(QString Caption READ Caption WRITE putCaption)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(int Height READ Height)
    Q_PROPERTY(int Width READ Width)
    Q_PROPERTY(QObject* View READ View)
    Q_PROPERTY(QObject* Document READ DocumentObject)

public:
    DocumentWindow(Document* document, OfficeApplication* app);
    ~DocumentWindow() override;

    QString Caption() const;
    void putCaption(const QString& caption);
    void setCaption(const QString& caption);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    // In points, as Office reports window sizes.
    int Height() const;
    int Width() const;
    QObject* View() const { return m_view; }
    QObject* DocumentObject() const;
    Q_INVOKABLE void Activate();
    // Puts the keyboard focus in the window's document, when its main window is the active one; it brings no
    // window forward.
    Q_INVOKABLE void SetFocus();

    office::Document* document() const;
    WindowView* view() const { return m_view; }
    // The widget that stands for the window in the window tree: Word's main window, else the document child.
    QWidget* widget() const { return m_widget; }
    void setWidget(QWidget* widget);
    // The page of the document the window shows, with its editor.
    DocumentView* page() const;
    // The part of the caption the main window's title shows.
    QString frameTitle() const;

signals:
    void changed();

private:
    QPointer<office::Document> m_document;
    OfficeApplication* m_app;
    WindowView* m_view;
    QPointer<QWidget> m_widget;
    QString m_caption;
    bool m_visible = true;
};

// Windows(index) of a document: Count and Item from 1.
class OFFICE_EXPORT WindowList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)

public:
    using QObject::QObject;
    int Count() const;
    Q_INVOKABLE QObject* Item(int index) const;
    QList<QPointer<DocumentWindow>> windows;
};

} // namespace office
