/*
 * Builds the password and About loaders from the connection's configuration, and sends each trace
 * line to the trace list and the debug log.
 */
#include "AddinForms.h"

#include "Logging.h"

#include "LibraryServices.h"
#include "TConfigBO.h"

AddinForms::AddinForms(const LibraryServices& services)
    : passwordForm([&services] { return std::make_unique<frmPassword>(*services.gConfigBO); }),
      aboutForm([&services] { return std::make_unique<frmAbout>(services.gConfigBO->getConfigVO()->productName()); })
{
}

void AddinForms::WriteLog(const QString& text)
{
    logForm->log(text);
    qCDebug(lcGlobal).noquote() << text;
}
