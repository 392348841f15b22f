/*
 * Drives the simulated Office host the way a person or a test would. It reads the ribbon, task
 * panes, tree views and window tree; clicks buttons, nodes and menu items; types keys into the
 * active document; and grabs a picture of the active main window. Dialogs are answered in advance:
 * AnswerFileDialog, AnswerMessageBoxes and AnswerForm queue answers and install handlers that use
 * them up when the code shows a dialog. Each of these must therefore be called before the action
 * that opens the dialog. File dialogs and forms shown after the driver is gone are cancelled.
 */
#include "HostDriver.h"

#include "AddInHost.h"
#include "CommandBarWindow.h"
#include "CustomTaskPane.h"
#include "Document.h"
#include "DocumentView.h"
#include "DocumentWindow.h"
#include "FileDialog.h"
#include "Logging.h"
#include "MainFrame.h"
#include "OfficeApplication.h"
#include "RibbonHost.h"
#include "WordApplication.h"

#include "controls/Form.h"
#include "controls/MessageBox.h"
#include "controls/PopupMenu.h"
#include "controls/TreeView.h"
#include "win/Error.h"
#include "win/Windows.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QWidget>

namespace office {
namespace {

// These are the answer names AnswerMessageBoxes accepts, matched without regard to case, and the
// names MessageBoxesShown reports back.
const std::pair<const char*, controls::MsgResult> kAnswers[] = {{"OK", controls::MsgResult::OK},
                                                                {"Cancel", controls::MsgResult::Cancel},
                                                                {"Yes", controls::MsgResult::Yes},
                                                                {"No", controls::MsgResult::No}};

QString answerName(controls::MsgResult result)
{
    for (const auto& [name, value] : kAnswers)
        if (value == result)
            return QString::fromLatin1(name);
    return {};
}

// Walks the window tree depth first from parent and adds a map for each window matching the class
// and the title. The class matches without case and any class matches when it is empty; the title
// must match exactly, and any title matches when it is empty. Handles with no widget are skipped
// along with everything below them. A widget window is searched below whether it matched or not.
void collectWindows(win::HWND parent, const QString& cls, const QString& title, QVariantList& result)
{
    for (win::HWND h = win::FindWindowEx(parent, 0, QString(), QString()); h != 0;
         h = win::FindWindowEx(parent, h, QString(), QString())) {
        QWidget* w = win::windowFromHandle(h);
        if (!w)
            continue;
        if ((cls.isEmpty() || win::windowClass(h).compare(cls, Qt::CaseInsensitive) == 0) &&
            (title.isEmpty() || w->windowTitle() == title)) {
            QVariantList children;
            for (QObject* child : w->children()) {
                auto* c = qobject_cast<QWidget*>(child);
                // Child widgets marked _office_own, such as the document page, are left out of the
                // reported children.
                if (c && !c->property("_office_own").toBool())
                    children << QVariantMap{{QStringLiteral("ObjectName"), c->objectName()},
                                            {QStringLiteral("Width"), c->width()},
                                            {QStringLiteral("Height"), c->height()},
                                            {QStringLiteral("Visible"), !c->isHidden()}};
            }
            result << QVariantMap{
                {QStringLiteral("Handle"), QVariant::fromValue<qulonglong>(h)},
                {QStringLiteral("Title"), w->windowTitle()},
                {QStringLiteral("Visible"), !w->isHidden()},
                {QStringLiteral("Width"), w->width()},
                {QStringLiteral("Height"), w->height()},
                {QStringLiteral("Subclassed"),
                 win::GetWindowLongPtr(h, win::GWLP_WNDPROC) != reinterpret_cast<win::LONG_PTR>(&win::DefWindowProc)},
                {QStringLiteral("Children"), children}};
        }
        collectWindows(h, cls, title, result);
    }
}

controls::TreeView* treeOf(CustomTaskPane* pane)
{
    // The result is the content itself when it is a TreeView, or else the first TreeView inside
    // it. It is null when there is no pane or no content.
    QObject* content = pane ? pane->ContentControl() : nullptr;
    auto* tree = qobject_cast<controls::TreeView*>(content);
    if (!tree && content)
        tree = content->findChild<controls::TreeView*>();
    return tree;
}

void dumpNodes(controls::TreeNode node, int depth, QStringList& lines)
{
    // Each node and its following siblings become lines of the form "Text [Key]", indented two
    // spaces per level, each followed by its children. A root A with key a and a child B with key
    // b gives "A [a]" and then "  B [b]".
    for (; node; node = node.Next()) {
        lines << QString(depth * 2, QLatin1Char(' ')) + node.Text() + QStringLiteral(" [") + node.Key() +
                     QLatin1Char(']');
        dumpNodes(node.Child(), depth + 1, lines);
    }
}

// One step of a form answer; false when the control is missing or of another kind.
bool applyStep(controls::Form& form, const QString& step)
{
    // A step reads kind:name=value. For example, "text:txtName=Ann" puts Ann in edit txtName,
    // "check:chkAll=1" checks chkAll (any other value unchecks it), and "click:btnOk" clicks
    // btnOk. The value is everything after the first "=", so it may itself contain "=" or ":".
    const QString kind = step.section(QLatin1Char(':'), 0, 0);
    const QString rest = step.section(QLatin1Char(':'), 1);
    const QString name = rest.section(QLatin1Char('='), 0, 0);
    const QString value = rest.section(QLatin1Char('='), 1);
    if (kind == QLatin1String("text")) {
        auto* edit = form.findChild<QLineEdit*>(name);
        if (!edit)
            return false;
        edit->setText(value);
        return true;
    }
    // Both check and click act on any button found by object name.
    auto* button = form.findChild<QAbstractButton*>(name);
    if (!button)
        return false;
    if (kind == QLatin1String("check")) {
        button->setChecked(value == QLatin1String("1"));
        return true;
    }
    if (kind == QLatin1String("click")) {
        button->click();
        return true;
    }
    return false;
}

} // namespace

HostDriver::HostDriver(OfficeApplication* app, AddInHost* addIns) : m_app(app), m_addIns(addIns) {}

HostDriver::~HostDriver()
{
    // The observer is set through a static call, so it is cleared only when this driver installed
    // it.
    if (m_observing)
        controls::Form::setModalObserver({});
}

qint64 HostDriver::ProcessId() const
{
    return QCoreApplication::applicationPid();
}

QStringList HostDriver::RibbonButtons() const
{
    return m_addIns ? m_addIns->ribbon()->buttonIds() : QStringList();
}

QString HostDriver::RibbonLabel(const QString& id) const
{
    return m_addIns ? m_addIns->ribbon()->label(id) : QString();
}

bool HostDriver::RibbonEnabled(const QString& id) const
{
    // An id must be among the ribbon's buttons before the ribbon is asked whether it is enabled or
    // is clicked.
    return m_addIns && m_addIns->ribbon()->buttonIds().contains(id) && m_addIns->ribbon()->enabled(id);
}

bool HostDriver::PressRibbonButton(const QString& id)
{
    return m_addIns && m_addIns->ribbon()->buttonIds().contains(id) && m_addIns->ribbon()->click(id);
}

QVariantList HostDriver::TaskPanes() const
{
    QVariantList result;
    if (!m_addIns)
        return result;
    // WindowCaption is the Caption property of the pane's window, or empty when the pane has no
    // window.
    for (CustomTaskPane* pane : m_addIns->taskPanes()->panes()) {
        QObject* window = pane->Window();
        result << QVariantMap{
            {QStringLiteral("Title"), pane->Title()},
            {QStringLiteral("Width"), pane->Width()},
            {QStringLiteral("DockPosition"), pane->DockPosition()},
            {QStringLiteral("Visible"), pane->Visible()},
            {QStringLiteral("WindowCaption"), window ? window->property("Caption").toString() : QString()}};
    }
    return result;
}

CustomTaskPane* HostDriver::taskPane(int index) const
{
    if (!m_addIns)
        return nullptr;
    const QList<CustomTaskPane*> panes = m_addIns->taskPanes()->panes();
    // Panes are numbered from 1. Any other number gives null, which every caller here treats as
    // not found.
    return index >= 1 && index <= panes.size() ? panes[index - 1] : nullptr;
}

QStringList HostDriver::TaskPaneTree(int index) const
{
    QStringList lines;
    controls::TreeView* tree = treeOf(taskPane(index));
    if (!tree)
        return lines;
    const controls::TreeNodes& nodes = tree->Nodes();
    for (int i = 1; i <= nodes.Count(); ++i) {
        const controls::TreeNode node = nodes.Item(i);
        // Only the first root found in Nodes is dumped, and the roots after it are reached through
        // its Next chain. The isEmpty check stops a second dump.
        if (node.Parent().isNothing() && lines.isEmpty())
            dumpNodes(node, 0, lines);
    }
    return lines;
}

bool HostDriver::ClickTaskPaneNode(int index, const QString& key)
{
    controls::TreeView* tree = treeOf(taskPane(index));
    if (!tree || !tree->isVisible())
        return false;
    controls::TreeNode node;
    try {
        // An unknown key makes Item throw, and that is reported as false.
        node = tree->Nodes().Item(key);
    } catch (const win::Error&) {
        return false;
    }
    // As a person would: open the folders above it first; a node out of sight cannot be clicked.
    for (controls::TreeNode up = node.Parent(); up; up = up.Parent())
        up.setExpanded(true);
    // The node's place in the viewport is taken only after its ancestors are expanded. A node
    // outside the visible area is refused rather than scrolled to.
    const QPoint spot = tree->nodePosition(node);
    if (!tree->viewport()->rect().contains(spot))
        return false;
    const QPointF at(spot);
    const QPointF global = tree->viewport()->mapToGlobal(at);
    // A press and then a release, sent straight to the viewport, form the click the tree handles.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &release);
    return true;
}

QVariantList HostDriver::TaskPaneButtons(int index) const
{
    QVariantList result;
    CustomTaskPane* pane = taskPane(index);
    QObject* content = pane ? pane->ContentControl() : nullptr;
    if (!content)
        return result;
    // Every button anywhere inside the content is listed, hidden and disabled ones included.
    for (QAbstractButton* button : content->findChildren<QAbstractButton*>())
        result << QVariantMap{{QStringLiteral("Name"), button->objectName()},
                              {QStringLiteral("Caption"), button->text()},
                              {QStringLiteral("Enabled"), button->isEnabled()}};
    return result;
}

bool HostDriver::PressTaskPaneButton(int index, const QString& name)
{
    CustomTaskPane* pane = taskPane(index);
    QObject* content = pane ? pane->ContentControl() : nullptr;
    auto* button = content ? content->findChild<QAbstractButton*>(name) : nullptr;
    // Hidden or disabled buttons are refused. click() then fires the button without any mouse
    // events.
    if (!button || button->isHidden() || !button->isEnabled())
        return false;
    button->click();
    return true;
}

namespace {

// Lets the first menu that pops up while it lives choose `item`; any later one (popped up by the item's action)
// chooses nothing.
class MenuChoice
{
public:
    explicit MenuChoice(const QString& item)
    {
        // The chooser captures this, so the object is neither copied nor assigned. The destructor
        // removes the chooser, so menus that pop up later are not answered.
        controls::PopupMenu::setChooser([this, item](const controls::PopupRecord& menu) {
            if (m_asked)
                return QString();
            m_asked = true;
            // The item counts as chosen only when it is among the menu's enabled entries;
            // otherwise the menu gets an empty answer.
            m_chosen = menu.enabled().contains(item);
            return m_chosen ? item : QString();
        });
    }
    ~MenuChoice() { controls::PopupMenu::setChooser({}); }
    MenuChoice(const MenuChoice&) = delete;
    MenuChoice& operator=(const MenuChoice&) = delete;
    bool chosen() const { return m_chosen; }

private:
    bool m_asked = false;
    bool m_chosen = false;
};

} // namespace

bool HostDriver::ChooseTaskPaneNodeMenuItem(int index, const QString& key, const QString& item)
{
    // The left click selects the node and expands its ancestors. A false result ends the call; it
    // means the pane, tree or node is missing, or the node is out of sight.
    if (!ClickTaskPaneNode(index, key))
        return false;
    controls::TreeView* tree = treeOf(taskPane(index));
    const QPointF at(tree->nodePosition(tree->Nodes().Item(key)));
    const QPointF global = tree->viewport()->mapToGlobal(at);
    // The chooser is installed after the left click, so the first menu it answers is the one the
    // right click pops up. chosen is read after both events have been handled.
    MenuChoice choice(item);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &release);
    return choice.chosen();
}

