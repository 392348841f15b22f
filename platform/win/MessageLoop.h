#pragma once

#include "win/WinExport.h"

namespace win {

// Lets the message loop process the pending messages once, so that long work on the UI thread keeps the UI alive.
WIN_EXPORT void DoEvents();

} // namespace win
