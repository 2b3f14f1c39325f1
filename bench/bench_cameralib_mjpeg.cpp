// Figures of a camera that sends Motion-JPEG at 3840x2160, each beside its
// reference measured in the same run:
//   1. one frame decoded for a 1920x1080 screen (libjpeg-turbo's DCT
//      scaling), against `ffmpeg -threads 1` decoding the same frames;
//   2. a photo from the compressed stream with nothing to change, against
//      cjpeg encoding the same picture;
//   3. recording (mp4) from a 1920x1080 Motion-JPEG camera at 30 frames a
//      second: the process's CPU (decoding included) and the frames dropped.
// It also writes the camera's frames, as they are sent, to an MJPEG file, so
// that bench/run can show the same bytes with ffplay.
//
// Usage: bench_cameralib_mjpeg FOLDER [SECONDS]   (the recording's length, default 10)
#include "bench/figureline.h"
#include "cameralib/cameralib.h"
#include "cameralib/devices/v4l2/v4l2framedecoder.h"
#include "cameralib/devices/virtual/deskframes.h"
#include "cameralib/devices/virtual/deskpage.h"
#include "cameralib/devices/virtual/deskpagecache.h"
#include "cameralib/devices/virtual/encodedframeloop.h"
#include "cameralib/outputs/recorder.h"
#include "cameralib/session/camerasession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <linux/videodev2.h>

#include <ctime>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QSize FrameSize(3840, 2160);
const QSize ScreenSize(1920, 1080);
constexpr int Fps = 30;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Wall milliseconds of a child process; negative when it failed.
double runChild(const QString& program, const QStringList& args, QByteArray* err = nullptr)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (err)
        *err = p.readAllStandardError();
    return ms;
}

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void waitForFrames(QApplication& app, CameraSession* session, int ms)
{
    QElapsedTimer wait;
    wait.start();
    while (session && (session->latestCompressedFrame().isEmpty() || wait.elapsed() < ms) &&
           wait.elapsed() < 30000) {
        app.processEvents();
        QThread::msleep(20);
    }
}

