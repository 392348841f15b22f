#pragma once

#include <QLoggingCategory>

// What the library core reports, under "dossara.core" (QT_LOGGING_RULES="dossara.core.debug=true" shows the
// details).
Q_DECLARE_LOGGING_CATEGORY(lcCore)
