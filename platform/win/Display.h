#pragma once

#include "win/WinExport.h"

namespace win {

// Whether a window platform can be expected before QApplication is made: Qt ends a program that finds no display
// with an abort and a message of its own. True when QT_QPA_PLATFORM names a platform that needs no display
// (offscreen, minimal, vnc, ...), or when the display the chosen platform needs is named in the environment.
WIN_EXPORT bool displayAvailable();

// Checks displayAvailable(); when there is none, writes one line to standard error naming the program, that it
// needs a desktop session, and how to try it without one. The caller then ends with a non-zero exit code.
WIN_EXPORT bool requireDisplay(const char* program);

} // namespace win
