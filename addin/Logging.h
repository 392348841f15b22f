#pragma once

#include <QLoggingCategory>

// What the add-in reports, one category a part, all under "dossara.addin": the documents and the packaging show
// every message by default, the others information and up (QT_LOGGING_RULES="dossara.addin.*.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcGlobal)
Q_DECLARE_LOGGING_CATEGORY(lcAutomation)
Q_DECLARE_LOGGING_CATEGORY(lcLibraryButton)
Q_DECLARE_LOGGING_CATEGORY(lcCommands)
Q_DECLARE_LOGGING_CATEGORY(lcConnector)
Q_DECLARE_LOGGING_CATEGORY(lcDeploy)
Q_DECLARE_LOGGING_CATEGORY(lcDocuments)
Q_DECLARE_LOGGING_CATEGORY(lcLock)
Q_DECLARE_LOGGING_CATEGORY(lcOpen)
Q_DECLARE_LOGGING_CATEGORY(lcCtp)
Q_DECLARE_LOGGING_CATEGORY(lcBar)
Q_DECLARE_LOGGING_CATEGORY(lcPptEvent)
Q_DECLARE_LOGGING_CATEGORY(lcRibbon)
Q_DECLARE_LOGGING_CATEGORY(lcWordPanes)
