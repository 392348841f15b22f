#pragma once

#include <QLoggingCategory>

// What this library reports, under "dossara.win" (QT_LOGGING_RULES="dossara.win.debug=true" shows the details).
Q_DECLARE_LOGGING_CATEGORY(lcWin)
