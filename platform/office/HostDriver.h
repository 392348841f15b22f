#pragma once

#include "office/OfficeExport.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>

namespace controls {
class Form;
class MessageBoxAnswers;
} // namespace controls

namespace office {

class AddInHost;
class CustomTaskPane;
class MainFrame;
class OfficeApplication;

// What a person does in a running host, offered by name to other processes: press a ribbon button and read it,
// look at the custom task panes and the tree shown in one, answer the message boxes and modal forms the host
// shows. The host program offers it as the running object "<application class>.HostDriver" (for example
// "Excel.HostDriver"), beside its Application. It is the simulator's own test surface: nothing of Office.
//
// Message boxes and forms are left alone until the first answer is queued; from then on every box is recorded,
// and a box or form with no answer left takes the harmless answer (No, Cancel, the form's close request).
class OFFICE_EXPORT HostDriver : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 ProcessId READ ProcessId)

public:
    HostDriver(OfficeApplication* app, AddInHost* addIns);
    ~HostDriver() override;

    static QString className(const QString& applicationClass)
    {
        return applicationClass.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".HostDriver");
    }
    qint64 ProcessId() const;

    // The ribbon buttons of the loaded markup, by id.
    Q_INVOKABLE QStringList RibbonButtons() const;
    Q_INVOKABLE QString RibbonLabel(const QString& id) const;
    Q_INVOKABLE bool RibbonEnabled(const QString& id) const;
    // Presses a button as a click would; false when it is disabled or unknown. Returns once its action ran.
    Q_INVOKABLE bool PressRibbonButton(const QString& id);

    // The custom task panes, in the order they were made: Title, Width, DockPosition, Visible, WindowCaption.
    Q_INVOKABLE QVariantList TaskPanes() const;
    // The nodes of the tree view shown in pane `index` (from 1), in tree order, one line each: two spaces per
    // level, then the text and the key in brackets. Empty when the pane shows no tree.
    Q_INVOKABLE QStringList TaskPaneTree(int index) const;
    // Clicks the node of that key in the tree of pane `index` with the left button, as the pointer would (the
    // folders above it opened first); false when the pane, its tree or the node is not there or not on screen
    // (a headless host shows no tree).
    Q_INVOKABLE bool ClickTaskPaneNode(int index, const QString& key);
    // The push buttons of pane `index`, in creation order: Name, Caption, Enabled.
    Q_INVOKABLE QVariantList TaskPaneButtons(int index) const;
    // Presses the push button of that name in pane `index`; false when it is missing, hidden or disabled.
    // Returns once its action ran.
    Q_INVOKABLE bool PressTaskPaneButton(int index, const QString& name);
    // Presses that button of pane `index` and chooses `item` from the menu the press pops up, as a person would;
    // false when the button cannot be pressed or the menu does not show that item enabled. Returns once the
    // item's action ran.
    Q_INVOKABLE bool ChooseTaskPaneMenuItem(int index, const QString& button, const QString& item);
    // Clicks the node of that key in pane `index` as ClickTaskPaneNode does, then right-clicks it and chooses
    // `item` from the menu that pops up; false as ChooseTaskPaneMenuItem is. Returns once the item's action ran.
    Q_INVOKABLE bool ChooseTaskPaneNodeMenuItem(int index, const QString& key, const QString& item);
    // A person's input, as real key and mouse events on the host's widgets. TypeText types into the editor of the
    // active window; PressKeys presses a key sequence there ("Ctrl+S", "F12", "Ctrl+W"); CloseWindow closes the
    // active window's main window as its title bar's close button does (the main window in front when no
    // document is open); ClickRibbonButton and ClickTaskPaneButton click a button with the left mouse button.
    // False when there is no such widget, or it is disabled. They return once the input was handled.
    Q_INVOKABLE bool TypeText(const QString& text);
    Q_INVOKABLE bool PressKeys(const QString& sequence);
    Q_INVOKABLE bool CloseWindow();
    Q_INVOKABLE bool ClickRibbonButton(const QString& id);
    Q_INVOKABLE bool ClickTaskPaneButton(int index, const QString& name);
    // Clicks the button of that caption on the command bar of that name in the main window in front.
    Q_INVOKABLE bool ClickCommandBarButton(const QString& bar, const QString& caption);
    // The next file dialog of the host is answered with that path (an empty path cancels it); a later call
    // replaces an answer not taken yet.
    Q_INVOKABLE void AnswerFileDialog(const QString& path);
    // A PNG picture of the main window of the active window, as it would be on screen; empty when there is none.
    Q_INVOKABLE QByteArray WindowPicture() const;

    // Queues answers for the next message boxes of the host ("OK", "Cancel", "Yes", "No"); false for a name
    // that is none of these (nothing is queued then). The application's own question before closing a modified
    // document takes the same answers from the same queue (Yes saves, No drops the changes).
    Q_INVOKABLE bool AnswerMessageBoxes(const QStringList& answers);
    // The boxes shown since the first answer was queued: Text, Title, Answer.
    Q_INVOKABLE QVariantList MessageBoxesShown() const;
    // Queues the answer to the next modal show of a form: steps on its controls by name, in order,
    // "text:<edit>=<value>", "check:<button>=<1|0>", "click:<button>". A form its steps leave open is closed.
    Q_INVOKABLE bool AnswerForm(const QString& formName, const QStringList& steps);
    // Names of the forms shown modal since the first form answer was queued, and the steps that failed.
    Q_INVOKABLE QStringList FormsShown() const { return m_formsShown; }
    Q_INVOKABLE QStringList FormFailures() const { return m_formFailures; }

    // The windows of this process of that class and title (empty: any), in window order: Handle, Title,
    // Visible, Width, Height, Subclassed (its window procedure is not the default one), and Children, the child
    // windows that others placed in it (ObjectName, Width, Height, Visible).
    Q_INVOKABLE QVariantList Windows(const QString& windowClass, const QString& title) const;
    // Gives every main window that size, as a person dragging its frame would.
    Q_INVOKABLE void ResizeMainWindows(int width, int height);
    // Disconnects the add-ins as Office does when it closes, while the host keeps running.
    Q_INVOKABLE void DisconnectAddIns();
    // How often the application showed its help window (Word's ShowMe); 0 in the others.
    Q_INVOKABLE int HelpShown() const;

private:
    void driveForm(controls::Form& form);
    MainFrame* frontFrame() const;
    CustomTaskPane* taskPane(int index) const;

    QPointer<OfficeApplication> m_app;
    QPointer<AddInHost> m_addIns;
    std::unique_ptr<controls::MessageBoxAnswers> m_answers;
    bool m_observing = false;
    std::map<QString, QList<QStringList>> m_formSteps;
    QStringList m_formsShown;
    QStringList m_formFailures;
    QStringList m_fileDialogAnswers;
};

} // namespace office
