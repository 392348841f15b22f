#pragma once

#include "win/WinExport.h"

#include <QtGlobal>

namespace win {

// Lets the message loop process the pending messages once, so that long work on the UI thread keeps the UI alive.
WIN_EXPORT void DoEvents();

// DoEvents for loops whose steps take far less than a pass of the message loop (a few microseconds against a
// repaint): lets the loop run at the first call and then whenever the coarse clock (a few milliseconds a tick)
// has moved on since it last ran, so pending messages wait no longer than a tick and a call otherwise costs a
// clock reading.
//
// A loop of steps that take nanoseconds may have the clock read only every `callsPerReading` calls: the calls
// between then cost a count, and a pass comes as late as that many steps take.
class WIN_EXPORT MessagePass
{
public:
    // A loop whose passes repaint a window may wait longer between them (milliseconds).
    explicit MessagePass(qint64 intervalMs = 0, int callsPerReading = 1)
        : m_intervalNs(intervalMs * 1000000), m_callsPerReading(callsPerReading > 0 ? callsPerReading : 1)
    {
    }
    void operator()()
    {
        if (--m_untilReading > 0)
            return;
        m_untilReading = m_callsPerReading;
        readClock();
    }

private:
    void readClock();

    qint64 m_intervalNs;
    int m_callsPerReading;
    int m_untilReading = 0;
    qint64 m_lastRun = -1;
};

} // namespace win
