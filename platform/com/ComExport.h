#pragma once

#include <QtGlobal>

// What platform_com shows to the modules that link it. The library is shared and built with hidden visibility, so
// that a process holds one copy of its state however many of its modules link it; only what is marked with
// COM_EXPORT is reachable from outside. platform_com_EXPORTS is set by the build while the library itself is compiled.
#if defined(platform_com_EXPORTS)
#define COM_EXPORT Q_DECL_EXPORT
#else
#define COM_EXPORT Q_DECL_IMPORT
#endif
