#include "compare/comparebenchprobe.h"

#include <QDateTime>
#include <QEvent>
#include <QWidget>
#include <cstdio>

CompareBenchProbe* CompareBenchProbe::attach(QWidget* viewport)
{
    static const bool wanted = qEnvironmentVariableIsSet("DIVAZU_BENCH_FRAMES");
    if (!wanted || !viewport)
        return nullptr;
    static int cells = 0;
    return new CompareBenchProbe(viewport, ++cells);
}

CompareBenchProbe::CompareBenchProbe(QWidget* viewport, int cell) : QObject(viewport), m_nCell(cell)
{
    viewport->installEventFilter(this);
}

bool CompareBenchProbe::eventFilter(QObject* watched, QEvent* event)
{
    // Counted as the paint begins: several frames set before one paint are
    // one painted frame, and a repaint of the same frame counts nothing.
    if (event->type() == QEvent::Paint && m_bPending) {
        m_bPending = false;
        ++m_nPainted;
        std::fprintf(stderr, "divazu-bench compare-paint %d %lld %lld\n", m_nCell, m_nPainted,
                     static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    }
    return QObject::eventFilter(watched, event);
}
