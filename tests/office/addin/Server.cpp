// The test add-in as an in-process server, for hosts in other processes.
#include "RecorderAddIn.h"
#include "com/InprocServer.h"

namespace {

com::ServerDefinition definition()
{
    com::ServerDefinition d;
    d.classes << com::ServerClass{QStringLiteral("Test.RecorderAddIn"),
                                  [] { return com::Object::create<RecorderAddIn>(); }};
    return d;
}

} // namespace

DOSSARA_INPROC_SERVER(definition)