bool HostDriver::ChooseTaskPaneMenuItem(int index, const QString& button, const QString& item)
{
    MenuChoice choice(item);
    // The chooser is in place before the press, so a menu the button pops up is answered. A failed
    // press gives false without the chooser being consulted.
    return PressTaskPaneButton(index, button) && choice.chosen();
}

MainFrame* HostDriver::frontFrame() const
{
    if (!m_app)
        return nullptr;
    // The result is the active document window's main frame, or else the first frame, or else
    // null.
    if (MainFrame* frame = m_app->frameOf(m_app->activeWindow()))
        return frame;
    return m_app->frames().value(0);
}

bool HostDriver::TypeText(const QString& text)
{
    DocumentWindow* window = m_app ? m_app->activeWindow() : nullptr;
    DocumentView* page = window ? window->page() : nullptr;
    if (!page || !page->editor()->isEnabled())
        return false;
    // The editor takes the focus first, then receives the text as one key click per character.
    page->editor()->setFocus();
    QTest::keyClicks(page->editor(), text);
    return true;
}

bool HostDriver::PressKeys(const QString& sequence)
{
    // Keys use the portable text form: "Ctrl+S" is one combination and "Ctrl+S, Ctrl+W" is two,
    // pressed in turn. An empty sequence gives false.
    const QKeySequence keys(sequence, QKeySequence::PortableText);
    if (keys.isEmpty())
        return false;
    DocumentWindow* window = m_app ? m_app->activeWindow() : nullptr;
    // Keys go to the active page's editor, or to the front main window when there is no page.
    QWidget* target = window && window->page() ? window->page()->editor() : static_cast<QWidget*>(frontFrame());
    if (!target)
        return false;
    // A key may destroy the target, for instance by closing its window. alive then turns null and
    // the remaining keys are not sent.
    QPointer<QWidget> alive(target);
    for (int i = 0; i < keys.count() && alive; ++i) {
        const QKeyCombination key = keys[i];
        QTest::keyClick(alive, key.key(), key.keyboardModifiers());
    }
    return true;
}

