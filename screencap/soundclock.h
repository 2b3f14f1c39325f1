#pragma once

#include <QtGlobal>

#include <cstddef>

// Where the sound of one source lies on the monotonic clock.
//
// Sound follows on from what came before, counted in samples: the sound
// server's figures for when a piece was heard jitter by milliseconds, and
// some are plainly wrong for a moment. But a sound card counts by a clock
// of its own, which is not the computer's: one fast by 100 parts in a
// million would put the sound 270 ms early after a 45-minute lesson. So the
// count is steered, slowly and without a jump, toward where the server's
// figures lie on average; a recording drops or repeats a sample now and then
// for it.
//
// The sound is placed by the server's figure at once after a silence of the
// source (suspended, or one that delivers in large pieces), and when the two
// disagree by the same large amount for a second (sound lost on its way): a
// recording then skips or inserts that span once.
class SoundClock
{
public:
    // A piece of frames arrived at nowUs. Following on from the sound before
    // it, it starts at expectedUs; the server's figure is heardUs. Returns how
    // far to move it and the sound before it that is still buffered, in
    // microseconds.
    double follow(double expectedUs, qint64 heardUs, qint64 nowUs, size_t frames);
    // The first piece has been placed.
    bool placed() const { return m_placed; }

private:
    bool m_placed = false;
    qint64 m_lastUs = 0;
    qint64 m_offSinceUs = 0;
    double m_offDrift = 0;
    double m_meanDrift = 0; // the server's figures less the count, smoothed
};
