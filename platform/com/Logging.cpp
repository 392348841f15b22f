/*
 * Defines the category where failed event handlers are logged.
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcEvents, "dossara.com.events")
