#pragma once

#include <QString>
#include <QStringList>

// The launcher's entry: Main runs the program inside an existing application object and returns its exit code.
namespace launcher {

// The command line as the program compares it: its arguments joined by blanks ("excel", "ppt", ...).
QString commandLineOf(const QStringList& arguments);

// A second start activates the first instance's window and ends with 0. Otherwise the main window is shown
// (preset by the command line) and the event loop runs until the windows are unloaded. 1 when the configuration
// cannot be read.
int Main(const QString& commandLine);

} // namespace launcher