// The camera's frames recorded as the library's recording does: a frame
// observer pushes each whole frame to the recorder.
void recordingFigures(QApplication& app, const QString& dir, int seconds)
{
    qputenv("DIVAZU_VIRTUAL_CAMERAS", "main:res=1920x1080:fps=30:format=mjpeg");
    fnInit();
    fnOpenCamera(0, nullptr);
    CameraSession* session = cameraSession(0);
    // The loop is encoded, and the stream settled.
    waitForFrames(app, session, 3000);
    Recorder recorder;
    const OutputResult started = recorder.start(dir + "/mjpeg-rec.mp4", QSize(1920, 1080));
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const int observer = started ? session->addFrameObserver([&](const QImage& frame, qint64 us) {
        recorder.push(frame, us);
    })
                                 : 0;
    while (started && wall.elapsed() < seconds * 1000) {
        app.processEvents();
        QThread::msleep(20);
    }
    if (observer)
        session->removeFrameObserver(observer);
    const OutputResult stopped = started ? recorder.stop() : started;
    const double core = (processCpuSeconds() - cpuBefore) / (wall.nsecsElapsed() / 1e9);
    fnCloseCamera(0);
    fnUninit();
    const bool ok = started && stopped && recorder.framesWritten() > 0;
    if (!ok)
        std::printf("# recording failed: %s\n",
                    qPrintable(started ? stopped.error : started.error));
    printFigure("record_1080p30_mjpeg_camera_mp4_cpu", core, "core", "none", 0, 0,
                "value <= 0.50 core", verdict(ok && core <= 0.5));
    const qint64 pushed = recorder.framesWritten() + recorder.framesDropped();
    printFigure("record_1080p30_mjpeg_camera_mp4_dropped", double(recorder.framesDropped()),
                "frames", "frames_pushed", double(pushed),
                pushed > 0 ? double(recorder.framesDropped()) / pushed : 0, "value = 0",
                verdict(ok && recorder.framesDropped() == 0), 0);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_cameralib_mjpeg FOLDER\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const int seconds = argc > 2 ? std::max(2, QString::fromLocal8Bit(argv[2]).toInt()) : 10;

    // The frames the virtual camera sends: the desk with its clock, encoded once.
    DeskPage::prepareClock(FrameSize);
    auto desk = std::make_shared<DeskFrames>(DeskPageCache::instance().page(FrameSize));
    const QDateTime start = QDateTime::currentDateTime();
    std::vector<QByteArray> frames;
    {
        EncodedFrameLoop loop(VirtualCameraFormat::Mjpeg, Fps, [&](int i) {
            return desk->frame(start.addMSecs(qint64(i) * 1000 / Fps), quint64(i)).copy();
        });
        while (!loop.done())
            QThread::msleep(20);
        for (int i = 0; i < loop.ready(); ++i)
            frames.push_back(loop.frame(quint64(i)));
    }
    const QString mjpeg = dir + "/desk-4k.mjpeg";
    {
        QFile file(mjpeg);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (const QByteArray& f : frames)
            file.write(f);
    }
    qint64 bytes = 0;
    for (const QByteArray& f : frames)
        bytes += f.size();
    std::printf("# %zu frames of %dx%d, %lld KB each on average, in %s\n", frames.size(),
                FrameSize.width(), FrameSize.height(),
                (long long)(bytes / qint64(frames.size()) / 1024), qPrintable(mjpeg));

    // 1. Decoding for the screen, on one thread, against ffmpeg on one thread.
    V4l2FrameDecoder decoder;
    std::vector<double> decodeMs;
    QSize decodedSize;
    for (int round = 0; round < 4; ++round)
        for (const QByteArray& f : frames) {
            QElapsedTimer t;
            t.start();
            const QImage out = decoder.decode(
                V4L2_PIX_FMT_MJPEG, reinterpret_cast<const unsigned char*>(f.constData()),
                std::size_t(f.size()), FrameSize.width(), FrameSize.height(), 0, ScreenSize);
            if (round > 0)
                decodeMs.push_back(double(t.nsecsElapsed()) / 1e6);
            decodedSize = out.size();
        }
    const int loops = 4;
    QByteArray err;
    double ffmpegMs = -1;
    if (runChild("ffmpeg",
                 {"-hide_banner", "-benchmark", "-threads", "1", "-f", "mjpeg", "-framerate", "30",
                  "-stream_loop", QString::number(loops - 1), "-i", mjpeg, "-f", "null", "-"},
                 &err) >= 0) {
        const QRegularExpressionMatch m =
            QRegularExpression("rtime=([0-9.]+)s").match(QString::fromLocal8Bit(err));
        if (m.hasMatch())
            ffmpegMs = m.captured(1).toDouble() * 1000 / (loops * double(frames.size()));
    }
    const double ours = median(decodeMs);
    std::printf("# decoded at %dx%d for a %dx%d screen\n", decodedSize.width(),
                decodedSize.height(), ScreenSize.width(), ScreenSize.height());
    if (ffmpegMs > 0)
        printFigure("mjpeg_4k_decode_for_1080p", ours, "ms", "ffmpeg_threads1", ffmpegMs,
                    ours / ffmpegMs, "ratio <= 0.8", verdict(ours / ffmpegMs <= 0.8));
    else
        std::printf("mjpeg_4k_decode_for_1080p: %.2f ms | reference ffmpeg_threads1 - | ratio - "
                    "| goal ratio <= 0.8 | misses\n",
                    ours);

    // 2. A photo from the stream with nothing to change, against cjpeg.
    qputenv("DIVAZU_VIRTUAL_CAMERAS", "main:res=3840x2160:fps=30:format=mjpeg");
    fnInit();
    fnOpenCamera(0, nullptr);
    CameraSession* session = cameraSession(0);
    waitForFrames(app, session, 0);
    const QString jpg = dir + "/photo-asis.jpg";
    const QString ppm = dir + "/photo-asis.ppm";
    if (!session || !fnCapture(0, jpg)) {
        std::printf("mjpeg_4k_photo_as_sent: - ms | reference cjpeg - | ratio - | goal ratio "
                    "<= 0.1 | misses\n");
        return 1;
    }
    session->latestFrame().save(ppm);
    std::vector<double> photoMs, cjpegMs;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer t;
        t.start();
        fnCapture(0, jpg);
        photoMs.push_back(double(t.nsecsElapsed()) / 1e6);
        const double c = runChild("cjpeg", {"-quality", "92", "-outfile", dir + "/cjpeg.jpg", ppm});
        if (c >= 0)
            cjpegMs.push_back(c);
    }
    fnCloseCamera(0);
    fnUninit();
    const double photo = median(photoMs), ref = median(cjpegMs);
    printFigure("mjpeg_4k_photo_as_sent", photo, "ms", "cjpeg", ref, ref > 0 ? photo / ref : 0,
                "ratio <= 0.1", verdict(ref > 0 && photo / ref <= 0.1));

    recordingFigures(app, dir, seconds);
    return 0;
}
