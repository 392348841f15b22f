#pragma once

#include "com/Object.h"

#include <QString>
#include <QtGlobal>

// Handing a library over to Office: the application is attached (or created), its Dossara add-in is told to show
// library n, and the add-ins of the other running applications are told to unlock it. Every Office failure is
// ignored: the launcher never learns whether the add-in got the library.
namespace launcher {

inline constexpr const char* kAddInProgId = "Dossara.DossaraConnector";

// Attach to the running application, or create one; either way it is made visible. Then SendLibrary.
void StartWord(qint16 n, const QString& p);
void StartExcel(qint16 n, const QString& p);
void StartPowerPoint(qint16 n, const QString& p);

// Only a running application is reached: nothing is started for unlocking.
void UnlockInWord(qint16 n, const QString& p);
void UnlockInExcel(qint16 n, const QString& p);
void UnlockInPowerPoint(qint16 n, const QString& p);

// DoLibrary(n, p) on every Dossara add-in of the application, then Visible, Activate, ActiveWindow.Activate and
// ActiveWindow.SetFocus, each tried.
void SendLibrary(const com::Object& application, qint16 n, const QString& p);
// DoUnlock(n, p) on every Dossara add-in of the application.
void SendUnlock(const com::Object& application, qint16 n, const QString& p);

} // namespace launcher
