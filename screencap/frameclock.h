#pragma once

#include <QtGlobal>

// When each picture of a recording is due, in microseconds of recorded time.
// Picture n stands at n / rate seconds in the file, so it is taken at that
// moment, counted exactly: a period rounded to whole microseconds (33,333
// at 30 a second) would take the pictures a little early and let the
// picture fall behind the sound by 27 ms over a 45-minute lesson.
class FrameClock
{
public:
    explicit FrameClock(int rate) : m_rate(rate) {}

    // The picture whose moment has come at recordedUs.
    qint64 frameAt(qint64 recordedUs) const;
    // The first microsecond at which picture frame is due.
    qint64 dueUs(qint64 frame) const;

private:
    qint64 m_rate;
};
