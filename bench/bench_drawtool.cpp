// The drawing board under a teacher's hand: synthetic pointer input at 120
// events a second, the time from each event to the end of the paint that
// shows it, the board's CPU, and a repaint with 10,000 strokes on the page.
// The reference is a minimal Qt window repainting the same rectangles.
// Run it on the display the live picture is on (not offscreen): the paints
// then reach the X server as they would in class.
#include "bench/figureline.h"
#include "drawtool/drawboard.h"
#include "drawtool/inkcanvas.h"
#include "drawtool/x11desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QtMath>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRateHz = 120;
constexpr int kPointsPerStroke = 120; // one stroke a second

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t rank = std::size_t(std::ceil(p * double(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// Times every repaint of a window to its end, flush to the server included:
// the update request is handled here, inside the measurement.
class PaintClock : public QObject
{
public:
    std::vector<qint64> pendingSince; // input times waiting for a paint
    std::vector<double> latenciesMs;
    QElapsedTimer clock;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || m_inside)
            return false;
        m_inside = true;
        watched->event(event);
        m_inside = false;
        const qint64 now = clock.nsecsElapsed();
        for (qint64 since : pendingSince)
            latenciesMs.push_back(double(now - since) / 1e6);
        pendingSince.clear();
        return true;
    }

private:
    bool m_inside = false;
};

// The reference: repaints the rectangles it is given with the ink colour.
class MinimalWindow : public QWidget
{
public:
    MinimalWindow() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter(this).fillRect(event->rect(), QColor(230, 0, 0));
    }
};

QPointF pathPoint(int i, const QRect& area)
{
    const qreal t = qreal(i % kPointsPerStroke) / kPointsPerStroke;
    const int row = (i / kPointsPerStroke) % 8;
    return QPointF(area.left() + 100 + t * (area.width() - 200),
                   area.top() + 100 + row * (area.height() - 200) / 8.0 +
                       40 * std::sin(t * 6 * M_PI));
}

struct RunFigures
{
    double p95Ms = 0;
    double cpuCores = 0;
    int samples = 0;
};

// Feeds `seconds` of input at 120 Hz: feed(i) turns event i into a repaint.
RunFigures drive(PaintClock& paintClock, double seconds, const std::function<void(int)>& feed)
{
    paintClock.latenciesMs.clear();
    paintClock.pendingSince.clear();
    paintClock.clock.start();
    const int total = int(seconds * kRateHz);
    int sent = 0;
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Events due by now, as a pointer device delivers them.
        const int due = std::min(total, int(double(wall.nsecsElapsed()) / 1e9 * kRateHz) + 1);
        while (sent < due) {
            paintClock.pendingSince.push_back(paintClock.clock.nsecsElapsed());
            feed(sent++);
        }
        if (sent >= total)
            loop.quit();
    });
    timer.start(1000 / kRateHz / 2);
    loop.exec();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    RunFigures figures;
    figures.cpuCores = (cpuSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
    figures.p95Ms = percentile(paintClock.latenciesMs, 0.95);
    figures.samples = int(paintClock.latenciesMs.size());
    return figures;
}

double medianRepaintMs(QWidget* widget)
{
    std::vector<double> times;
    for (int i = 0; i < 25; ++i) {
        QElapsedTimer t;
        t.start();
        widget->repaint();
        QCoreApplication::processEvents();
        if (i >= 5)
            times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return percentile(times, 0.5);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    double seconds = 10;
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--seconds") == 0)
            seconds = QByteArray(argv[i + 1]).toDouble();

    DrawBoard::Options options;
    options.shaped = x11Connection() && !compositorRunning();
    DrawBoard board(options);
    board.start();
    board.setDrawMode(true);
    InkCanvas* canvas = board.canvases().first();
    const QRect area = canvas->area();
    QCoreApplication::processEvents();

    PaintClock boardClock;
    canvas->installEventFilter(&boardClock);
    if (canvas->windowHandle())
        canvas->windowHandle()->installEventFilter(&boardClock);
    const RunFigures drawing = drive(boardClock, seconds, [&](int i) {
        const QPointF at = pathPoint(i, area);
        if (i % kPointsPerStroke == 0)
            emit canvas->inputBegan(0, at, 1.0f, Qt::LeftButton);
        else if (i % kPointsPerStroke == kPointsPerStroke - 1)
            emit canvas->inputEnded(0, at);
        else
            emit canvas->inputMoved(0, at, 1.0f);
    });

    // The same rectangles in a window that only fills them.
    MinimalWindow minimal;
    minimal.setGeometry(area);
    minimal.show();
    QCoreApplication::processEvents();
    PaintClock minimalClock;
    minimal.installEventFilter(&minimalClock);
    if (minimal.windowHandle())
        minimal.windowHandle()->installEventFilter(&minimalClock);
    QPointF last = pathPoint(0, area);
    const RunFigures reference = drive(minimalClock, seconds, [&](int i) {
        const QPointF at = pathPoint(i, area);
        const QRectF piece = QRectF(last, at).normalized().adjusted(-6, -6, 6, 6);
        last = at;
        minimal.update(piece.toAlignedRect().translated(-area.topLeft()));
    });

    // 10,000 strokes on the page: a full repaint must not draw them again.
    board.setDrawMode(true);
    for (int s = 0; s < 10000; ++s) {
        const QPointF from = pathPoint(s * 7, area);
        emit canvas->inputBegan(0, from, 1.0f, Qt::LeftButton);
        emit canvas->inputMoved(0, from + QPointF(30, 10), 1.0f);
        emit canvas->inputEnded(0, from + QPointF(60, 0));
    }
    QCoreApplication::processEvents();
    const double manyMs = medianRepaintMs(canvas);
    const double minimalMs = medianRepaintMs(&minimal);

    std::fprintf(stderr, "drawtool bench: %d and %d paints timed, %s\n", drawing.samples,
                 reference.samples, options.shaped ? "shaped" : "translucent");
    printFigure("draw_p95_latency", drawing.p95Ms, "ms", "minimal_window", reference.p95Ms,
                drawing.p95Ms / std::max(reference.p95Ms, 1e-6), "value <= 8 ms",
                verdict(drawing.p95Ms <= 8));
    printFigure("draw_cpu", drawing.cpuCores, "core", "minimal_window", reference.cpuCores,
                drawing.cpuCores / std::max(reference.cpuCores, 1e-6), "value <= 0.15 core",
                verdict(drawing.cpuCores <= 0.15), 3);
    printFigure("draw_repaint_10k_strokes", manyMs, "ms", "minimal_window", minimalMs,
                manyMs / std::max(minimalMs, 1e-6), "value <= 4 ms", verdict(manyMs <= 4));
    return 0;
}
