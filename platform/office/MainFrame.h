#pragma once

#include "office/OfficeExport.h"

#include "office/DocumentWindow.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace office {

class CommandBar;
class CommandBarWindow;
class DocumentView;
class DocumentWindow;
class OfficeApplication;

// A main window of a simulated application, with the window tree that Office 2003 has: four command-bar docks
// ("MsoCommandBarDock", Excel's "EXCEL2") holding a window per visible bar ("MsoCommandBar", titled with the bar's
// name), and the document area ("MDIClient" in PowerPoint, "XLDESK" in Excel) holding the document windows.
// Word has one main window per document window. From version 12 on a ribbon strip sits on top.
class OFFICE_EXPORT MainFrame : public QWidget
{
    Q_OBJECT

public:
    MainFrame(OfficeApplication* app, const QString& windowClass, DocumentWindow* wordWindow);
    ~MainFrame() override;

    DocumentWindow* wordWindow() const { return m_wordWindow; }
    QWidget* dock(int position) const { return m_docks[position]; }
    QWidget* documentArea() const { return m_area; }
    // Word's page of the frame's document; none in the frame without a document and in the other applications.
    DocumentView* page() const { return m_page; }
    QWidget* ribbonArea() const { return m_ribbon; }
    void setRibbon(QWidget* ribbon);
    // Puts a widget (a task pane) beside the document area, at the left or the right.
    void setSidePane(QWidget* pane, bool right);
    CommandBarWindow* barWindow(CommandBar* bar) const;
    // Rebuilds the bar windows and lays the tree out again.
    void refresh();
    void updateTitle();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The application's keys: Ctrl+S save, F12 save as, Ctrl+W / Ctrl+F4 close the document, Ctrl+N new.
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void layoutTree();

    OfficeApplication* m_app;
    QPointer<DocumentWindow> m_wordWindow;
    QWidget* m_docks[4] = {};
    QWidget* m_area = nullptr;
    DocumentView* m_page = nullptr;
    // The title this window last gave itself; PowerPoint keeps one that was set from outside.
    QString m_ownTitle;
    QPointer<DocumentWindow> m_titledFor;
    QPointer<QWidget> m_ribbon;
    QList<QPointer<QWidget>> m_leftPanes;
    QList<QPointer<QWidget>> m_rightPanes;
    QHash<CommandBar*, QPointer<CommandBarWindow>> m_barWindows;
    bool m_closingFromApp = false;
    friend class OfficeApplication;
};

} // namespace office
