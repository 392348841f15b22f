#pragma once

#include <QLoggingCategory>

// What this library reports, under "dossara.inet": warnings by default; at debug level the requests sent and the
// replies received, never the password (QT_LOGGING_RULES="dossara.inet.debug=true" shows them).
Q_DECLARE_LOGGING_CATEGORY(lcInet)
