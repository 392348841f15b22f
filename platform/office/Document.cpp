/*
 * Implements a document of a simulated Office application: loading it from a file, editing its
 * byte content, saving it and closing it, with each application's error codes and messages. load()
 * accepts sealed (password) files, Office containers and plain text, and rejects anything else.
 * Save, SaveAs and the Save As command all raise the application's before-save event, and then
 * saveTo() writes the bytes and updates path, name and saved state. close() runs the application's
 * event order: before-close, close announcement, the save question, an optional save, then
 * closing, discard() and closed. After every event it checks again whether a handler already
 * closed the document.
 */
#include "office/Document.h"

#include "com/Errors.h"
#include "office/CommandBars.h"
#include "office/DocumentView.h"
#include "office/DocumentWindow.h"
#include "office/Documents.h"
#include "office/FileDialog.h"
#include "office/OfficeApplication.h"
#include "office/PasswordEnvelope.h"
#include "win/Error.h"
#include "win/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace office {

namespace {

win::Error openError(AppKind kind, bool badPassword, const QString& path)
{
    // Word and PowerPoint put only the file name in a password message but the full path in a
    // not-found message; Excel's password message names no file.
    const QString name = QFileInfo(path).fileName();
    switch (kind) {
    case AppKind::Word:
        if (badPassword)
            return win::Error(kErrWordBadPassword, QStringLiteral("The password is incorrect. Word cannot open the "
                                                                  "document. (%1)")
                                                       .arg(name));
        return win::Error(kErrWordFileNotFound, QStringLiteral("This file could not be found. (%1)").arg(path));
    case AppKind::Excel:
        if (badPassword)
            return win::Error(kErrOfficeCommandFailed, QStringLiteral("The password you supplied is not correct."));
        return win::Error(kErrOfficeCommandFailed, QStringLiteral("'%1' could not be found.").arg(path));
    case AppKind::PowerPoint:
        break;
    }
    if (badPassword)
        return win::Error(
            kErrPowerPointFailed,
            QStringLiteral("PowerPoint could not open the file: it is protected by a password. (%1)").arg(name));
    return win::Error(kErrPowerPointFailed, QStringLiteral("PowerPoint could not open the file %1.").arg(path));
}

// Office recognises its documents by their content. The simulated applications keep text documents, and take
// the compound-file and zip containers of real Office files as theirs too: other bytes (a file enciphered by
// some other program, say) are not one of their documents, and opening them fails.
bool isDocumentContent(const QByteArray& bytes)
{
    return bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") || bytes.startsWith("PK\x03\x04") ||
           isPlainText(bytes);
}

win::Error notDocumentError(AppKind kind, const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    switch (kind) {
    case AppKind::Word:
        return win::Error(kErrOfficeCommandFailed,
                          QStringLiteral("Word cannot open %1: the file is not a Word document.").arg(name));
    case AppKind::Excel:
        return win::Error(kErrOfficeCommandFailed,
                          QStringLiteral("Excel cannot open the file '%1' because the file format or file "
                                         "extension is not valid.")
                              .arg(name));
    case AppKind::PowerPoint:
        break;
    }
    return win::Error(kErrPowerPointFailed,
                      QStringLiteral("PowerPoint can't read %1: it is not a presentation.").arg(name));
}

} // namespace

bool isPlainText(const QByteArray& bytes)
{
    // A NUL byte rules the bytes out before any decoding.
    if (bytes.contains('\0'))
        return false;
    // Only the decoder's error flag matters; the decoded text is thrown away. An empty array
    // counts as plain text.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    Q_UNUSED(text);
    return !utf8.hasError();
}

Document::Document(OfficeApplication* app, const QString& name) : QObject(app), m_app(app), m_name(name)
{
    m_windows = new WindowList(this);
}

Document::~Document() = default;

QString Document::Path() const
{
    // The folder of the file, or a null string for a document that was never saved.
    return m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
}

QString Document::passwordByName() const
{
    // Word's Password is write-only, so reading it by name fails with member-not-found.
    if (m_app->kind() == AppKind::Word)
        throw win::Error(com::kErrMemberNotFound, QStringLiteral("Object doesn't support this property or method"));
    return m_password;
}

void Document::setPassword(const QString& password)
{
    m_password = password;
}

void Document::setContent(const QByteArray& content)
{
    // Unlike typeContent, this refreshes every view and also runs on a closed document.
    m_content = content;
    m_saved = false;
    refreshViews();
}

void Document::typeContent(const QByteArray& content, const DocumentView* typedIn)
{
    if (m_closed)
        return;
    m_content = content;
    m_saved = false;
    refreshViews(typedIn);
}

void Document::refreshViews(const DocumentView* except)
{
    // The window list can hold null entries; windows() skips them.
    for (DocumentWindow* w : windows()) {
        DocumentView* view = w->page();
        if (view && view != except)
            view->refresh();
    }
}

