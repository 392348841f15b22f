#pragma once

#include "office/OfficeExport.h"

#include "office/OfficeApplication.h"

namespace office {

// Word.Options: DefaultFilePath(0) is the documents folder.
class OFFICE_EXPORT WordOptions : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    Q_INVOKABLE QString DefaultFilePath(int path) const;
    Q_INVOKABLE void setDefaultFilePath(int path, const QString& folder);
    QString documentsPath;
};

// The simulated Word. Events, in the order Word raises them: Open and Add raise DocumentOpen / NewDocument, then
// WindowActivate for the new window; Save and SaveAs raise DocumentBeforeSave (Cancel stops the write); Close
// raises DocumentBeforeClose (Cancel keeps the document), then Word's own question for unsaved changes.
class OFFICE_EXPORT WordApplication : public OfficeApplication
{
    Q_OBJECT
    Q_PROPERTY(QObject* Documents READ documentsObject CONSTANT)
    Q_PROPERTY(QObject* Options READ Options CONSTANT)

public:
    explicit WordApplication(const QString& version, QObject* parent = nullptr);
    QObject* documentsObject() const;
    QObject* Options() const { return m_options; }
    // Fails with 4248 when no document is open.
    Q_INVOKABLE QObject* ActiveDocument() const;
    // Shows Word's help; it leaves Word's windows as they are.
    Q_INVOKABLE void ShowMe();
    // Brings a shown Word forward with its active window; a hidden Word stays hidden.
    Q_INVOKABLE void Activate();
    // How often ShowMe showed the help (tests).
    int helpShown() const { return m_helpShown; }

    void raiseBeforeSave(Document* document, bool saveAsUi, bool& cancel) override;
    void raiseBeforeClose(Document* document, bool& cancel) override;
    void raiseOpened(Document* document) override;
    void raiseCreated(Document* document) override;
    void raiseActivation(DocumentWindow* previous, DocumentWindow* next) override;

signals:
    void DocumentBeforeSave(QObject* Doc, bool SaveAsUI, bool& Cancel);
    void DocumentBeforeClose(QObject* Doc, bool& Cancel);
    void WindowActivate(QObject* Doc, QObject* Wn);
    void DocumentOpen(QObject* Doc);
    void NewDocument(QObject* Doc);

protected:
    QString frameClass() const override { return QStringLiteral("OpusApp"); }
    QString baseName() const override { return QStringLiteral("Document"); }

private:
    WordOptions* m_options;
    int m_helpShown = 0;
};

} // namespace office
