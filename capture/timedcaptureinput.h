#pragma once

#include <QString>
#include <optional>

// What the timed capture dialog's boxes accept: a positive base-10 integer.
// Anything else (empty, zero, negative, not a number) asks for the box to be
// corrected.
std::optional<int> positiveCount(const QString& text);

// Qt timers take milliseconds in an int: longer intervals are held to this.
constexpr int kMaxTimedIntervalSeconds = 2147483;

// The timer interval in milliseconds for an interval in seconds.
int timedIntervalMs(int seconds);
