// Figures of the camera library's outputs, each beside its reference
// measured in the same run:
//   1. capture of a 3840x2160 frame to JPEG, against libjpeg-turbo's cjpeg
//      on the same pixels;
//   2. one-page PDF capture, against the JPEG capture;
//   3. the automatic crop's outline search and a barcode read on a 4K frame;
//   4. recording 1920x1080 at 30 frames a second in each container: CPU and
//      dropped frames, against the ffmpeg command line on the same pictures
//      with the same encoder settings; and 4K pictures scaled down.
//
// Usage: bench_outputs [--seconds N] [--with-veryfast]
//   --seconds N        length of each recording (default 60)
//   --with-veryfast    also time the ffmpeg command line with x264 veryfast

#include "bench/figureline.h"
#include "cameralib/cameralib.h"
#include "cameralib/devices/virtual/deskpage.h"
#include "cameralib/outputs/documentdetector.h"
#include "cameralib/outputs/imagewriter.h"
#include "cameralib/outputs/recorder.h"
#include "cameralib/session/camerasession.h"
#include "image2pdf/image2pdf.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRuns = 21;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Timing
{
    double wallMs = 0;
    double cpuMs = 0;
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Wall time and this thread's CPU time: the machine may be busy with other
// work, and CPU time is what that does not distort.
Timing timeIt(const std::function<void()>& work)
{
    QElapsedTimer timer;
    const double cpu = threadCpuMs();
    timer.start();
    work();
    return {timer.nsecsElapsed() / 1e6, threadCpuMs() - cpu};
}

struct Timings
{
    std::vector<double> wall, cpu;
    void add(const Timing& t)
    {
        wall.push_back(t.wallMs);
        cpu.push_back(t.cpuMs);
    }
};

double cpuSeconds(const rusage& usage)
{
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

struct ChildRun
{
    bool ok = false;
    double wallMs = 0;
    double cpuSeconds = 0;
};

// Runs a program to its end; its own CPU time comes from wait4.
ChildRun runChild(const QStringList& arguments)
{
    std::vector<QByteArray> storage;
    std::vector<char*> argv;
    for (const QString& a : arguments)
        storage.push_back(a.toLocal8Bit());
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ChildRun run;
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.wallMs = timer.nsecsElapsed() / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.cpuSeconds = cpuSeconds(usage);
    return run;
}

bool writePpm(const QImage& picture, const QString& path)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("P6\n%1 %2\n255\n").arg(rgb.width()).arg(rgb.height()).toLatin1());
    for (int y = 0; y < rgb.height(); ++y)
        file.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    return true;
}

