#pragma once

#include <QtGlobal>

class QImageItem;

// With DIVAZU_BENCH_FRAMES set, every live frame the presenter paints goes to
// stderr as "divazu-bench paint <n> <wall ms> <µs since the camera took it>",
// and the first and every 30th also as "divazu-bench frame <n> <wall ms>":
// bench/run measures the start-up, the painted rate and the latency from them.
class PresenterBenchProbe
{
public:
    // A probe on the presenter's live item, owned by the caller; null without
    // DIVAZU_BENCH_FRAMES, which is looked up once per process.
    static PresenterBenchProbe* attach(QImageItem* item);

    // A new frame the camera took at capturedUs (steady clock) is on the item.
    void frameSet(qint64 capturedUs) { m_capturedUs = capturedUs; }

private:
    PresenterBenchProbe() = default;
    void painted();

    // When the camera took the frame on the item; 0 once painted.
    qint64 m_capturedUs = 0;
    long long m_nPainted = 0;
};
