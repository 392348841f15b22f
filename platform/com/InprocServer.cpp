/*
 * Implements the three entry points that DOSSARA_INPROC_SERVER exports. Each runs its work inside
 * guarded, which turns any exception into an error number and a description, so no exception
 * crosses the library boundary. Registration writes the class entries and then the extras, and
 * unregistration removes them in the reverse order.
 */
#include "InprocServer.h"

#include "Creation.h"

namespace com::detail {
namespace {

template <class Body> qint32 guarded(QString* error, Body body)
{
    try {
        body();
        return 0;
    } catch (const Error& e) {
        if (error)
            *error = e.description();
        // An Error whose number is 0 still returns kErrCallFailed, so a failure never looks like
        // success.
        return e.number() ? e.number() : kErrCallFailed;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        if (error)
            *error = QStringLiteral("The server failed");
    }
    // Reached from the std::exception and unknown-exception handlers, which only fill in the
    // description.
    return kErrCallFailed;
}

} // namespace

qint32 registerServer(const ServerDefinition& definition, const QString& libraryPath, QString* error)
{
    // The first class that fails stops the loop; the entries already written for earlier classes
    // remain.
    return guarded(error, [&] {
        for (const ServerClass& c : definition.classes)
            registerInprocServer(c.progId, libraryPath);
        if (definition.registerExtra)
            definition.registerExtra(libraryPath);
    });
}

qint32 unregisterServer(const ServerDefinition& definition, const QString& libraryPath, QString* error)
{
    // Extras are removed before the class entries, in the reverse of the order registerServer
    // writes them.
    return guarded(error, [&] {
        if (definition.unregisterExtra)
            definition.unregisterExtra(libraryPath);
        for (const ServerClass& c : definition.classes)
            unregisterClass(c.progId);
    });
}

qint32 createServerObject(const ServerDefinition& definition, const QString& progId, Object* result, QString* error)
{
    return guarded(error, [&] {
        // ProgIds are compared in any letter case, and the first class that matches is created.
        for (const ServerClass& c : definition.classes)
            if (c.progId.compare(progId, Qt::CaseInsensitive) == 0) {
                *result = c.create();
                return;
            }
        throw Error(kErrCannotCreateObject,
                    QStringLiteral("Cannot create an object of class %1: its server does not offer it").arg(progId));
    });
}

} // namespace com::detail