void jpegFigures(const QString& dir)
{
    std::printf("\n== Capture of a 3840x2160 frame ==\n");
    qputenv("DIVAZU_VIRTUAL_CAMERAS", "main:res=3840x2160:fps=1");
    if (!fnInit() || !fnOpenCamera(0, nullptr)) {
        std::printf("no virtual camera\n");
        return;
    }
    CameraSession* session = cameraSession(0);
    while (session->latestFrame().isNull())
        QThread::msleep(20);
    const QString jpg = dir + "/capture.jpg", pdf = dir + "/capture.pdf";
    fnCapture(0, jpg); // warm the caches and the writers

    Timings capture, capturePdf, windowPdf, encodeRgb, encodeBgr, cjpeg, outline, barcode;
    const QImage presented = session->presentedFrame();
    const QString ppm = dir + "/frame.ppm";
    writePpm(presented, ppm);
    // Each figure's runs one after another, so that each finds the caches
    // as the one before it left them.
    const auto repeat = [](int runs, const std::function<void()>& work) {
        for (int i = 0; i < runs; ++i)
            work();
    };
    // The three captures and the cjpeg reference take turns, each starting the
    // round in turn, so that they meet the same load from the rest of the
    // machine.
    const std::function<void()> captures[4] = {
        [&] { capture.add(timeIt([&] { fnCapture(0, jpg); })); },
        [&] { capturePdf.add(timeIt([&] { fnCapture(0, pdf); })); },
        // The capture window's PDF: a JPEG capture, then the PDF library.
        [&] {
            windowPdf.add(timeIt([&] {
                fnCapture(0, jpg);
                ClearAll();
                AddImage(jpg);
                MakePDF(pdf);
            }));
        },
        [&] {
            const ChildRun run =
                runChild({"cjpeg", "-quality", "92", "-outfile", dir + "/cjpeg.jpg", ppm});
            if (run.ok)
                cjpeg.add({run.wallMs, run.cpuSeconds * 1000});
        },
    };
    for (int i = 0; i < kRuns; ++i)
        for (int k = 0; k < 4; ++k)
            captures[(i + k) % 4]();
    repeat(kRuns, [&] { encodeRgb.add(timeIt([&] { ImageWriter::encodeJpeg(presented); })); });
    repeat(kRuns, [&] {
        encodeBgr.add(timeIt([&] {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(ImageWriter::kJpegQuality);
            writer.write(presented); // BGR888 as the camera delivers it
        }));
    });
    // What the preview's outline costs each time it is refreshed.
    repeat(kRuns, [&] {
        outline.add(timeIt([&] {
            const QImage small = session->latestFrame().scaled(640, 640, Qt::KeepAspectRatio,
                                                               Qt::FastTransformation);
            DocumentDetector::findPage(applyPictureState(small, session->pictureState()));
        }));
    });
    repeat(3, [&] { barcode.add(timeIt([&] { fnReadBarcode(0); })); });
    fnCloseCamera(0);
    fnUninit();

    const auto line = [](const char* what, const Timings& t) {
        std::printf("%-50s %7.1f ms CPU %7.1f ms wall\n", what, median(t.cpu), median(t.wall));
    };
    std::printf("medians of %d runs\n", kRuns);
    line("fnCapture to .jpg (quality 92, atomic write)", capture);
    line("  JPEG encoding alone, fed Format_RGB888", encodeRgb);
    line("  JPEG encoding alone, fed Format_BGR888", encodeBgr);
    if (cjpeg.cpu.empty()) {
        std::printf("cjpeg not available (libjpeg-turbo-progs)\n");
    } else {
        line("cjpeg -quality 92, same pixels from a PPM file", cjpeg);
    }
    line("fnCapture to .pdf", capturePdf);
    line("capture window PDF: .jpg capture, AddImage, MakePDF", windowPdf);
    // CPU medians: the wall times carry whatever else the machine does.
    if (!cjpeg.cpu.empty()) {
        const double ratio = median(capture.cpu) / median(cjpeg.cpu);
        printFigure("photo_4k_jpeg_cpu", median(capture.cpu), "ms", "cjpeg_q92", median(cjpeg.cpu),
                    ratio, "ratio <= 1.1", verdict(ratio <= 1.1), 1);
    } else {
        printFigure("photo_4k_jpeg_cpu", median(capture.cpu), "ms", "cjpeg_q92_missing", 0, 0,
                    "ratio <= 1.1", Verdict::Misses, 1);
    }
    const double pdfRatio = median(capturePdf.cpu) / median(capture.cpu);
    printFigure("photo_4k_pdf_cpu", median(capturePdf.cpu), "ms", "photo_4k_jpeg",
                median(capture.cpu), pdfRatio, "ratio <= 1.1", verdict(pdfRatio <= 1.1), 1);
    const double windowRatio = median(windowPdf.cpu) / median(capture.cpu);
    printFigure("capture_window_pdf_cpu", median(windowPdf.cpu), "ms", "photo_4k_jpeg",
                median(capture.cpu), windowRatio, "ratio <= 1.1", verdict(windowRatio <= 1.1), 1);
    line("auto-crop outline search (4 times a second)", outline);
    std::printf("  %.1f%% of a core on the capture thread\n", median(outline.cpu) * 4 / 10);
    line("fnReadBarcode (QR and EAN-13 on the desk)", barcode);
}

