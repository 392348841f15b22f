#pragma once

#include <QLoggingCategory>

// What this library reports: "dossara.com.events" for the event handlers that failed inside the library
// (QT_LOGGING_RULES="dossara.com.debug=true" shows the details).
Q_DECLARE_LOGGING_CATEGORY(lcEvents)
