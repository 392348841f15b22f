#pragma once

#include <QLoggingCategory>

// What this library reports, under "dossara.crypt" (QT_LOGGING_RULES="dossara.crypt.debug=true" shows the details).
Q_DECLARE_LOGGING_CATEGORY(lcCrypt)
