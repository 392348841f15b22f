#pragma once

#include "IDocumentHost.h"
#include "com/Object.h"

// The host's open documents over its object model, for the working copies at shut-down.
class HostDocuments : public IDocumentHost
{
public:
    // collection: "Workbooks", "Documents" or "Presentations".
    HostDocuments(com::Object application, QString collection)
        : m_application(std::move(application)), m_collection(std::move(collection))
    {
    }
    QStringList openDocumentNames() override;
    void closeDocument(const QString& fullName) override;

private:
    com::Object m_application;
    QString m_collection;
};
