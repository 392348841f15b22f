#pragma once

#include <QString>
#include <QStringList>

// The host application's open documents (workbooks, documents or presentations), as the working copies see
// them when the add-in shuts down. The add-in implements it for its host.
class IDocumentHost
{
public:
    virtual ~IDocumentHost() = default;
    // The full name (path) of every open document.
    virtual QStringList openDocumentNames() = 0;
    // Closes the open document of that full name, as the host's Close without arguments does. May throw.
    virtual void closeDocument(const QString& fullName) = 0;
};
