/*
 * Defines lcPane; messages from info upward are on by default.
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcPane, "dossara.pane.control", QtInfoMsg)
