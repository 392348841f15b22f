/*
 * Defines the crypt library's logging category that the header declares.
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcCrypt, "dossara.crypt")
