#pragma once

#include <QLoggingCategory>

// What this library reports, under "dossara.inet" (QT_LOGGING_RULES="dossara.inet.debug=true" shows the details).
Q_DECLARE_LOGGING_CATEGORY(lcInet)
