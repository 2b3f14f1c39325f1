// How long the virtual camera's generated desk takes to draw: the first page
// of the process (fonts included, as at the program's start-up) at 4K, then
// the median of later pages at 1080p and 4K. Each is set beside one memcpy of
// a frame of that size measured in the same run. Pages are drawn on a thread
// of Qt's global pool, where the camera library draws them.
#include "bench/figureline.h"
#include "cameralib/devices/virtual/deskpage.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

double renderMs(const QSize& size)
{
    double ms = 0;
    QThreadPool::globalInstance()->start([&ms, size] {
        QElapsedTimer t;
        t.start();
        const QImage page = DeskPage::render(size);
        ms = double(t.nsecsElapsed()) / 1e6;
        if (page.size() != size)
            ms = -1;
    });
    QThreadPool::globalInstance()->waitForDone();
    return ms;
}

double medianRenderMs(const QSize& size, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(renderMs(size));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void figure(const char* name, double ms, const QSize& size, const char* reference)
{
    const double copy = memcpyMs(std::size_t(size.width()) * size.height() * 3);
    printFigure(name, ms, "ms", reference, copy, copy > 0 ? ms / copy : 0, "none", Verdict::Info,
                1);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QSize uhd(3840, 2160);
    const QSize fullHd(1920, 1080);
    figure("deskpage_first_render_4k", renderMs(uhd), uhd, "memcpy_4k");
    figure("deskpage_render_1080p", medianRenderMs(fullHd, 7), fullHd, "memcpy_1080p");
    figure("deskpage_render_4k", medianRenderMs(uhd, 5), uhd, "memcpy_4k");
    return 0;
}
