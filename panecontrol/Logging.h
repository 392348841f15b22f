#pragma once

#include <QLoggingCategory>

// What the pane control reports, under "dossara.pane.control": its handlers that failed, from information up
// (QT_LOGGING_RULES="dossara.pane.control.debug=true" shows the details).
Q_DECLARE_LOGGING_CATEGORY(lcPane)
