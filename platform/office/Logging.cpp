/*
 * Defines the library's logging category, "dossara.office", declared in Logging.h.
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcOffice, "dossara.office")
