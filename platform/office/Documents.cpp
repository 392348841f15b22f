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
    return collectionItem(list(), index, [](const Document* member) { return member->Name(); });
}

QObject* Documents::Add(const QVariant& a1)
{
    // Word's Add() and Excel's Add(Template) always make a window; PowerPoint's Add(WithWindow) may not.
    const bool withWindow = m_app->kind() != AppKind::PowerPoint || isTrue(a1, true);
    return m_app->addDocument(withWindow);
}

QObject* Documents::Open(const QVariant& fileName, const QVariant& a2, const QVariant& a3, const QVariant& a4)
{
    const QString path = fileName.toString();
    switch (m_app->kind()) {
    case AppKind::Word:
        return m_app->openDocument(path, a3.isValid() ? a3.toString() : QString(), true, false);
    case AppKind::Excel:
        return m_app->openDocument(path, a2.isValid() ? a2.toString() : QString(), true, false);
    case AppKind::PowerPoint:
        break;
    }
    Document* d = m_app->openDocument(path, QString(), isTrue(a4, true), isTrue(a2, false));
    if (isTrue(a3, false))
        d->setProperty("untitled", true);
    return d;
}

QList<Document*> Documents::list() const
{
    QList<Document*> result;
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
    m_documents.removeAll(QPointer<Document>(document));
}

} // namespace office
