#pragma once

#include <QLoggingCategory>

// What this library reports, under "dossara.controls" (QT_LOGGING_RULES="dossara.controls.debug=true" shows the
// details): the message boxes, and the failed handlers of the popup menus and the drop-down buttons.
Q_DECLARE_LOGGING_CATEGORY(lcControls)
Q_DECLARE_LOGGING_CATEGORY(lcPopup)
Q_DECLARE_LOGGING_CATEGORY(lcButton)
