/*
 * Implements the simulated Word application object and its Options object. WordOptions keeps one
 * documents folder for DefaultFilePath index 0 and falls back to the user's standard Documents
 * location while that folder is empty. WordApplication forwards OfficeApplication's document hooks
 * to Word-named signals, throws a Word error when no document is active, counts help requests, and
 * brings its main frame forward on Activate only while it is visible.
 */
#include "office/WordApplication.h"

#include "office/Document.h"
#include "office/DocumentWindow.h"
#include "office/Documents.h"
#include "office/MainFrame.h"
#include "win/Error.h"
#include "win/SpecialFolders.h"
#include "win/Windows.h"

#include <QMessageBox>
#include <QStandardPaths>

namespace office {

QString WordOptions::DefaultFilePath(int path) const
{
    // Only index 0 is accepted; any other index throws an invalid-argument error instead of
    // returning an empty path.
    if (path != 0)
        throw win::Error(win::kErrInvalidArgument, QStringLiteral("Invalid procedure call or argument"));
    if (!documentsPath.isEmpty())
        return documentsPath;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void WordOptions::setDefaultFilePath(int path, const QString& folder)
{
    // Any other index is ignored without error, unlike the getter, which throws for it.
    if (path == 0)
        documentsPath = folder;
}

WordApplication::WordApplication(const QString& version, QObject* parent)
    : OfficeApplication(AppKind::Word, version, parent), m_options(new WordOptions(this))
{
    relayout();
}

QObject* WordApplication::documentsObject() const
{
    return documents();
}

QObject* WordApplication::ActiveDocument() const
{
    Document* d = activeDocument();
    if (!d)
        throw win::Error(kErrWordNoDocument,
                         QStringLiteral("This command is not available because no document is open."));
    return d;
}

void WordApplication::ShowMe()
{
    ++m_helpShown;
    // The count rises even when no box is shown, so headless tests still see each call.
    if (!interactive())
        return;
    auto* help = new QMessageBox(QMessageBox::Information, tr("Word Help"),
                                 tr("Type a question for help in the box of the Help window."), QMessageBox::Close);
    // Non-modal and deleted on close, so ShowMe returns at once.
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->show();
}

void WordApplication::Activate()
{
    if (!isVisible())
        return;
    if (DocumentWindow* w = activeWindow()) {
        if (MainFrame* frame = frameOf(w)) {
            win::bringToFront(win::handleOf(frame));
            frame->raise();
            frame->activateWindow();
        }
        w->SetFocus();
    }
}

void WordApplication::raiseBeforeSave(Document* document, bool saveAsUi, bool& cancel)
{
    emit DocumentBeforeSave(document, saveAsUi, cancel);
}

void WordApplication::raiseBeforeClose(Document* document, bool& cancel)
{
    emit DocumentBeforeClose(document, cancel);
}

void WordApplication::raiseOpened(Document* document)
{
    emit DocumentOpen(document);
}

void WordApplication::raiseCreated(Document* document)
{
    emit NewDocument(document);
}

void WordApplication::raiseActivation(DocumentWindow* previous, DocumentWindow* next)
{
    Q_UNUSED(previous);
    // A null next window means no window became active, and then no event is raised.
    if (next)
        emit WindowActivate(next->document(), next);
}

} // namespace office