bool HostDriver::CloseWindow()
{
    MainFrame* frame = frontFrame();
    if (!frame)
        return false;
    // What the window system sends for the title bar's close button.
    QCloseEvent close;
    // sendEvent delivers the event at once, so the frame's close handling has run by the time this
    // returns.
    QCoreApplication::sendEvent(frame, &close);
    return true;
}

namespace {

bool clickButton(QAbstractButton* button)
{
    if (!button || !button->isEnabled())
        return false;
    // A real mouse press and release at the button's centre, so the button's own mouse handling
    // decides the outcome.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    return true;
}

} // namespace

bool HostDriver::ClickRibbonButton(const QString& id)
{
    MainFrame* frame = frontFrame();
    QWidget* ribbon = frame ? frame->ribbonArea() : nullptr;
    // The button is found by object name in the front window's ribbon area and clicked with the
    // mouse. PressRibbonButton, by contrast, asks the ribbon to click by id.
    return ribbon && clickButton(ribbon->findChild<QAbstractButton*>(id));
}

bool HostDriver::ClickTaskPaneButton(int index, const QString& name)
{
    CustomTaskPane* pane = taskPane(index);
    QObject* content = pane ? pane->ContentControl() : nullptr;
    auto* button = content ? content->findChild<QAbstractButton*>(name) : nullptr;
    // isVisible also requires every ancestor to be shown, which is stricter than
    // PressTaskPaneButton's isHidden check.
    return button && button->isVisible() && clickButton(button);
}

