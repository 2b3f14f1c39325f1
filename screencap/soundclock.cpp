#include "screencap/soundclock.h"

#include "screencap/audiocapture.h"

#include <algorithm>
#include <cmath>

namespace {

// A figure further than this from the count is no jitter: it is left out of
// the mean, and when the count stays off by the same amount for longer than
// kResyncAfterUs the sound is moved there at once.
constexpr double kResyncUs = 30000;
constexpr qint64 kResyncAfterUs = 1000000;
// Sound after this long without any is placed by its figure at once.
constexpr qint64 kGapUs = 500000;
// The figures are averaged over about this long...
constexpr double kSmoothUs = 5000000;
// ...and the count is steered toward their mean, once it lies further than
// kDeadbandUs, taking about kSteerUs to close the distance, and never
// faster than kMaxSteer (two samples in a thousand: no one hears that).
constexpr double kDeadbandUs = 1000;
constexpr double kSteerUs = 2000000;
constexpr double kMaxSteer = 0.002;

} // namespace

double SoundClock::follow(double expectedUs, qint64 heardUs, qint64 nowUs, size_t frames)
{
    const double pieceUs = double(frames) * 1e6 / AudioCapture::kSampleRate;
    const bool gap = nowUs - m_lastUs > kGapUs;
    m_lastUs = nowUs;
    const double drift = double(heardUs) - expectedUs;
    if (!m_placed || gap) {
        m_placed = true;
        m_offSinceUs = 0;
        m_meanDrift = 0;
        return drift;
    }
    if (std::fabs(drift) > kResyncUs) {
        if (m_offSinceUs == 0 || std::fabs(drift - m_offDrift) > kResyncUs) {
            // Off by a new amount: a figure that keeps wandering is no reason
            // to move anything.
            m_offSinceUs = nowUs;
            m_offDrift = drift;
        } else if (nowUs - m_offSinceUs > kResyncAfterUs) {
            m_offSinceUs = 0;
            m_meanDrift = 0;
            return drift;
        }
        return 0;
    }
    m_offSinceUs = 0;
    m_meanDrift += (drift - m_meanDrift) * std::min(1.0, pieceUs / kSmoothUs);
    if (std::fabs(m_meanDrift) <= kDeadbandUs)
        return 0;
    const double most = pieceUs * kMaxSteer;
    const double move = std::clamp(m_meanDrift * std::min(1.0, pieceUs / kSteerUs), -most, most);
    // The figures to come are measured from the moved sound.
    m_meanDrift -= move;
    return move;
}
