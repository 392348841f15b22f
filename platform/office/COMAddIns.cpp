/*
 * Keeps an application's COM add-in entries in load order, each owned by the collection as its
 * QObject parent, and serves them by position or ProgId through collectionItem.
 */
#include "office/COMAddIns.h"

#include "office/CollectionItem.h"
#include "win/Error.h"

namespace office {

COMAddIn::COMAddIn(const QString& progId, const QString& description, QObject* parent)
    : QObject(parent), m_progId(progId), m_description(description)
{
}

QObject* COMAddIns::Item(const QVariant& index) const
{
    return collectionItem(list(), index, [](const COMAddIn* member) { return member->ProgId(); });
}

COMAddIn* COMAddIns::add(const QString& progId, const QString& description)
{
    auto* addIn = new COMAddIn(progId, description, this);
    m_items << addIn;
    return addIn;
}

QList<COMAddIn*> COMAddIns::list() const
{
    QList<COMAddIn*> result;
    for (const auto& a : m_items) {
        // Entries already deleted are null QPointers and are left out.
        if (a)
            result << a;
    }
    return result;
}

} // namespace office
