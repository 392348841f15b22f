#pragma once

namespace win {

// Lets the message loop process the pending messages once, so that long work on the UI thread keeps the UI alive.
void DoEvents();

} // namespace win
