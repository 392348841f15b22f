#pragma once

#include <QLoggingCategory>

// What the library core reports (QT_LOGGING_RULES="dossara.core.debug=true" shows the details):
// "dossara.core" for the libraries and working copies, "dossara.core.config" for the configuration files,
// "dossara.core.ftp" (warnings by default) for the FTP client's quiet failures.
Q_DECLARE_LOGGING_CATEGORY(lcCore)
Q_DECLARE_LOGGING_CATEGORY(lcConfig)
Q_DECLARE_LOGGING_CATEGORY(lcFtpClient)
