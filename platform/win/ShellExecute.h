#pragma once

#include "win/WinExport.h"

#include <QString>

namespace win {

constexpr int SW_SHOWNORMAL = 1;

// Opens a document or a link with the desktop's opener (xdg-open), or with the program that $WIN_SHELL_OPENER
// names (tests put a fake opener there). Only the verb "open" without parameters is offered. The file goes to the
// opener as one argument, never through a shell. True when the opener was started; it is not waited for.
WIN_EXPORT bool ShellExecute(const QString& verb, const QString& file, const QString& parameters = {},
                             const QString& directory = {}, int showCommand = SW_SHOWNORMAL);

// How the opener took a file, for a caller that must tell the user when nothing will show it.
struct WIN_EXPORT OpenerOutcome
{
    bool opened = false; // it ended reporting success, or was still at work after the wait
    QString errorText;   // otherwise why: it could not be started, or it ended reporting failure
};

// Opens a file with the same opener as ShellExecute and waits up to waitMs for the opener to end. A desktop's
// opener hands the file to an application and ends; a plain one may run that application until it closes, so an
// opener still running after the wait counts as having opened the file and is left running.
WIN_EXPORT OpenerOutcome OpenFileChecked(const QString& file, int waitMs = 5000);

} // namespace win