std::vector<QImage> deskFrames(const QSize& size, int count)
{
    std::vector<QImage> frames;
    const QImage desk = DeskPage::render(size);
    const QDateTime start = QDateTime::currentDateTime();
    for (int n = 0; n < count; ++n) {
        QImage frame = desk.copy();
        DeskPage::drawClock(&frame, start.addMSecs(n * 33), quint64(n));
        frames.push_back(frame);
    }
    return frames;
}

struct RecordRun
{
    double cpuPercent = 0;
    // CPU for one second of video at 30 frames a second, from the CPU spent
    // per written frame: what the recording needs whatever else runs.
    double neededPercent = 0;
    qint64 written = 0;
    qint64 dropped = 0;
    double stopMs = 0;
    QString error;
};

RecordRun recordInRealTime(const QString& path, const std::vector<QImage>& frames, int seconds)
{
    RecordRun result;
    Recorder recorder;
    const OutputResult started = recorder.start(path, frames.front().size());
    if (!started) {
        result.error = started.error;
        return result;
    }
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    std::thread camera([&] {
        using clock = std::chrono::steady_clock;
        const auto begin = clock::now();
        for (int n = 0; n < seconds * 30; ++n) {
            const auto taken = begin + std::chrono::microseconds(n * 1000000LL / 30);
            std::this_thread::sleep_until(taken);
            // Stamped when the picture was due, as a camera stamps its frames:
            // a late wake-up on a busy machine must not bunch the stamps
            // (pictures within one millisecond of each other are skipped).
            const qint64 us =
                std::chrono::duration_cast<std::chrono::microseconds>(taken.time_since_epoch())
                    .count();
            recorder.push(frames[size_t(n) % frames.size()], us);
        }
    });
    camera.join();
    QElapsedTimer stopTimer;
    stopTimer.start();
    const OutputResult stopped = recorder.stop();
    result.stopMs = stopTimer.nsecsElapsed() / 1e6;
    const double cpu = processCpuSeconds() - cpuBefore;
    result.cpuPercent = 100 * cpu / (wall.nsecsElapsed() / 1e9);
    result.written = recorder.framesWritten();
    result.dropped = recorder.framesDropped();
    if (result.written > 0)
        result.neededPercent = 100 * cpu / result.written * 30;
    if (!stopped)
        result.error = stopped.error;
    return result;
}

