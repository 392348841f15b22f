/*
 * Defines the lcWin logging category that the header declares.
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcWin, "dossara.win")
