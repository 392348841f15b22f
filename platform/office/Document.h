#pragma once

#include "office/OfficeExport.h"

#include "com/Object.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace office {

class DocumentView;
class DocumentWindow;
class OfficeApplication;
class WindowList;

// UTF-8 text without NUL bytes: what the applications keep as a text document and a person can edit.
OFFICE_EXPORT bool isPlainText(const QByteArray& bytes);

// A document, workbook or presentation of a simulated application, backed by a real file. Its content is a byte
// string that a person edits in its windows and tests may change (either makes it unsaved); a save writes it whole, in
// the password envelope when the document has a password. SaveAs takes the arguments in the positions and under the
// names of its application: Word (FileName, FileFormat, LockComments, Password, AddToRecentFiles), Excel (Filename,
// FileFormat, Password, WriteResPassword, ReadOnlyRecommended, CreateBackup, AccessMode, ConflictResolution, AddToMru),
// PowerPoint (FileName, FileFormat, EmbedTrueTypeFonts); an omitted argument is an invalid QVariant. Opening a file
// that is not one of the application's documents fails: a document is text, or a file in a container of real Office
// (compound file, zip), or one saved with a password.
class OFFICE_EXPORT Document : public QObject, public com::NamedParameters
{
    Q_OBJECT
    Q_INTERFACES(com::NamedParameters)
    Q_PROPERTY(QString FullName READ FullName)
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(QString Path READ Path)
    Q_PROPERTY(bool Saved READ Saved WRITE setSaved)
    // Word's Password is write-only: reading it fails as on Word.
    Q_PROPERTY(QString Password READ passwordByName WRITE setPassword)
    Q_PROPERTY(QString WritePassword READ WritePassword WRITE setWritePassword)
    Q_PROPERTY(bool ReadOnlyRecommended READ ReadOnlyRecommended WRITE setReadOnlyRecommended)
    Q_PROPERTY(bool ReadOnly READ ReadOnly)
    Q_PROPERTY(QVariant FileFormat READ FileFormat)
    Q_PROPERTY(QByteArray Content READ Content WRITE setContent)
    Q_PROPERTY(QObject* Application READ Application)

public:
    Document(OfficeApplication* app, const QString& name);
    ~Document() override;

    QString FullName() const { return m_path.isEmpty() ? m_name : m_path; }
    QString Name() const { return m_name; }
    QString Path() const;
    bool Saved() const { return m_saved; }
    void setSaved(bool saved) { m_saved = saved; }
    QString Password() const { return m_password; }
    QString passwordByName() const;
    void setPassword(const QString& password);
    QString WritePassword() const { return m_writePassword; }
    void setWritePassword(const QString& password) { m_writePassword = password; }
    bool ReadOnlyRecommended() const { return m_readOnlyRecommended; }
    void setReadOnlyRecommended(bool on) { m_readOnlyRecommended = on; }
    bool ReadOnly() const { return m_readOnly; }
    QVariant FileFormat() const { return m_fileFormat; }
    QByteArray Content() const { return m_content; }
    void setContent(const QByteArray& content);
    // What a person typed in one of the document's views: the document becomes unsaved, its other views show it.
    void typeContent(const QByteArray& content, const DocumentView* typedIn);
    QObject* Application() const;
    OfficeApplication* app() const { return m_app; }

    Q_INVOKABLE void Activate();
    Q_INVOKABLE void Save();
    Q_INVOKABLE void SaveAs(const QVariant& fileName, const QVariant& a2 = QVariant(), const QVariant& a3 = QVariant(),
                            const QVariant& a4 = QVariant(), const QVariant& a5 = QVariant(),
                            const QVariant& a6 = QVariant(), const QVariant& a7 = QVariant(),
                            const QVariant& a8 = QVariant(), const QVariant& a9 = QVariant());
    QStringList parameterNames(const QString& member) const override;
    // The built-in Save As command: the before-save event with SaveAsUI True comes before the file dialog (and
    // may cancel it); then the document is saved where the dialog says.
    void saveAsFromCommand();
    // SaveChanges: Word 0 don't save, -1 save, -2 (or omitted) ask; Excel False / True / omitted ask. PowerPoint's
    // programmatic Close never asks.
    Q_INVOKABLE void Close(const QVariant& saveChanges = QVariant());
    // A person's close of the document (its window's close, the Close command): every application asks about
    // unsaved changes.
    void closeByUser();
    Q_INVOKABLE QObject* Windows(const QVariant& index = QVariant()) const;
    Q_INVOKABLE QObject* ActiveWindow() const;
    Q_INVOKABLE QObject* CommandBars() const;

    // The C++ side.
    void load(const QString& path, const QString& password, bool readOnly);
    QList<DocumentWindow*> windows() const;
    DocumentWindow* firstWindow() const;
    DocumentWindow* addWindow();
    bool isClosed() const { return m_closed; }
    // Closes without asking anything and without events (the application quits or the open failed).
    void discard();

private:
    void saveTo(const QString& path, bool saveAsUi, const QVariant& format);
    void close(const QVariant& saveChanges, bool byUser);
    void refreshViews(const DocumentView* except = nullptr);

    OfficeApplication* m_app;
    QString m_name;
    QString m_path;
    QByteArray m_content;
    QString m_password;
    QString m_writePassword;
    bool m_readOnlyRecommended = false;
    bool m_readOnly = false;
    bool m_saved = true;
    bool m_closed = false;
    QVariant m_fileFormat;
    WindowList* m_windows = nullptr;
};

} // namespace office
