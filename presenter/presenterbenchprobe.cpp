/*
 * Prints timing lines to stderr for the live frames the presenter paints. attach hooks painted
 * into the item's paint, and frameSet arms the probe with the frame's capture time.
 */
#include "presenter/presenterbenchprobe.h"

#include "views/qimageitem.h"

#include <QDateTime>
#include <chrono>
#include <cstdio>
#include <utility>

PresenterBenchProbe* PresenterBenchProbe::attach(QImageItem* item)
{
    static const bool wanted = qEnvironmentVariableIsSet("DIVAZU_BENCH_FRAMES");
    if (!wanted)
        return nullptr;
    auto* probe = new PresenterBenchProbe();
    // The hook holds the raw probe, so the caller must keep the probe alive for as long as the
    // item can paint.
    item->paintedHook = [probe] { probe->painted(); };
    return probe;
}

void PresenterBenchProbe::painted()
{
    // Once per frame: later paints of the same frame are not news.
    if (m_capturedUs == 0)
        return;
    const qint64 capturedUs = std::exchange(m_capturedUs, 0);
    ++m_nPainted;
    const long long now = QDateTime::currentMSecsSinceEpoch();
    // Latency is steady-clock now minus capturedUs, both in microseconds.
    const long long latencyUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count() -
                                capturedUs;
    std::fprintf(stderr, "divazu-bench paint %lld %lld %lld\n", m_nPainted, now, latencyUs);
    if (m_nPainted == 1 || m_nPainted % 30 == 0)
        std::fprintf(stderr, "divazu-bench frame %lld %lld\n", m_nPainted, now);
}
