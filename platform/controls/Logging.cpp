#include "Logging.h"

Q_LOGGING_CATEGORY(lcControls, "dossara.controls")
