#include "Logging.h"

Q_LOGGING_CATEGORY(lcCom, "dossara.com")
