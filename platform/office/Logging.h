#pragma once

#include <QLoggingCategory>

// What this library reports, under "dossara.office" (QT_LOGGING_RULES="dossara.office.debug=true" shows the details).
Q_DECLARE_LOGGING_CATEGORY(lcOffice)