QObject* Document::Application() const
{
    return m_app;
}

void Document::load(const QString& path, const QString& password, bool readOnly)
{
    QFile file(path);
    // Any failure to open the file is reported as not found, never as a bad password.
    if (!file.open(QIODevice::ReadOnly))
        throw openError(m_app->kind(), false, path);
    QByteArray bytes = file.readAll();
    if (PasswordEnvelope::isSealed(bytes)) {
        // PowerPoint's own open takes no password, so it never opens a sealed file.
        const auto body = m_app->kind() == AppKind::PowerPoint && password.isNull()
                              ? std::nullopt
                              : PasswordEnvelope::open(std::move(bytes), password);
        if (!body)
            throw openError(m_app->kind(), true, path);
        m_content = *body;
        // The password is kept so that a later save seals the file again; an unsealed file clears
        // it, so it is saved plain.
        m_password = password;
    } else {
        if (!isDocumentContent(bytes))
            throw notDocumentError(m_app->kind(), path);
        m_content = bytes;
        m_password.clear();
    }
    m_path = QFileInfo(path).absoluteFilePath();
    m_name = QFileInfo(path).fileName();
    m_readOnly = readOnly;
    m_saved = true;
}

QList<DocumentWindow*> Document::windows() const
{
    QList<DocumentWindow*> result;
    for (const auto& w : m_windows->windows) {
        if (w)
            result << w;
    }
    return result;
}

DocumentWindow* Document::firstWindow() const
{
    const auto list = windows();
    return list.isEmpty() ? nullptr : list.first();
}

DocumentWindow* Document::addWindow()
{
    auto* window = new DocumentWindow(this, m_app);
    m_windows->windows << window;
    // The application learns of the new window before the caller gets it.
    m_app->windowCreated(window);
    return window;
}

void Document::Activate()
{
    if (m_closed)
        throw win::Error(kErrOfficeCommandFailed, QStringLiteral("The document is closed."));
    DocumentWindow* window = firstWindow();
    // A document without a window gets one, so activating always brings a window forward.
    if (!window)
        window = addWindow();
    m_app->activate(window);
}

void Document::Save()
{
    // A never-saved document goes to the Save As command, which raises the before-save event with
    // SaveAsUI true and then shows the file dialog.
    if (m_path.isEmpty()) {
        // A document that was never saved asks for its name, as Save As does.
        saveAsFromCommand();
        return;
    }
    // The read-only check comes before the event, so handlers never see a save that would fail
    // here.
    if (m_readOnly)
        throw win::Error(kErrOfficeCommandFailed,
                         QStringLiteral("%1 is read-only; save it under another name.").arg(m_name));
    bool cancel = false;
    m_app->raiseBeforeSave(this, false, cancel);
    if (cancel)
        return;
    // The format stays the one recorded at the last load or save.
    saveTo(m_path, false, m_fileFormat);
}

QStringList Document::parameterNames(const QString& member) const
{
    // The match is case-insensitive; any other member gets an empty list.
    if (member.compare(QLatin1String("SaveAs"), Qt::CaseInsensitive) != 0)
        return {};
    switch (m_app->kind()) {
    case AppKind::Word:
        return {"FileName", "FileFormat", "LockComments", "Password", "AddToRecentFiles"};
    case AppKind::Excel:
        return {"Filename",     "FileFormat", "Password",           "WriteResPassword", "ReadOnlyRecommended",
                "CreateBackup", "AccessMode", "ConflictResolution", "AddToMru"};
    case AppKind::PowerPoint:
        break;
    }
    return {"FileName", "FileFormat", "EmbedTrueTypeFonts"};
}

void Document::SaveAs(const QVariant& fileName, const QVariant& a2, const QVariant& a3, const QVariant& a4,
                      const QVariant&, const QVariant&, const QVariant&, const QVariant&, const QVariant&)
{
    const QString path = fileName.toString();
    if (path.isEmpty())
        throw win::Error(kErrOfficeCommandFailed, QStringLiteral("SaveAs needs a file name."));
    // Word takes the password fourth, Excel third; PowerPoint has its Password property only.
    const QVariant password = m_app->kind() == AppKind::Word ? a4 : m_app->kind() == AppKind::Excel ? a3 : QVariant();
    if (password.isValid())
        m_password = password.toString();
    bool cancel = false;
    m_app->raiseBeforeSave(this, false, cancel);
    if (cancel)
        return;
    // An omitted FileFormat is stored as an invalid QVariant, replacing the previous format.
    saveTo(path, false, a2.isValid() ? a2 : QVariant());
}