void recordingFigures(const QString& dir, int seconds, bool withVeryfast)
{
    std::printf("\n== Recording 1920x1080 at 30 frames a second, %d s each ==\n", seconds);
    const QSize hd(1920, 1080);
    const std::vector<QImage> frames = deskFrames(hd, 30);
    const QString raw = dir + "/frames.bgr";
    {
        QFile file(raw);
        file.open(QIODevice::WriteOnly);
        for (const QImage& frame : frames)
            for (int y = 0; y < frame.height(); ++y)
                file.write(reinterpret_cast<const char*>(frame.constScanLine(y)), hd.width() * 3);
    }
    const QStringList input = {
        "ffmpeg", "-v", "error",     "-y", "-f", "rawvideo",     "-pix_fmt",
        "bgr24",  "-s", "1920x1080", "-r", "30", "-stream_loop", QString::number(seconds - 1),
        "-i",     raw};
    struct Case
    {
        const char* name;
        const char* key;
        QString file;
        QStringList reference;
    };
    const QStringList x264 = {
        "-c:v", "libx264", "-preset",   "ultrafast",
        "-qp",  "20",      "-pix_fmt",  "yuv420p",
        "-g",   "60",      "-movflags", "frag_keyframe+empty_moov+default_base_moof"};
    const QStringList wmv2 = {"-c:v", "wmv2", "-q:v", "4", "-g", "60", "-pix_fmt", "yuv420p"};
    const std::vector<Case> cases = {
        {"mp4 (H.264 ultrafast)", "mp4", "rec.mp4", input + x264 + QStringList{dir + "/ref.mp4"}},
        {"wmv (WMV2)", "wmv", "rec.wmv", input + wmv2 + QStringList{"-f", "asf", dir + "/ref.wmv"}},
        {"asf (WMV2)", "asf", "rec.asf", input + wmv2 + QStringList{"-f", "asf", dir + "/ref.asf"}},
    };
    std::printf("%-22s %8s %8s %8s %8s %8s   %s\n", "container", "CPU", "needed", "written",
                "dropped", "stop", "ffmpeg command line, same pictures and settings");
    for (const Case& c : cases) {
        const RecordRun run = recordInRealTime(dir + "/" + c.file, frames, seconds);
        const ChildRun reference = runChild(c.reference);
        QFile::remove(dir + "/" + c.file);
        std::printf("%-22s %7.1f%% %7.1f%% %8lld %8lld %6.0fms   %s\n", c.name, run.cpuPercent,
                    run.neededPercent, run.written, run.dropped, run.stopMs,
                    reference.ok
                        ? qPrintable(QStringLiteral("%1% of a core (CPU for %2 s of video)")
                                         .arg(100 * reference.cpuSeconds / seconds, 0, 'f', 1)
                                         .arg(seconds))
                        : "failed");
        if (!run.error.isEmpty())
            std::printf("  error: %s\n", qPrintable(run.error));
        // What recording in real time needs, from the CPU spent per written
        // frame: on a busy machine the share used shrinks with the frames dropped.
        const double core = run.neededPercent / 100;
        const double referenceCore = reference.ok ? reference.cpuSeconds / seconds : 0;
        const QByteArray cpuName = QByteArray("record_1080p30_") + c.key + "_cpu";
        const QByteArray referenceName = QByteArray("ffmpeg_") + c.key;
        printFigure(cpuName.constData(), core, "core", referenceName.constData(), referenceCore,
                    referenceCore > 0 ? core / referenceCore : 0, "value <= 0.50 core",
                    verdict(run.error.isEmpty() && core <= 0.5));
        const QByteArray droppedName = QByteArray("record_1080p30_") + c.key + "_dropped";
        const qint64 pushed = run.written + run.dropped;
        printFigure(droppedName.constData(), double(run.dropped), "frames", "frames_pushed",
                    double(pushed), pushed > 0 ? double(run.dropped) / pushed : 0, "value = 0",
                    verdict(run.error.isEmpty() && run.written > 0 && run.dropped == 0), 0);
    }
    if (withVeryfast) {
        QStringList veryfast = x264;
        veryfast[3] = "veryfast";
        const ChildRun reference = runChild(input + veryfast + QStringList{dir + "/fast.mp4"});
        std::printf("ffmpeg x264 veryfast: %.1f%% of a core\n",
                    100 * reference.cpuSeconds / seconds);
    }
    QFile::remove(raw);

    const int short4k = std::max(5, seconds / 4);
    const RecordRun uhd =
        recordInRealTime(dir + "/rec4k.mp4", deskFrames(QSize(3840, 2160), 10), short4k);
    std::printf("mp4 from 3840x2160 pictures, scaled to 1920x1080, %d s: %.1f%% of a core, needs "
                "%.1f%%, %lld written, %lld dropped\n",
                short4k, uhd.cpuPercent, uhd.neededPercent, uhd.written, uhd.dropped);
    printFigure("record_4k_into_1080p30_mp4_cpu", uhd.neededPercent / 100, "core", "none", 0, 0,
                "none", Verdict::Info);
    std::printf("(CPU: share of one core used while recording; needed: CPU per written frame "
                "times 30)\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int seconds = 60;
    bool withVeryfast = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--seconds" && i + 1 < args.size())
            seconds = std::max(2, args[++i].toInt());
        else if (args[i] == "--with-veryfast")
            withVeryfast = true;
    }
    QTemporaryDir dir;
    // Other work on the machine shows in the wall times and the dropped
    // frames, not in the CPU figures.
    const auto loadAverage = [] {
        QFile file("/proc/loadavg");
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
    };
    std::printf("Camera library outputs, %d cores, load average %s\n", QThread::idealThreadCount(),
                loadAverage().constData());
    jpegFigures(dir.path());
    recordingFigures(dir.path(), seconds, withVeryfast);
    std::printf("load average at the end %s\n", loadAverage().constData());
    return 0;
}
