#pragma once

#include "com/Object.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

namespace office {

class Document;
class OfficeApplication;

// Documents, Workbooks or Presentations: Count, Item from 1 (or by name), Add and Open with the arguments in the
// positions and under the names of their application (the ones not listed are taken and ignored):
// Word Add(), Open(FileName, ConfirmConversions, ReadOnly, AddToRecentFiles, PasswordDocument);
// Excel Add(Template), Open(Filename, UpdateLinks, ReadOnly, Format, Password, WriteResPassword,
//   IgnoreReadOnlyRecommended, Origin, Delimiter, Editable, Notify, Converter, AddToMru);
// PowerPoint Add(WithWindow), Open(FileName, ReadOnly, Untitled, WithWindow).
class Documents : public QObject, public com::NamedParameters
{
    Q_OBJECT
    Q_INTERFACES(com::NamedParameters)
    Q_PROPERTY(int Count READ Count)

public:
    explicit Documents(OfficeApplication* app);
    int Count() const;
    Q_INVOKABLE QObject* Item(const QVariant& index) const;
    Q_INVOKABLE QObject* Add(const QVariant& a1 = QVariant());
    Q_INVOKABLE QObject* Open(const QVariant& fileName, const QVariant& a2 = QVariant(),
                              const QVariant& a3 = QVariant(), const QVariant& a4 = QVariant(),
                              const QVariant& a5 = QVariant(), const QVariant& a6 = QVariant(),
                              const QVariant& a7 = QVariant(), const QVariant& a8 = QVariant(),
                              const QVariant& a9 = QVariant(), const QVariant& a10 = QVariant(),
                              const QVariant& a11 = QVariant(), const QVariant& a12 = QVariant(),
                              const QVariant& a13 = QVariant());
    QStringList parameterNames(const QString& member) const override;

    QList<Document*> list() const;
    void append(Document* document);
    void remove(Document* document);

private:
    OfficeApplication* m_app;
    QList<QPointer<Document>> m_documents;
};

} // namespace office
