#pragma once

#include <QLoggingCategory>

// What the lock-password change reports, under "dossara.launcher.password"
// (QT_LOGGING_RULES="dossara.launcher.password.debug=true" shows the details).
Q_DECLARE_LOGGING_CATEGORY(lcPassword)
