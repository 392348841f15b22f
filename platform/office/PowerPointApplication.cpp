/*
 * Implements PowerPoint's side of the shared application. Each raise hook from the base class
 * emits PowerPoint's named signal, and the before-close and close-final events fire only from
 * version 14. The other methods serve the scripted object model: the active presentation,
 * Activate, WindowState and opening with a password.
 */
#include "office/PowerPointApplication.h"

#include "office/Document.h"
#include "office/DocumentWindow.h"
#include "office/Documents.h"
#include "win/Error.h"

namespace office {

PowerPointApplication::PowerPointApplication(const QString& version, QObject* parent)
    : OfficeApplication(AppKind::PowerPoint, version, parent)
{
    relayout();
}

QString PowerPointApplication::frameClass() const
{
    const int major = majorVersion();
    // Example: version "12.0" gives PP12FrameClass, "11.0" gives PP11FrameClass, and "16.0" gives
    // PPTFrameClass.
    return major > 12 ? QStringLiteral("PPTFrameClass") : QStringLiteral("PP%1FrameClass").arg(major);
}

QObject* PowerPointApplication::documentsObject() const
{
    return documents();
}

QObject* PowerPointApplication::ActivePresentation() const
{
    Document* d = activeDocument();
    // With no active window there is no presentation, and the error is thrown rather than null
    // returned.
    if (!d)
        throw win::Error(kErrPowerPointFailed,
                         QStringLiteral("Application.ActivePresentation : Invalid request. There is no active "
                                        "presentation."));
    return d;
}

void PowerPointApplication::Activate()
{
    setVisible(true);
    if (DocumentWindow* w = activeWindow())
        w->SetFocus();
}

void PowerPointApplication::setWindowState(int state)
{
    // Only 1, 2 and 3 pass. Values such as 0 or 4 throw an invalid-argument error and leave the
    // stored state unchanged.
    if (state < 1 || state > 3)
        throw win::Error(win::kErrInvalidArgument, QStringLiteral("Invalid procedure call or argument"));
    m_windowState = state;
}

QObject* PowerPointApplication::openWithPassword(const QString& fileName, const QString& password)
{
    // A non-null password, even an empty one, lets the envelope be tried.
    return openDocument(fileName, password.isNull() ? QStringLiteral("") : password, true, false);
}

void PowerPointApplication::raiseBeforeSave(Document* document, bool saveAsUi, bool& cancel)
{
    Q_UNUSED(saveAsUi);
    emit PresentationBeforeSave(document, cancel);
}

void PowerPointApplication::raiseAfterSave(Document* document)
{
    emit PresentationSave(document);
}

void PowerPointApplication::raiseBeforeClose(Document* document, bool& cancel)
{
    // Before version 14 no event fires, so cancel stays as the caller passed it and the close goes
    // on.
    if (majorVersion() >= 14)
        emit PresentationBeforeClose(document, cancel);
}

void PowerPointApplication::raiseCloseAnnounced(Document* document)
{
    emit PresentationClose(document);
}

void PowerPointApplication::raiseClosed(Document* document)
{
    if (majorVersion() >= 14)
        emit PresentationCloseFinal(document);
}

void PowerPointApplication::raiseClosing(Document* document)
{
    DocumentWindow* active = activeWindow();
    // Deactivation is told only when the closing presentation owns the active window. Closing a
    // presentation in the background raises nothing here.
    if (active && active->document() == document)
        emit WindowDeactivate(document, active);
}

void PowerPointApplication::raiseOpened(Document* document)
{
    emit PresentationOpen(document);
}

void PowerPointApplication::raiseCreated(Document* document)
{
    emit NewPresentation(document);
}

void PowerPointApplication::raiseAfterOpened(Document* document)
{
    emit AfterPresentationOpen(document);
}

void PowerPointApplication::raiseAfterCreated(Document* document)
{
    emit AfterNewPresentation(document);
}

void PowerPointApplication::raiseActivation(DocumentWindow* previous, DocumentWindow* next)
{
    // A previous window whose presentation is already closed gets no deactivation here; for the
    // active window, raiseClosing has emitted it.
    if (previous && previous->document() && !previous->document()->isClosed())
        emit WindowDeactivate(previous->document(), previous);
    // next is null when no window comes forward, and then no activation fires.
    if (next)
        emit WindowActivate(next->document(), next);
}

} // namespace office
