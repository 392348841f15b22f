/*
 * Defines the logging categories; the popup and button categories report only warnings by default.
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcControls, "dossara.controls")
Q_LOGGING_CATEGORY(lcPopup, "dossara.controls.popup", QtWarningMsg)
Q_LOGGING_CATEGORY(lcButton, "dossara.controls.button", QtWarningMsg)
