#pragma once

#include <QLoggingCategory>

// What this library reports, under "dossara.com" (QT_LOGGING_RULES="dossara.com.debug=true" shows the details).
Q_DECLARE_LOGGING_CATEGORY(lcCom)
