/*
 * Holds the state of one simulated application: its add-ins, command bars, documents and ribbon,
 * the document windows in activation order with the active one, and the main frames that show
 * them. Opening and creating documents go through showDocument, which puts the new window in front
 * and raises events in a fixed order. Creating, closing or showing windows calls relayout, which
 * builds or retires frames by kind and refreshes them. Save questions and file dialogs go first to
 * an installed handler, and to a real dialog only when interactive. Quit closes the documents
 * before retiring the frames.
 */
#include "office/OfficeApplication.h"

#include "office/COMAddIns.h"
#include "office/CommandBars.h"
#include "office/Document.h"
#include "office/DocumentView.h"
#include "office/DocumentWindow.h"
#include "office/Documents.h"
#include "office/FileDialog.h"
#include "office/MainFrame.h"
#include "office/RibbonHost.h"
#include "Logging.h"
#include "controls/MessageBox.h"
#include "win/Error.h"
#include "win/Swallowed.h"
#include "win/Windows.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QVBoxLayout>

namespace office {

OfficeApplication::OfficeApplication(AppKind kind, const QString& version, QObject* parent)
    : QObject(parent), m_kind(kind), m_version(version)
{
    m_addIns = new office::COMAddIns(this);
    m_commandBars = new office::CommandBars(this);
    m_documents = new Documents(this);
    m_ribbon = new RibbonHost(this);
    // The main windows' titles name the window in front.
    connect(this, &OfficeApplication::windowsChanged, this, [this] {
        for (MainFrame* frame : frames())
            frame->updateTitle();
    });
    // Any change to the command bars rebuilds the bar windows of every frame.
    connect(m_commandBars, &CommandBars::changed, this, [this] {
        for (MainFrame* frame : frames())
            frame->refresh();
    });
}

// The documents are deleted before the frames and before QObject deletes the remaining children;
// the list is copied first because each delete removes an entry from children().
OfficeApplication::~OfficeApplication()
{
    // The documents and their windows end first, in order, while the application they belong to is whole.
    const QObjectList owned = children();
    for (QObject* child : owned) {
        if (auto* document = qobject_cast<Document*>(child))
            delete document;
    }
    // The frames are top-level widgets, not children of the application, so they are deleted here
    // explicitly. m_closingFromApp keeps their closeEvent from running user close logic.
    for (MainFrame* frame : frames()) {
        frame->m_closingFromApp = true;
        delete frame;
    }
}

int OfficeApplication::majorVersion() const
{
    // Takes the text before the first dot: "11.0" gives 11 and "12" gives 12; text that is not a
    // number gives 0.
    return m_version.section(QLatin1Char('.'), 0, 0).toInt();
}

QString OfficeApplication::Name() const
{
    // PowerPoint breaks out to the final return, so every path returns a name.
    switch (m_kind) {
    case AppKind::Word:
        return QStringLiteral("Microsoft Word");
    case AppKind::Excel:
        return QStringLiteral("Microsoft Excel");
    case AppKind::PowerPoint:
        break;
    }
    return QStringLiteral("Microsoft PowerPoint");
}

void OfficeApplication::setVisible(const QVariant& visible)
{
    // PowerPoint takes msoTrue (-1); every non-zero number counts as true.
    m_visible = visible.typeId() == QMetaType::Bool ? visible.toBool() : visible.toInt() != 0;
    // Shows or hides the frames to match.
    relayout();
}

QObject* OfficeApplication::ActiveWindow() const
{
    return m_activeWindow.data();
}

com::Object OfficeApplication::FileDialog(int type)
{
    // Only the Save As and folder-picker types are supported; any other type throws the
    // invalid-argument error.
    if (type != msoFileDialogSaveAs && type != msoFileDialogFolderPicker)
        throw win::Error(win::kErrInvalidArgument, QStringLiteral("Invalid procedure call or argument"));
    return com::Object(std::make_shared<office::FileDialog>(this, type));
}

QObject* OfficeApplication::comAddIns() const
{
    return m_addIns;
}

QObject* OfficeApplication::commandBarsObject() const
{
    return m_commandBars;
}

QList<Document*> OfficeApplication::documentList() const
{
    return m_documents->list();
}

Document* OfficeApplication::activeDocument() const
{
    return m_activeWindow ? m_activeWindow->document() : nullptr;
}

QList<MainFrame*> OfficeApplication::frames() const
{
    // The idle frame goes first, which MainFrame::refresh relies on when it chooses the frame that
    // holds the floating bars.
    QList<MainFrame*> result = m_frames;
    if (m_idleFrame)
        result.prepend(m_idleFrame);
    return result;
}

MainFrame* OfficeApplication::frameOf(DocumentWindow* window) const
{
    // Excel and PowerPoint show every window in the one idle frame.
    if (m_kind != AppKind::Word)
        return m_idleFrame;
    for (MainFrame* frame : m_frames) {
        if (frame->wordWindow() == window)
            return frame;
    }
    // A Word window without a frame yet gives null, which updateFrames uses to find the windows
    // that need one.
    return nullptr;
}

bool OfficeApplication::interactive() const
{
    // A hidden application, or one on the offscreen platform, never opens real dialogs.
    return m_visible && QGuiApplication::platformName() != QLatin1String("offscreen");
}

bool OfficeApplication::answerFileDialog(office::FileDialog& dialog)
{
    // An installed handler decides even when the application is not interactive.
    if (m_fileDialogHandler)
        return m_fileDialogHandler(dialog);
    if (!interactive())
        return false;
    QString path;
    if (dialog.Type() == msoFileDialogFolderPicker)
        path = QFileDialog::getExistingDirectory(nullptr, dialog.Title(), dialog.InitialFileName());
    else
        path = QFileDialog::getSaveFileName(nullptr, dialog.Title(), dialog.InitialFileName());
    // An empty path means the person cancelled, and nothing is selected.
    if (path.isEmpty())
        return false;
    dialog.setSelected({path});
    return true;
}

SavePromptAnswer OfficeApplication::askSave(Document& document)
{
    if (m_savePromptHandler)
        return m_savePromptHandler(document);
    // Without a handler or a screen, a modified document is closed without saving, so a headless
    // close never waits on a person.
    if (!interactive())
        return SavePromptAnswer::DontSave;
    const auto answer = QMessageBox::question(
        nullptr, Name(), tr("Do you want to save the changes you made to %1?").arg(document.Name()),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        return SavePromptAnswer::Save;
    // Any answer other than Yes and No, such as closing the box, counts as Cancel.
    return answer == QMessageBox::No ? SavePromptAnswer::DontSave : SavePromptAnswer::Cancel;
}

// Never lets an exception out, because it runs inside Qt event handlers.
void OfficeApplication::runForPerson(const char* where, const std::function<void()>& action) noexcept
{
    try {
        action();
    } catch (...) {
        // Not the guard: the person is told what failed, which the guard does not hand back.
        win::logSwallowed(lcOffice(), where, "the person is told; the document stays as it was");
        const QString text = win::currentErrorDescription(tr("The command could not be carried out."));
        // Showing the message can fail as well; the guard keeps that failure in the log too.
        win::guard(lcOffice(), where, "a message that cannot be shown leaves the failure in the log",
                   [&] { controls::MsgBox(text, controls::MsgButtons::OK, Name(), controls::MsgIcon::Exclamation); });
    }
}

void OfficeApplication::showProperties(Document& document)
{
    if (!interactive())
        return;
    // For example: "Name: a.docx", "Location: <path>", "Size: 120 bytes", "Saved: no", one per
    // line.
    QMessageBox::information(nullptr, tr("Properties"),
                             tr("Name: %1\nLocation: %2\nSize: %3 bytes\nSaved: %4")
                                 .arg(document.Name(), document.Path())
                                 .arg(document.Content().size())
                                 .arg(document.Saved() ? tr("yes") : tr("no")));
}

void OfficeApplication::Quit()
{
    // Closes the documents through Close; quitByUser uses closeByUser instead.
    quit(false);
}

void OfficeApplication::quitByUser()
{
    quit(true);
}

void OfficeApplication::quit(bool byUser)
{
    // A second call after a quit has finished does nothing.
    if (m_quit)
        return;
    // documentList() returns a copy, so a document that closes and leaves the collection does not
    // disturb the loop. The documents before a refusal stay closed.
    for (Document* document : documentList()) {
        if (byUser)
            document->closeByUser();
        else
            document->Close();
        if (!document->isClosed())
            return; // refused: Office stays
    }
    // Set before the signals, so relayout does nothing from here on.
    m_quit = true;
    emit quitting();
    for (MainFrame* frame : frames()) {
        win::unregisterWindow(frame);
        frame->m_closingFromApp = true;
        frame->hide();
        // Deletion is deferred because a user quit can run inside a frame's own closeEvent, and
        // that frame must outlive the handler.
        frame->deleteLater();
    }
    m_frames.clear();
    m_idleFrame = nullptr;
    emit quitted();
}

void OfficeApplication::activate(DocumentWindow* window)
{
    // A null window, or the window already active, raises no events.
    if (!window || window == m_activeWindow)
        return;
    DocumentWindow* previous = m_activeWindow;
    m_activeWindow = window;
    // Moving the window to the end keeps m_windows in activation order, which mostRecentWindow
    // reads from the back.
    m_windows.removeAll(QPointer<DocumentWindow>(window));
    m_windows.append(window);
    if (MainFrame* frame = frameOf(window))
        win::bringToFront(win::handleOf(frame));
    // Within the shared document area this puts the window's widget above the other document
    // windows.
    if (QWidget* w = window->widget())
        w->raise();
    raiseActivation(previous, window);
    m_commandBars->raiseUpdate();
    emit windowsChanged();
}

void OfficeApplication::windowCreated(DocumentWindow* window)
{
    m_windows.append(window);
    // Builds the window's frame or its child window in the shared area.
    relayout();
}

void OfficeApplication::forgetWindow(DocumentWindow* window)
{
    m_windows.removeAll(QPointer<DocumentWindow>(window));
    // No other window is made active here, and activeDocument gives null until one is.
    if (m_activeWindow == window)
        m_activeWindow = nullptr;
    emit windowClosed(window);
    // Retires the window's Word frame, or shows the idle frame once none are left.
    relayout();
}

DocumentWindow* OfficeApplication::mostRecentWindow() const
{
    // Looks from the most recently activated window back, skipping windows that were deleted or
    // whose document is closed.
    for (auto it = m_windows.crbegin(); it != m_windows.crend(); ++it) {
        if (*it && (*it)->document() && !(*it)->document()->isClosed())
            return *it;
    }
    return nullptr;
}

QString OfficeApplication::nextDocumentName()
{
    // With m_nextNumber at 3, the result is the base name followed by 3, and the next call uses 4.
    return baseName() + QString::number(m_nextNumber++);
}

Document* OfficeApplication::openDocument(const QString& path, const QString& password, bool withWindow, bool readOnly)
{
    // Paths are compared in absolute form, so "a.docx" and its full path match the same open
    // document.
    const QString full = QFileInfo(path).absoluteFilePath();
    for (Document* document : documentList()) {
        if (document->FullName() == full) {
            // An open document is returned as it is, with its first window brought to the front;
            // it is not loaded again, and the password and readOnly arguments are not used.
            if (DocumentWindow* w = document->firstWindow())
                activate(w);
            return document;
        }
    }
    auto* document = new Document(this, QFileInfo(path).fileName());
    try {
        document->load(path, password, readOnly);
    } catch (...) {
        // A failed load deletes the document before it joins the collection, so no events are
        // raised for it.
        delete document;
        throw;
    }
    return showDocument(document, withWindow, true);
}

Document* OfficeApplication::addDocument(bool withWindow)
{
    return showDocument(new Document(this, nextDocumentName()), withWindow, false);
}

// A document joins the collection, gets its window in front and raises the events of an opening or a creation.
Document* OfficeApplication::showDocument(Document* document, bool withWindow, bool opened)
{
    m_documents->append(document);
    DocumentWindow* previous = m_activeWindow;
    DocumentWindow* window = withWindow ? document->addWindow() : nullptr;
    // The window is made active directly rather than through activate, so the activation event is
    // raised after the open or create event.
    if (window) {
        m_activeWindow = window;
        m_windows.removeAll(QPointer<DocumentWindow>(window));
        m_windows.append(window);
        if (MainFrame* frame = frameOf(window))
            win::bringToFront(win::handleOf(frame));
    }
    if (opened)
        raiseOpened(document);
    else
        raiseCreated(document);
    // Without a window, no activation event is raised and the active window stays as it was.
    if (window)
        raiseActivation(previous, window);
    if (opened)
        raiseAfterOpened(document);
    else
        raiseAfterCreated(document);
    m_commandBars->raiseUpdate();
    emit windowsChanged();
    return document;
}

void OfficeApplication::relayout()
{
    // After a quit, closing windows rebuilds no frames.
    if (m_quit)
        return;
    updateFrames();
    for (MainFrame* frame : frames())
        frame->refresh();
}

void OfficeApplication::updateFrames()
{
    // Windows already deleted are left out; m_windows still holds their QPointer entries.
    QList<DocumentWindow*> live;
    for (const auto& w : m_windows) {
        if (w)
            live << w;
    }
    // Frames are retired with a deferred delete, because relayout can run inside one of their own
    // event handlers.
    auto retire = [](MainFrame* frame) {
        win::unregisterWindow(frame);
        frame->m_closingFromApp = true;
        frame->hide();
        frame->deleteLater();
    };
    if (m_kind == AppKind::Word) {
        // Loops over a copy, since frames are removed from m_frames while it runs.
        for (MainFrame* frame : QList<MainFrame*>(m_frames)) {
            if (!frame->wordWindow() || !live.contains(frame->wordWindow())) {
                m_frames.removeAll(frame);
                retire(frame);
            }
        }
        // Each live Word window without a frame gets its own, and the frame becomes the window's
        // widget.
        for (DocumentWindow* w : live) {
            if (!frameOf(w)) {
                auto* frame = new MainFrame(this, frameClass(), w);
                m_frames << frame;
                w->setWidget(frame);
            }
        }
        // Word has an idle frame only while no window is open.
        if (live.isEmpty() && !m_idleFrame)
            m_idleFrame = new MainFrame(this, frameClass(), nullptr);
        else if (!live.isEmpty() && m_idleFrame) {
            retire(m_idleFrame);
            m_idleFrame = nullptr;
        }
    } else {
        // Excel and PowerPoint always have exactly one frame, the idle one.
        if (!m_idleFrame)
            m_idleFrame = new MainFrame(this, frameClass(), nullptr);
        const QString childClass = m_kind == AppKind::Excel ? QStringLiteral("EXCEL7") : QStringLiteral("mdiClass");
        for (DocumentWindow* w : live) {
            // A window whose widget is already set keeps it; a new one gets a child of the shared
            // document area, filled by its DocumentView.
            if (!w->widget()) {
                auto* child = new QWidget(m_idleFrame->documentArea());
                child->setAutoFillBackground(true);
                auto* fill = new QVBoxLayout(child);
                fill->setContentsMargins(0, 0, 0, 0);
                fill->addWidget(new DocumentView(w, child));
                child->setWindowTitle(w->Caption());
                win::registerWindow(child, childClass);
                w->setWidget(child);
            }
        }
    }
    // Every frame is decorated with the ribbon on each pass. A frame shows while the application
    // is visible and, for a Word window's frame, while that window is visible.
    for (MainFrame* frame : frames()) {
        m_ribbon->decorate(frame);
        const bool show = m_visible && (!frame->wordWindow() || frame->wordWindow()->Visible());
        frame->setVisible(show);
        frame->updateTitle();
    }
}

} // namespace office