bool HostDriver::ClickCommandBarButton(const QString& bar, const QString& caption)
{
    MainFrame* frame = frontFrame();
    if (!frame)
        return false;
    for (auto* window : frame->findChildren<CommandBarWindow*>()) {
        // A bar matches by title without case and must be shown. A button matches its text
        // exactly, and buttons with a menu are passed over; the first match is clicked.
        if (window->windowTitle().compare(bar, Qt::CaseInsensitive) != 0 || !window->isVisible())
            continue;
        for (auto* button : window->findChildren<QToolButton*>()) {
            if (button->text() == caption && !button->menu())
                return clickButton(button);
        }
    }
    return false;
}

void HostDriver::AnswerFileDialog(const QString& path)
{
    // Any answer still queued is replaced. Each dialog shown takes one answer, so a second Show
    // with no new answer is cancelled.
    m_fileDialogAnswers = QStringList{path};
    if (!m_app)
        return;
    QPointer<HostDriver> self(this);
    // The handler holds the driver weakly. A gone driver, an empty queue or an empty path each
    // make the dialog count as cancelled.
    m_app->setFileDialogHandler([self](office::FileDialog& dialog) {
        if (!self || self->m_fileDialogAnswers.isEmpty())
            return false;
        const QString answer = self->m_fileDialogAnswers.takeFirst();
        if (answer.isEmpty())
            return false;
        dialog.setSelected({answer});
        return true;
    });
}

