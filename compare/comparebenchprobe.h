#pragma once

#include <QObject>

class QWidget;

// With DIVAZU_BENCH_FRAMES set, every live frame a comparison cell paints goes
// to stderr as "divazu-bench compare-paint <cell> <n> <epoch_ms>": <cell>
// numbers the cells in the order the process made them, from 1, <n> counts
// that cell's painted frames. bench/run measures the cells' painted rate from
// these lines.
class CompareBenchProbe : public QObject
{
    Q_OBJECT

public:
    // A probe on the viewport that shows a cell's picture, owned by it; null
    // without DIVAZU_BENCH_FRAMES, which is looked up once per process.
    static CompareBenchProbe* attach(QWidget* viewport);

    // A new live frame is on the cell's item: the viewport's next paint shows it.
    void frameSet() { m_bPending = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CompareBenchProbe(QWidget* viewport, int cell);

    int m_nCell;
    long long m_nPainted = 0;
    bool m_bPending = false;
};
