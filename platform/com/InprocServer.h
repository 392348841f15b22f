#pragma once

#include "com/ComExport.h"

#include "com/Object.h"

#include <QList>
#include <QString>
#include <functional>

// An in-process server is a shared library that links platform_com and names, with DOSSARA_INPROC_SERVER, a
// function returning its ServerDefinition. The macro exports the three entry points that createObject and the
// regsvr32 program look for:
//   qint32 comRegisterServer(const QString& libraryPath, QString* error)
//   qint32 comUnregisterServer(const QString& libraryPath, QString* error)
//   qint32 comCreateObject(const QString& progId, com::Object* result, QString* error)
// Each returns 0, or an error number with its description in *error; no exception leaves the library.
namespace com {

struct COM_EXPORT ServerClass
{
    QString progId;
    std::function<Object()> create;
};

struct COM_EXPORT ServerDefinition
{
    QList<ServerClass> classes;
    // Further entries the server keeps in the registry store (an add-in's load entries), written after and
    // removed before the class entries.
    std::function<void(const QString& libraryPath)> registerExtra;
    std::function<void(const QString& libraryPath)> unregisterExtra;
};

namespace detail {
COM_EXPORT qint32 registerServer(const ServerDefinition& definition, const QString& libraryPath, QString* error);
COM_EXPORT qint32 unregisterServer(const ServerDefinition& definition, const QString& libraryPath, QString* error);
COM_EXPORT qint32 createServerObject(const ServerDefinition& definition, const QString& progId, Object* result,
                                     QString* error);
} // namespace detail

} // namespace com

#define DOSSARA_INPROC_SERVER(definitionFunction)                                                                      \
    extern "C" Q_DECL_EXPORT qint32 comRegisterServer(const QString& libraryPath, QString* error)                      \
    {                                                                                                                  \
        return ::com::detail::registerServer(definitionFunction(), libraryPath, error);                                \
    }                                                                                                                  \
    extern "C" Q_DECL_EXPORT qint32 comUnregisterServer(const QString& libraryPath, QString* error)                    \
    {                                                                                                                  \
        return ::com::detail::unregisterServer(definitionFunction(), libraryPath, error);                              \
    }                                                                                                                  \
    extern "C" Q_DECL_EXPORT qint32 comCreateObject(const QString& progId, ::com::Object* result, QString* error)      \
    {                                                                                                                  \
        return ::com::detail::createServerObject(definitionFunction(), progId, result, error);                         \
    }