QByteArray HostDriver::WindowPicture() const
{
    QByteArray png;
    MainFrame* frame = m_app ? m_app->frameOf(m_app->activeWindow()) : nullptr;
    // An empty array is returned when the active window has no main frame.
    if (!frame)
        return png;
    // A hidden host (automation, tests) is shown for the picture only: its layouts are made when it shows.
    const bool hidden = !frame->isVisible();
    if (hidden)
        frame->show();
    // Pending events are handled so that a window just shown is laid out before it is grabbed.
    QCoreApplication::processEvents();
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    frame->grab().save(&buffer, "PNG");
    if (hidden)
        frame->hide();
    return png;
}

bool HostDriver::AnswerMessageBoxes(const QStringList& answers)
{
    QList<controls::MsgResult> results;
    for (const QString& answer : answers) {
        const auto found = std::find_if(std::begin(kAnswers), std::end(kAnswers), [&](const auto& known) {
            return answer.compare(QLatin1String(known.first), Qt::CaseInsensitive) == 0;
        });
        // Every name is checked first, so one unknown name queues nothing and gives false.
        if (found == std::end(kAnswers))
            return false;
        results << found->second;
    }
    if (!m_answers) {
        // The answer store is made once and lives as long as the driver; later calls add to it.
        m_answers = std::make_unique<controls::MessageBoxAnswers>();
        if (m_app) {
            // Unsaved-change prompts go through MsgBox so that the queued answers reply to them
            // too. Yes saves, No discards and anything else cancels, so answers ["No"] make the
            // next save prompt discard the changes.
            m_app->setSavePromptHandler([app = m_app](Document& document) {
                const controls::MsgResult answer = controls::MsgBox(
                    QStringLiteral("Do you want to save the changes you made to %1?").arg(document.Name()),
                    controls::MsgButtons::YesNoCancel, app ? app->Name() : QString());
                return answer == controls::MsgResult::Yes  ? SavePromptAnswer::Save
                       : answer == controls::MsgResult::No ? SavePromptAnswer::DontSave
                                                           : SavePromptAnswer::Cancel;
            });
        }
    }
    for (controls::MsgResult result : results)
        m_answers->answer(result);
    return true;
}

