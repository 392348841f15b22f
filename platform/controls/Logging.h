#pragma once

#include <QLoggingCategory>

// What this library reports, under "dossara.controls" (QT_LOGGING_RULES="dossara.controls.debug=true" shows the details).
Q_DECLARE_LOGGING_CATEGORY(lcControls)
