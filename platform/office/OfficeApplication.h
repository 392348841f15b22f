#pragma once

#include "office/OfficeExport.h"

#include "com/Object.h"
#include "office/DocumentWindow.h"
#include "win/ErrorNumbers.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace office {

class CommandBars;
class COMAddIns;
class Document;
class DocumentWindow;
class Documents;
class FileDialog;
class MainFrame;
class RibbonHost;

enum class AppKind
{
    Word,
    Excel,
    PowerPoint
};

// Office's error for a call that cannot be carried out (Excel's 1004 and its relatives).
using win::kErrOfficeCommandFailed;
using win::kErrPowerPointFailed;
using win::kErrWordBadPassword;
using win::kErrWordFileNotFound;
using win::kErrWordNoDocument;

// What the user answers to the application's own question before closing a modified document.
enum class SavePromptAnswer
{
    Save,
    DontSave,
    Cancel
};

// The part of a simulated Word, Excel or PowerPoint that all three share: version, visibility, the document
// collection with its windows, command bars, COM add-ins, file dialogs and Quit. Members whose names Office uses
// are reached by name; the rest is the C++ side that the host program and tests drive.
class OFFICE_EXPORT OfficeApplication : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)
    Q_PROPERTY(QString Name READ Name CONSTANT)
    Q_PROPERTY(QVariant Visible READ Visible WRITE setVisible)
    Q_PROPERTY(bool ScreenUpdating READ ScreenUpdating WRITE setScreenUpdating)
    Q_PROPERTY(QObject* COMAddIns READ comAddIns CONSTANT)
    Q_PROPERTY(QObject* CommandBars READ commandBarsObject CONSTANT)

public:
    OfficeApplication(AppKind kind, const QString& version, QObject* parent = nullptr);
    ~OfficeApplication() override;

    AppKind kind() const { return m_kind; }
    QString Version() const { return m_version; }
    // The leading number of the version text.
    int majorVersion() const;
    QString Name() const;
    QVariant Visible() const { return m_visible; }
    void setVisible(const QVariant& visible);
    bool isVisible() const { return m_visible; }
    bool ScreenUpdating() const { return m_screenUpdating; }
    void setScreenUpdating(bool on) { m_screenUpdating = on; }

    Q_INVOKABLE QObject* ActiveWindow() const;
    // A new dialog, freed when the last reference to it goes.
    Q_INVOKABLE com::Object FileDialog(int type);
    // Closes every document (each may refuse through its before-close event) and ends the application.
    Q_INVOKABLE void Quit();
    // A person's exit (the main window's close): every application asks about each unsaved document.
    void quitByUser();

    office::COMAddIns* addIns() const { return m_addIns; }
    QObject* comAddIns() const;
    office::CommandBars* commandBars() const { return m_commandBars; }
    QObject* commandBarsObject() const;
    Documents* documents() const { return m_documents; }
    // From version 12 on every main window shows its ribbon strip: the Home tab's commands, and the group of an
    // add-in while one supplies custom UI.
    RibbonHost* ribbon() const { return m_ribbon; }
    QList<Document*> documentList() const;
    DocumentWindow* activeWindow() const { return m_activeWindow; }
    Document* activeDocument() const;
    bool hasQuit() const { return m_quit; }

    // The main windows (Word: one per document window, or one while no document is open).
    QList<MainFrame*> frames() const;
    MainFrame* frameOf(DocumentWindow* window) const;

    // Tests answer the file dialogs and the close question; without an answer, a dialog is shown only where a
    // person can see it (never on the offscreen platform), else it counts as cancelled / "don't save".
    using FileDialogHandler = std::function<bool(office::FileDialog& dialog)>;
    void setFileDialogHandler(FileDialogHandler handler) { m_fileDialogHandler = std::move(handler); }
    using SavePromptHandler = std::function<SavePromptAnswer(Document& document)>;
    void setSavePromptHandler(SavePromptHandler handler) { m_savePromptHandler = std::move(handler); }
    bool answerFileDialog(office::FileDialog& dialog);
    SavePromptAnswer askSave(Document& document);
    // Runs what a person asked for (a key, a click, a window's close): whatever fails goes no further and is
    // told to the person in the application's own message box.
    void runForPerson(const char* where, const std::function<void()>& action) noexcept;
    // The Properties command: the document's name, place and size, where a person can see them.
    void showProperties(Document& document);
    bool interactive() const;

    // The document model calls these around its operations; each raises the events of its application.
    virtual void raiseBeforeSave(Document* document, bool saveAsUi, bool& cancel) = 0;
    virtual void raiseAfterSave(Document* document) { Q_UNUSED(document); }
    virtual void raiseBeforeClose(Document* document, bool& cancel) = 0;
    // After the before-close event, before the question about unsaved changes.
    virtual void raiseCloseAnnounced(Document* document) { Q_UNUSED(document); }
    virtual void raiseClosing(Document* document) { Q_UNUSED(document); }
    // Once the document is closed.
    virtual void raiseClosed(Document* document) { Q_UNUSED(document); }
    virtual void raiseOpened(Document* document) = 0;
    virtual void raiseCreated(Document* document) = 0;
    virtual void raiseAfterOpened(Document* document) { Q_UNUSED(document); }
    virtual void raiseAfterCreated(Document* document) { Q_UNUSED(document); }
    virtual void raiseActivation(DocumentWindow* previous, DocumentWindow* next) = 0;

    // Makes the window the active one, with the events of the change.
    void activate(DocumentWindow* window);
    // Called by a document when its last window goes away or it is closed.
    void forgetWindow(DocumentWindow* window);
    void windowCreated(DocumentWindow* window);
    DocumentWindow* mostRecentWindow() const;
    QString nextDocumentName();
    // Opening and creating documents go through here so that the events come in the application's order.
    Document* openDocument(const QString& path, const QString& password, bool withWindow, bool readOnly);
    Document* addDocument(bool withWindow);
    void relayout();

signals:
    // After Quit has closed every document: add-ins disconnect here, then the windows go.
    void quitting();
    void quitted();
    void windowsChanged();
    // A document window closed (its document closed or the application quits).
    void windowClosed(office::DocumentWindow* window);

protected:
    Document* showDocument(Document* document, bool withWindow, bool opened);
    virtual QString frameClass() const = 0;
    virtual QString baseName() const = 0;
    QString m_defaultFilePath;

private:
    void quit(bool byUser);
    void updateFrames();

    AppKind m_kind;
    QString m_version;
    bool m_visible = false;
    bool m_screenUpdating = true;
    bool m_quit = false;
    int m_nextNumber = 1;
    office::COMAddIns* m_addIns = nullptr;
    office::CommandBars* m_commandBars = nullptr;
    Documents* m_documents = nullptr;
    RibbonHost* m_ribbon = nullptr;
    QPointer<DocumentWindow> m_activeWindow;
    QList<QPointer<DocumentWindow>> m_windows;
    QList<MainFrame*> m_frames;
    MainFrame* m_idleFrame = nullptr;
    FileDialogHandler m_fileDialogHandler;
    SavePromptHandler m_savePromptHandler;
};

} // namespace office
