/*
 * Reads the timed capture boxes as positive integers and turns seconds into a clamped millisecond
 * timer interval.
 */
#include "capture/timedcaptureinput.h"

#include <QtGlobal>

std::optional<int> positiveCount(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

int timedIntervalMs(int seconds)
{
    // Zero or negative seconds give 1000; 3000000 seconds give 2147483000, just under the int
    // limit.
    return qBound(1, seconds, kMaxTimedIntervalSeconds) * 1000;
}
