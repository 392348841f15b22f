#pragma once

#include <QLoggingCategory>

namespace launcher {

// What the launcher reports (QT_LOGGING_RULES="dossara.launcher.debug=true" shows the details): "dossara.launcher"
// for its windows and their handlers, "dossara.launcher.office" for the hand-over to a running application.
Q_DECLARE_LOGGING_CATEGORY(lcLauncher)
Q_DECLARE_LOGGING_CATEGORY(lcLauncherOffice)

// Why a handler of a launcher window may end at its error: only that handler stops, the window goes on.
inline constexpr const char* kHandlerStops = "only this handler stops";

} // namespace launcher
