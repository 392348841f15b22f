// DossaraPane.ocx as an in-process server: the library pane control, made by the add-in's task panes.
#include "com/InprocServer.h"
#include "ucLibraryPane.h"

namespace {

com::ServerDefinition definition()
{
    com::ServerDefinition d;
    d.classes << com::ServerClass{QStringLiteral("DossaraPane.ucLibraryPane"),
                                  [] { return com::Object::create<ucLibraryPane>(); }};
    return d;
}

} // namespace

DOSSARA_INPROC_SERVER(definition)
