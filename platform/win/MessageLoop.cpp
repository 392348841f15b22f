/*
 * Implements DoEvents and the clock check that throttles MessagePass to one pass per interval.
 */
#include "MessageLoop.h"

#include <QCoreApplication>
#include <ctime>

namespace win {

void DoEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {

qint64 coarseNowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

void MessagePass::readClock()
{
    const qint64 now = coarseNowNs();
    if (m_lastRun < 0 || now - m_lastRun > m_intervalNs) {
        DoEvents();
        // The clock is read again after the pass, so the interval counts from the pass's end and a
        // slow pass does not trigger another at once.
        m_lastRun = coarseNowNs();
    }
}

} // namespace win
