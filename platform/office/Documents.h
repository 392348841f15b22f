#pragma once

#include "office/OfficeExport.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

namespace office {

class Document;
class OfficeApplication;

// Documents, Workbooks or Presentations: Count, Item from 1 (or by name), Add and Open with the arguments in the
// order of their application:
// Word Add(), Open(FileName, AddToRecentFiles, PasswordDocument);
// Excel Add(Template), Open(Filename, Password, AddToMru);
// PowerPoint Add(WithWindow), Open(FileName, ReadOnly, Untitled, WithWindow).
class OFFICE_EXPORT Documents : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)

public:
    explicit Documents(OfficeApplication* app);
    int Count() const;
    Q_INVOKABLE QObject* Item(const QVariant& index) const;
    Q_INVOKABLE QObject* Add(const QVariant& a1 = QVariant());
    Q_INVOKABLE QObject* Open(const QVariant& fileName, const QVariant& a2 = QVariant(),
                              const QVariant& a3 = QVariant(), const QVariant& a4 = QVariant());

    QList<Document*> list() const;
    void append(Document* document);
    void remove(Document* document);

private:
    OfficeApplication* m_app;
    QList<QPointer<Document>> m_documents;
};

} // namespace office
