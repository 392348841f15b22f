#pragma once

#include <QtGlobal>

// What platform_controls shows to the modules that link it. The library is shared and built with hidden visibility, so
// that a process holds one copy of its state however many of its modules link it; only what is marked with
// CONTROLS_EXPORT is reachable from outside. platform_controls_EXPORTS is set by the build while the library itself is compiled.
#if defined(platform_controls_EXPORTS)
#define CONTROLS_EXPORT Q_DECL_EXPORT
#else
#define CONTROLS_EXPORT Q_DECL_IMPORT
#endif
