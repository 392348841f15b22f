/*
 * Defines the core's logging categories; the FTP one shows warnings and above by default.
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcCore, "dossara.core")
Q_LOGGING_CATEGORY(lcConfig, "dossara.core.config")
Q_LOGGING_CATEGORY(lcFtpClient, "dossara.core.ftp", QtWarningMsg)
