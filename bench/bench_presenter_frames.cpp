// Frame preparation of the live presenter: from the camera callback to the
// picture ready for the live item, against one memcpy of the same frame in the
// same run. A BMP round trip per frame (header, copy, decode) is shown for
// comparison.
#include "bench/figureline.h"
#include "camera/framehandover.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr double Goal = 3.5;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

template <typename F> double medianMs(int rounds, F&& f)
{
    std::vector<double> times;
    for (int i = 0; i < rounds + 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        if (i >= 3)
            times.push_back(elapsedMs(timer));
    }
    return median(times);
}

// Median times of two tasks run by turns, so that a busy moment of the
// machine weighs on both alike rather than on whichever ran then.
template <typename A, typename B>
std::pair<double, double> interleavedMediansMs(int rounds, A&& a, B&& b)
{
    std::vector<double> timesA, timesB;
    for (int i = 0; i < rounds + 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        a();
        const double ms = elapsedMs(timer);
        timer.restart();
        b();
        if (i >= 3) {
            timesA.push_back(ms);
            timesB.push_back(elapsedMs(timer));
        }
    }
    return {median(timesA), median(timesB)};
}

QByteArray bmpOf(const std::vector<unsigned char>& frame, int w, int h)
{
    const quint32 pixels = quint32(w) * quint32(h) * 3;
    QByteArray bmp(int(54 + pixels), Qt::Uninitialized);
    uchar* p = reinterpret_cast<uchar*>(bmp.data());
    std::memset(p, 0, 54);
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(54 + pixels, p + 2);
    qToLittleEndian<quint32>(54, p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(w, p + 18);
    qToLittleEndian<qint32>(h, p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(24, p + 28);
    qToLittleEndian<quint32>(pixels, p + 34);
    std::memcpy(p + 54, frame.data(), pixels);
    return bmp;
}

void measure(const char* name, int w, int h, int rounds)
{
    const std::size_t bytes = std::size_t(w) * h * 3;
    std::vector<unsigned char> frame(bytes);
    std::mt19937 random(42);
    for (auto& b : frame)
        b = uchar(random());
    std::vector<unsigned char> copy(bytes, 1);

    FrameHandOver handOver;
    QPixmap onScreen; // what the live item holds between frames
    const auto [memcpyMs, prepMs] = interleavedMediansMs(
        rounds, [&] { std::memcpy(copy.data(), frame.data(), bytes); },
        [&] {
            handOver.offer(frame.data(), w, h);
            std::optional<HandedFrame> handed = handOver.take();
            onScreen = QPixmap::fromImage(std::move(handed->image));
        });

    QPixmap bmpPixmap;
    const double bmpMs = medianMs(std::max(3, rounds / 4), [&] {
        const QByteArray bmp = bmpOf(frame, w, h);
        bmpPixmap.loadFromData(bmp, "BMP");
    });

    const double ratio = prepMs / memcpyMs;
    const bool holds = ratio <= Goal;
    const QByteArray figure = QByteArray("frame_prep_") + name;
    const QByteArray reference = QByteArray("memcpy_") + name;
    printFigure(figure.constData(), prepMs, "ms", reference.constData(), memcpyMs, ratio,
                "ratio <= 3.5", verdict(holds), 3);
    std::printf("  (BMP round trip at %s: %.3f ms, %.1f x memcpy)\n", name, bmpMs,
                bmpMs / memcpyMs);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    measure("1080p", 1920, 1080, 60);
    measure("4k", 3840, 2160, 30);
    return 0;
}
