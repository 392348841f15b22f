/*
 * Defines the password category; messages below info level are off by default.
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcPassword, "dossara.launcher.password", QtInfoMsg)
