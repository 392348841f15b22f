#pragma once

#include "office/OfficeExport.h"

#include "office/OfficeApplication.h"

namespace office {

// The simulated PowerPoint. Add raises NewPresentation, WindowDeactivate of the old window and WindowActivate of the
// new, then AfterNewPresentation; Open raises PresentationOpen, the window change, then AfterPresentationOpen; Save and
// SaveAs raise PresentationBeforeSave (Cancel stops the write) and, once written, PresentationSave; Close raises
// PresentationBeforeClose (from version 14; Cancel keeps the presentation), PresentationClose, then, for a person's
// close of a modified presentation, the question (so a close cancelled there was told of too); once it goes,
// WindowDeactivate, PresentationCloseFinal (from version 14) and WindowActivate of the window that comes forward.
// A programmatic Close never asks. PowerPoint's own Open takes no password: a
// presentation saved with one opens only through OpenPresentation.
class OFFICE_EXPORT PowerPointApplication : public OfficeApplication
{
    Q_OBJECT
    Q_PROPERTY(QObject* Presentations READ documentsObject CONSTANT)
    Q_PROPERTY(int WindowState READ WindowState WRITE setWindowState)

public:
    explicit PowerPointApplication(const QString& version, QObject* parent = nullptr);
    QObject* documentsObject() const;
    // The presentation of the active window. Fails when there is none, also while presentations without a window
    // are open, as PowerPoint does.
    Q_INVOKABLE QObject* ActivePresentation() const;
    Q_INVOKABLE void Activate();
    int WindowState() const { return m_windowState; }
    void setWindowState(int state);
    // The main window's class: "PP<version>FrameClass" up to version 12, "PPTFrameClass" after.
    QString frameClassName() const { return frameClass(); }

    // What OpenPresentation does: opens a presentation saved with a password and activates its window.
    Q_INVOKABLE QObject* openWithPassword(const QString& fileName, const QString& password);

    void raiseBeforeSave(Document* document, bool saveAsUi, bool& cancel) override;
    void raiseAfterSave(Document* document) override;
    void raiseBeforeClose(Document* document, bool& cancel) override;
    void raiseCloseAnnounced(Document* document) override;
    void raiseClosing(Document* document) override;
    void raiseClosed(Document* document) override;
    void raiseOpened(Document* document) override;
    void raiseCreated(Document* document) override;
    void raiseAfterOpened(Document* document) override;
    void raiseAfterCreated(Document* document) override;
    void raiseActivation(DocumentWindow* previous, DocumentWindow* next) override;

signals:
    void AfterNewPresentation(QObject* Pres);
    void AfterPresentationOpen(QObject* Pres);
    void NewPresentation(QObject* Pres);
    void PresentationBeforeSave(QObject* Pres, bool& Cancel);
    void PresentationBeforeClose(QObject* Pres, bool& Cancel);
    void PresentationClose(QObject* Pres);
    void PresentationCloseFinal(QObject* Pres);
    void PresentationOpen(QObject* Pres);
    void PresentationSave(QObject* Pres);
    void WindowActivate(QObject* Pres, QObject* Wn);
    void WindowDeactivate(QObject* Pres, QObject* Wn);

protected:
    QString frameClass() const override;
    QString baseName() const override { return QStringLiteral("Presentation"); }

private:
    int m_windowState = 1;
};

} // namespace office
