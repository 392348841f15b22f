#include "win/Display.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <cstdio>

namespace win {

bool displayAvailable()
{
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // The first platform of a ";"-separated list is the one Qt tries first; "xcb:option" carries options.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM").split(';').value(0).split(':').value(0).trimmed();
    if (platform.isEmpty())
        return x11 || wayland;
    if (platform == "xcb")
        return x11;
    if (platform.startsWith("wayland"))
        return wayland;
    return true; // offscreen, minimal, vnc, eglfs, ...: no desktop session needed
}

bool requireDisplay(const char* program)
{
    if (displayAvailable())
        return true;
    std::fprintf(stderr,
                 "%s needs a desktop session (no DISPLAY or WAYLAND_DISPLAY is set); without one, try it under "
                 "a virtual display: xvfb-run -a %s\n",
                 program, program);
    return false;
}

} // namespace win
