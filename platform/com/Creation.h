#pragma once

#include "com/Object.h"

#include <QString>
#include <QStringList>
#include <functional>

// Creating objects by class name (ProgID) and the class registrations behind it. A class is registered in the
// registry store under HKEY_CLASSES_ROOT\<ProgID>: "InprocServer32" (default value: the path of a server library,
// see InprocServer.h) or "LocalServer32" (default value: the path of a program; values "Argument1", "Argument2",
// ...: its arguments).
namespace com {

// A new object of a class: from a factory of this process (ClassFactory) first, else the registered server
// library (loaded once and kept), else the registered program, which is started and waited for until it has
// registered its RunningObject (processing events, no time-out, an error when the program ends first).
// Throws kErrCannotCreateObject with the reason when the class is not registered or its server fails.
Object createObject(const QString& progId);

void registerInprocServer(const QString& progId, const QString& libraryPath);
// A single-instance server serves every creation from its one running object: createObject gives the running
// one while it runs, and starts the program only when none does.
void registerLocalServer(const QString& progId, const QString& program, const QStringList& arguments = {},
                         bool singleInstance = false);
// Removes every registration of the class.
void unregisterClass(const QString& progId);
// The registered library or program of a class; empty when none is.
QString inprocServerPath(const QString& progId);
QString localServerPath(const QString& progId);

// Makes createObject(progId) in this process answer from a function for as long as the factory lives, ahead of
// the registry (the host program's own classes; tests that run several applications in one process).
class ClassFactory
{
public:
    ClassFactory(const QString& progId, std::function<Object()> create);
    ~ClassFactory();
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

private:
    quint64 m_id;
};

} // namespace com
