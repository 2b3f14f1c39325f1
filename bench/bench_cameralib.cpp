// Figures of the camera library's device side: virtual 1080p and 4K streams
// at 30 frames a second delivered to a callback that copies each frame
// (achieved rate, process CPU per frame, and that CPU against one memcpy of
// the frame measured in the same run), and the preview of a 4K stream painted
// into a 960x540 widget (process CPU per frame, with the stream alone beside
// it).
#include "bench/figureline.h"
#include "cameralib/cameralib.h"
#include "cameralib/session/camerasession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// The warm-up lets the stream settle before counting starts; only the later window is measured.
constexpr double WarmUpSeconds = 1.5;
constexpr double MeasureSeconds = 6.0;

// Reused for every frame and grown only to the largest frame seen, so in steady state the callback
// does one memcpy and no allocation.
std::vector<unsigned char> g_copy;

void copyFrame(unsigned char* data, int width, int height, void*)
{
    // Three bytes a pixel, for example 1920*1080*3 = 6,220,800 bytes for 1080p.
    const std::size_t bytes = std::size_t(width) * height * 3;
    if (g_copy.size() < bytes)
        g_copy.resize(bytes);
    std::memcpy(g_copy.data(), data, bytes);
}

double processCpuSeconds()
{
    // Process CPU time counts every thread, so the camera library's own threads are in the figure.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void runEventLoop(double seconds)
{
    QEventLoop loop;
    // A nested event loop keeps Qt events flowing while frames arrive, for the given length of
    // time.
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

struct Figures
{
    double fps = 0;
    double cpuMsPerFrame = 0;
};

Figures stream(const QSize& size, QWidget* preview, bool withCallback)
{
    // Set on each call before fnInit, so each run opens a stream of its own size at 30 frames a
    // second.
    qputenv(
        "DIVAZU_VIRTUAL_CAMERAS",
        QStringLiteral("main:res=%1x%2:fps=30").arg(size.width()).arg(size.height()).toLatin1());
    fnInit();
    if (!fnOpenCamera(0, preview)) {
        std::fprintf(stderr, "cannot open the virtual camera: %s\n",
                     fnLastError().toLocal8Bit().constData());
        // Zero figures are returned, so the lines print 0 fps and 0 ms.
        return {};
    }
    std::atomic<int> frames{0};
    CameraSession* session = cameraSession(0);
    // The observer counts delivered frames whether or not the copying callback is set, so the
    // preview runs are counted too.
    const int observer = session->addFrameObserver([&frames](const QImage&, qint64) { ++frames; });
    if (withCallback)
        fnSetVideoCB(0, &copyFrame);
    runEventLoop(WarmUpSeconds);

    // These counts come from after the warm-up, so only frames inside the measured window are
    // counted.
    const int frames0 = frames;
    const double cpu0 = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runEventLoop(MeasureSeconds);
    const int counted = frames - frames0;
    const double cpu = processCpuSeconds() - cpu0;
    const double seconds = double(wall.nsecsElapsed()) / 1e9;

    // The callback is cleared and the observer removed before the camera closes; the observer
    // holds a reference to the local counter, which ends with this function.
    fnSetVideoCB(0, nullptr);
    session->removeFrameObserver(observer);
    fnCloseCamera(0);
    fnUninit();
    Figures f;
    f.fps = counted / seconds;
    // With no frames counted, 0 is reported instead of dividing by zero.
    f.cpuMsPerFrame = counted ? cpu * 1000 / counted : 0;
    return f;
}

void callbackFigures(const char* name, const QSize& size)
{
    const Figures f = stream(size, nullptr, true);
    // memcpy of the same byte count in this run, the yardstick for the CPU per frame.
    const double copyMs = memcpyMs(std::size_t(size.width()) * size.height() * 3);
    const QByteArray rate = QByteArray("virtual_") + name + "_callback_rate";
    const QByteArray cpu = QByteArray("virtual_") + name + "_callback_cpu";
    const QByteArray reference = QByteArray("memcpy_") + name;
    // The goal ratio of 0.97 against the nominal 30 means at least 29.1 frames a second.
    printFigure(rate.constData(), f.fps, "fps", "camera_rate", 30.0, f.fps / 30.0, "ratio >= 0.97",
                verdict(f.fps / 30.0 >= 0.97), 1);
    printFigure(cpu.constData(), f.cpuMsPerFrame, "ms_per_frame", reference.constData(), copyMs,
                f.cpuMsPerFrame / copyMs, "none", Verdict::Info, 3);
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless a platform is already chosen, so the bench runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    callbackFigures("1080p", QSize(1920, 1080));
    callbackFigures("4k", QSize(3840, 2160));

    QWidget widget;
    widget.resize(960, 540);
    widget.show();
    // The same 4K stream with no preview gives the baseline; the ratio below is guarded against a
    // zero baseline.
    const Figures alone = stream(QSize(3840, 2160), nullptr, false);
    const Figures previewed = stream(QSize(3840, 2160), &widget, false);
    printFigure("preview_4k_in_960x540_rate", previewed.fps, "fps", "camera_rate", 30.0,
                previewed.fps / 30.0, "ratio >= 0.97", verdict(previewed.fps / 30.0 >= 0.97), 1);
    printFigure("preview_4k_in_960x540_cpu", previewed.cpuMsPerFrame, "ms_per_frame",
                "stream_4k_alone", alone.cpuMsPerFrame,
                alone.cpuMsPerFrame > 0 ? previewed.cpuMsPerFrame / alone.cpuMsPerFrame : 0, "none",
                Verdict::Info, 2);
    return 0;
}
