#pragma once

#include <QtGlobal>

// What platform_office shows to the modules that link it. The library is shared and built with hidden visibility, so
// that a process holds one copy of its state however many of its modules link it; only what is marked with
// OFFICE_EXPORT is reachable from outside. platform_office_EXPORTS is set by the build while the library itself is compiled.
#if defined(platform_office_EXPORTS)
#define OFFICE_EXPORT Q_DECL_EXPORT
#else
#define OFFICE_EXPORT Q_DECL_IMPORT
#endif
