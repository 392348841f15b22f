#pragma once

#include "controls/FormInstance.h"
#include "frmAbout.h"
#include "frmLog.h"
#include "frmName.h"
#include "frmPassword.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

class LibraryServices;

// The small forms of one connection, each loaded on first use and kept, hidden, until the connection unloads
// them: the lock-password prompt, the name prompt, the About box, and the trace list.
class AddinForms
{
public:
    explicit AddinForms(const LibraryServices& services);

    controls::FormInstance<frmPassword> passwordForm;
    controls::FormInstance<frmName> nameForm;
    controls::FormInstance<frmAbout> aboutForm;
    // The trace list; it stays loaded until the add-in itself goes.
    controls::FormInstance<frmLog> logForm;

    // The trace list.
    void WriteLog(const QString& text);
    QStringList traceLines() { return logForm.isLoaded() ? logForm->lines() : QStringList(); }
};
