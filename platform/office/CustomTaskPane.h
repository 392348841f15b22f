#pragma once

#include "office/OfficeExport.h"

#include "com/Object.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace office {

class DocumentWindow;
class MainFrame;
class OfficeApplication;

inline constexpr int msoCTPDockPositionLeft = 0;
inline constexpr int msoCTPDockPositionRight = 2;
inline constexpr int msoCTPDockPositionRestrictNoChange = 1;

// A custom task pane: a control made by ProgID, hosted in a pane with a title bar and a close button beside the
// document area of the window it belongs to (the active window when it was made). It is on screen while it is
// Visible and its main window is; in PowerPoint after 2007, whose presentation windows each get a pane of their
// own, only while its window is the one in front. VisibleStateChange tells of every change of Visible, also of
// the user's close. Where each document window has panes of its own (Word, PowerPoint after 2007) a pane is
// deleted with its window (or, made while no window was open, with the main window it was made in): a later call
// on it fails, and no other window takes it over.

class OFFICE_EXPORT CustomTaskPane : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(int DockPosition READ DockPosition WRITE setDockPosition)
    Q_PROPERTY(int DockPositionRestrict READ DockPositionRestrict WRITE setDockPositionRestrict)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(QObject* Window READ Window)
    Q_PROPERTY(QObject* ContentControl READ ContentControl)

public:
    // The pane holds the reference to its control for as long as it lives.
    CustomTaskPane(OfficeApplication* app, const com::Object& control, const QString& title, DocumentWindow* window);
    ~CustomTaskPane() override;

    QString Title() const { return m_title; }
    int Width() const;
    void setWidth(int width);
    int DockPosition() const { return m_dock; }
    void setDockPosition(int position);
    int DockPositionRestrict() const { return m_restrict; }
    void setDockPositionRestrict(int restrict) { m_restrict = restrict; }
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    QObject* Window() const;
    QObject* ContentControl() const { return m_control.data(); }
    Q_INVOKABLE void Delete();

    QWidget* container() const { return m_container; }
    // Shows or hides the pane for the window now in front.
    void place();
    // The user's close button.
    void closeByUser() { setVisible(false); }

signals:
    void VisibleStateChange(QObject* CustomTaskPaneInst);

private:
    void end();

    OfficeApplication* m_app;
    com::Object m_controlRef;
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_container;
    QPointer<DocumentWindow> m_window;
    QPointer<MainFrame> m_frame;
    // The main window of a pane made while no document window was open.
    QPointer<MainFrame> m_home;
    bool m_perWindow = false;
    QString m_title;
    int m_dock = msoCTPDockPositionRight;
    int m_restrict = 0;
    bool m_visible = false;
};

// The task-pane factory that add-ins receive: CreateCTP(ProgID, Title, Window) makes the control through the COM
// stand-in (it must be a widget of this process) and a pane for it, hidden until Visible is set.
class OFFICE_EXPORT CTPFactory : public QObject
{
    Q_OBJECT

public:
    explicit CTPFactory(OfficeApplication* app);
    Q_INVOKABLE QObject* CreateCTP(const QString& progId, const QString& title, const QVariant& window = QVariant());
    QList<CustomTaskPane*> panes() const;

private:
    OfficeApplication* m_app;
    QList<QPointer<CustomTaskPane>> m_panes;
};

} // namespace office
