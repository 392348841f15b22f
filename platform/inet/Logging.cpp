/*
 * Defines lcInet, enabled from warning level up unless rules say otherwise.
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcInet, "dossara.inet", QtWarningMsg)