QVariantList HostDriver::MessageBoxesShown() const
{
    QVariantList result;
    if (!m_answers)
        return result;
    // Each box shown yields one map with its text, its title and the answer's name. The name is
    // empty when the answer is not in kAnswers.
    for (const controls::MessageShown& box : m_answers->shown())
        result << QVariantMap{{QStringLiteral("Text"), box.text},
                              {QStringLiteral("Title"), box.title},
                              {QStringLiteral("Answer"), answerName(box.answer)}};
    return result;
}

bool HostDriver::AnswerForm(const QString& formName, const QStringList& steps)
{
    for (const QString& step : steps) {
        const QString kind = step.section(QLatin1Char(':'), 0, 0);
        // Kinds are checked before anything is queued, so one unknown kind rejects the whole list.
        if (kind != QLatin1String("text") && kind != QLatin1String("check") && kind != QLatin1String("click"))
            return false;
    }
    // Each call queues one list of steps for one showing of the form with that object name.
    m_formSteps[formName].append(steps);
    if (!m_observing) {
        m_observing = true;
        QPointer<HostDriver> self(this);
        // The observer is installed once, through a static call. A form shown after the driver is
        // destroyed is rejected.
        controls::Form::setModalObserver([self](controls::Form& form) {
            if (self)
                self->driveForm(form);
            else
                form.reject();
        });
    }
    return true;
}

void HostDriver::driveForm(controls::Form& form)
{
    const QString name = form.objectName();
    // Every showing is recorded, answered or not.
    m_formsShown << name;
    QPointer<controls::Form> alive(&form);
    QList<QStringList>& queued = m_formSteps[name];
    // A form shown with nothing queued is rejected, and a warning is logged.
    if (queued.isEmpty()) {
        qCWarning(lcOffice, "Modal form %s shown with no answer queued; closing it", qPrintable(name));
        form.reject();
    } else {
        const QStringList steps = queued.takeFirst();
        for (const QString& step : steps) {
            // A step may close or destroy the form, for instance a click on its OK button; the
            // remaining steps are then skipped.
            if (!alive || !form.isVisible())
                break;
            if (!applyStep(form, step))
                m_formFailures << name + QStringLiteral(": ") + step;
        }
    }
    // A form still open after its steps is recorded as left open and then hidden.
    if (alive && form.isVisible()) {
        m_formFailures << name + QStringLiteral(": left open");
        form.hide();
    }
}

QVariantList HostDriver::Windows(const QString& windowClass, const QString& title) const
{
    QVariantList result;
    // Handle 0 starts the walk from the top of the window tree.
    collectWindows(0, windowClass, title, result);
    return result;
}

void HostDriver::ResizeMainWindows(int width, int height)
{
    if (!m_app)
        return;
    for (MainFrame* frame : m_app->frames())
        win::setWindowGeometry(frame, QRect(frame->pos(), QSize(width, height)));
}

void HostDriver::DisconnectAddIns()
{
    if (m_addIns)
        m_addIns->disconnectAll();
}

int HostDriver::HelpShown() const
{
    const auto* word = qobject_cast<const WordApplication*>(m_app.data());
    // Applications other than Word report 0.
    return word ? word->helpShown() : 0;
}

} // namespace office
