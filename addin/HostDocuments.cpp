/*
 * Lists and closes the host's open documents through the named collection of its application
 * object, matching documents by FullName.
 */
#include "HostDocuments.h"

QStringList HostDocuments::openDocumentNames()
{
    QStringList names;
    for (const QVariant& item : m_application.getObject(m_collection).items())
        names << com::toObject(item).get(QStringLiteral("FullName")).toString();
    return names;
}

void HostDocuments::closeDocument(const QString& fullName)
{
    for (const QVariant& item : m_application.getObject(m_collection).items()) {
        const com::Object doc = com::toObject(item);
        // The match ignores case, and only the first match is closed; with no match, nothing is
        // closed.
        if (doc.get(QStringLiteral("FullName")).toString().compare(fullName, Qt::CaseInsensitive) == 0) {
            doc.call(QStringLiteral("Close"));
            return;
        }
    }
}
