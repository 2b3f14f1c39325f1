/*
 * Maps recorded microseconds to picture numbers and back using exact integer arithmetic.
 */
#include "screencap/frameclock.h"

qint64 FrameClock::frameAt(qint64 recordedUs) const
{
    return recordedUs * m_rate / 1000000;
}

qint64 FrameClock::dueUs(qint64 frame) const
{
    // Rounded up: at 30 a second, picture 1 is due at 33,334 µs, and frameAt(33,334) gives 1.
    return (frame * 1000000 + m_rate - 1) / m_rate;
}
