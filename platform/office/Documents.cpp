/*
 * Implements the application's document collection. It keeps guarded pointers to the documents
 * appended to it and exposes only those that still exist and are not closed, through Count and
 * Item by number or by name. Add and Open map the positional arguments of Word, Excel or
 * PowerPoint onto the application's document creation and opening. parameterNames supplies the
 * argument names for calls made with named arguments.
 */
#include "office/Documents.h"

#include "office/CollectionItem.h"
#include "office/Document.h"
#include "office/OfficeApplication.h"
#include "win/Error.h"

namespace office {

namespace {

bool isTrue(const QVariant& v, bool omitted)
{
    if (!v.isValid())
        return omitted;
    // A missing argument takes the caller's default. A non-boolean counts as true when its integer
    // value is non-zero, so the Basic True of -1 gives true.
    return v.typeId() == QMetaType::Bool ? v.toBool() : v.toInt() != 0;
}

} // namespace

Documents::Documents(OfficeApplication* app) : QObject(app), m_app(app) {}

int Documents::Count() const
{
    return static_cast<int>(list().size());
}

QObject* Documents::Item(const QVariant& index) const
{
    // The document's Name serves as the key when Item is given a name.
    return collectionItem(list(), index, [](const Document* member) { return member->Name(); });
}

QObject* Documents::Add(const QVariant& a1)
{
    // Word's Add() and Excel's Add(Template) always make a window; PowerPoint's Add(WithWindow) may not.
    const bool withWindow = m_app->kind() != AppKind::PowerPoint || isTrue(a1, true);
    return m_app->addDocument(withWindow);
}

QStringList Documents::parameterNames(const QString& member) const
{
    if (member.compare(QLatin1String("Open"), Qt::CaseInsensitive) == 0) {
        switch (m_app->kind()) {
        case AppKind::Word:
            return {"FileName", "ConfirmConversions", "ReadOnly", "AddToRecentFiles", "PasswordDocument"};
        case AppKind::Excel:
            return {"Filename",
                    "UpdateLinks",
                    "ReadOnly",
                    "Format",
                    "Password",
                    "WriteResPassword",
                    "IgnoreReadOnlyRecommended",
                    "Origin",
                    "Delimiter",
                    "Editable",
                    "Notify",
                    "Converter",
                    "AddToMru"};
        case AppKind::PowerPoint:
            return {"FileName", "ReadOnly", "Untitled", "WithWindow"};
        }
    }
    if (member.compare(QLatin1String("Add"), Qt::CaseInsensitive) == 0)
        return {m_app->kind() == AppKind::PowerPoint ? QStringLiteral("WithWindow") : QStringLiteral("Template")};
    return {};
}

QObject* Documents::Open(const QVariant& fileName, const QVariant& a2, const QVariant& a3, const QVariant& a4,
                         const QVariant& a5, const QVariant&, const QVariant&, const QVariant&, const QVariant&,
                         const QVariant&, const QVariant&, const QVariant&, const QVariant&)
{
    const QString path = fileName.toString();
    switch (m_app->kind()) {
    case AppKind::Word:
        // Word and Excel both take ReadOnly third and the password fifth, and they always open
        // with a window.
        return m_app->openDocument(path, a5.isValid() ? a5.toString() : QString(), true, isTrue(a3, false));
    case AppKind::Excel:
        return m_app->openDocument(path, a5.isValid() ? a5.toString() : QString(), true, isTrue(a3, false));
    case AppKind::PowerPoint:
        break;
    }
    // For PowerPoint, ReadOnly is second, Untitled third and WithWindow fourth; a window is made
    // unless WithWindow is false.
    Document* d = m_app->openDocument(path, QString(), isTrue(a4, true), isTrue(a2, false));
    if (isTrue(a3, false))
        d->setProperty("untitled", true);
    return d;
}

QList<Document*> Documents::list() const
{
    QList<Document*> result;
    // Closed and destroyed documents stay in m_documents but are skipped here, so Count and Item
    // always agree.
    for (const auto& d : m_documents) {
        if (d && !d->isClosed())
            result << d;
    }
    return result;
}

void Documents::append(Document* document)
{
    m_documents << document;
}

void Documents::remove(Document* document)
{
    // Every entry for the document is removed, duplicates included.
    m_documents.removeAll(QPointer<Document>(document));
}

} // namespace office