void Document::saveTo(const QString& path, bool saveAsUi, const QVariant& format)
{
    Q_UNUSED(saveAsUi);
    // A non-empty password seals the content; the content kept in memory is never sealed.
    const QByteArray bytes = m_password.isEmpty() ? m_content : PasswordEnvelope::seal(m_content, m_password);
    QString error;
    // Nothing changes in the document's state unless the whole file was written.
    if (!win::SafeFile::writeWhole(path, bytes, &error))
        throw win::Error(kErrOfficeCommandFailed, QStringLiteral("Cannot save %1: %2").arg(path, error));
    const QString full = QFileInfo(path).absoluteFilePath();
    const bool renamed = full != m_path;
    m_path = full;
    m_name = QFileInfo(path).fileName();
    m_fileFormat = format;
    m_readOnly = false;
    m_saved = true;
    // Window captions change only when the save went to another file.
    if (renamed) {
        for (DocumentWindow* w : windows())
            w->setCaption(m_name);
    }
    m_app->raiseAfterSave(this);
}

void Document::saveAsFromCommand()
{
    bool cancel = false;
    m_app->raiseBeforeSave(this, true, cancel);
    if (cancel)
        return;
    office::FileDialog dialog(m_app, msoFileDialogSaveAs);
    dialog.setInitialFileName(m_name);
    // A refused dialog or an empty selection leaves the document unsaved. close() relies on that
    // to see that the save was cancelled.
    if (!m_app->answerFileDialog(dialog) || dialog.selected().isEmpty())
        return;
    saveTo(dialog.selected().first(), true, m_fileFormat);
}

void Document::Close(const QVariant& saveChanges)
{
    close(saveChanges, false);
}

void Document::closeByUser()
{
    close(QVariant(), true);
}

void Document::close(const QVariant& saveChanges, bool byUser)
{
    if (m_closed)
        return;
    bool cancel = false;
    m_app->raiseBeforeClose(this, cancel);
    // A handler of the before-close event may already have closed the document, so m_closed is
    // checked here and after each later event.
    if (cancel || m_closed)
        return;
    // PowerPoint tells of the close before its question, so a close the person then cancels was told of too.
    m_app->raiseCloseAnnounced(this);
    if (m_closed)
        return;
    // Word: 0 don't save, -1 save, -2 ask; Excel: False, True; omitted: ask, except PowerPoint's programmatic
    // Close, which never asks.
    const bool isBool = saveChanges.typeId() == QMetaType::Bool;
    // A bool argument never counts as ask, even though its integer value is compared. Examples:
    // Word -2 asks and does not save, Word -1 saves without asking, Word 0 closes without saving,
    // Excel True saves, and an omitted argument in PowerPoint's programmatic Close drops unsaved
    // changes.
    const bool askGiven = saveChanges.isValid() && !isBool && saveChanges.toInt() == -2;
    const bool ask = saveChanges.isValid() ? askGiven : byUser || m_app->kind() != AppKind::PowerPoint;
    bool save = saveChanges.isValid() && !askGiven && (isBool ? saveChanges.toBool() : saveChanges.toInt() == -1);
    // A saved document closes without the question whatever was asked for.
    if (ask && !m_saved) {
        const SavePromptAnswer answer = m_app->askSave(*this);
        if (answer == SavePromptAnswer::Cancel || m_closed)
            return;
        save = answer == SavePromptAnswer::Save;
    }
    if (save && !m_saved) {
        // Save can go through the Save As dialog; if that is refused, m_saved stays false and the
        // close stops.
        Save();
        if (!m_saved || m_closed)
            return; // the save was cancelled: the document stays
    }
    m_app->raiseClosing(this);
    // discard() only schedules the deletion, so this object is still valid when the closed event
    // is raised with it.
    discard();
    m_app->raiseClosed(this);
    // The window that was in front before comes forward again.
    if (!m_app->activeWindow()) {
        // Without a window to bring forward, the command bars still get their update.
        if (DocumentWindow* w = m_app->mostRecentWindow())
            m_app->activate(w);
        else
            m_app->commandBars()->raiseUpdate();
    }
}

void Document::discard()
{
    if (m_closed)
        return;
    // Setting the flag first makes any re-entrant close or discard return at once.
    m_closed = true;
    m_app->documents()->remove(this);
    for (DocumentWindow* w : windows()) {
        m_app->forgetWindow(w);
        // Windows are deleted later, after the application has dropped them from its own records.
        w->deleteLater();
    }
    m_windows->windows.clear();
    m_app->relayout();
    deleteLater();
}

QObject* Document::Windows(const QVariant& index) const
{
    if (!index.isValid())
        return m_windows;
    // The index is passed on as an integer to the window list's Item.
    return m_windows->Item(index.toInt());
}

QObject* Document::ActiveWindow() const
{
    DocumentWindow* active = m_app->activeWindow();
    if (active && active->document() == this)
        return active;
    // If the application's active window belongs to another document, the first window of this one
    // is returned; it is null if there is none.
    return firstWindow();
}

QObject* Document::CommandBars() const
{
    return m_app->commandBars();
}

} // namespace office
