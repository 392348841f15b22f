/*
 * Defines the two launcher log categories, each enabled from info level upwards by default.
 */
#include "Logging.h"

namespace launcher {

Q_LOGGING_CATEGORY(lcLauncher, "dossara.launcher", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLauncherOffice, "dossara.launcher.office", QtInfoMsg)

} // namespace launcher
