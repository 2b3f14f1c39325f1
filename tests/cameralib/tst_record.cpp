#include "cameralib/outputs/recorder.h"
#include "tests/common/filesizelimit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

qint64 nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A desk picture that changes from frame to frame, with a patch of noise so
// that every frame costs the encoder some bytes.
QImage syntheticFrame(const QSize& size, int n)
{
    QImage frame(size, QImage::Format_BGR888);
    frame.fill(QColor(200, 190, 170));
    QPainter painter(&frame);
    painter.fillRect(
        QRect((n * 7) % size.width(), size.height() / 3, size.width() / 8, size.height() / 3),
        Qt::darkBlue);
    painter.end();
    quint32 seed = 2654435761u * quint32(n + 1);
    for (int y = 0; y < std::min(64, size.height()); ++y) {
        uchar* line = frame.scanLine(y);
        for (int x = 0; x < std::min(64, size.width()) * 3; ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = uchar(seed >> 24);
        }
    }
    return frame;
}

// Feeds frames the way a camera's capture thread does: at a steady rate,
// stamped with the capture clock, for the given time. Returns how many.
int feedInRealTime(Recorder& recorder, const QSize& size, int fps, int milliseconds)
{
    int frames = 0;
    std::thread camera([&] {
        const qint64 start = nowUs();
        const qint64 period = 1000000 / fps;
        for (int n = 0;; ++n) {
            const qint64 due = start + n * period;
            if (due - start >= qint64(milliseconds) * 1000)
                break;
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::max<qint64>(0, due - nowUs())));
            recorder.push(syntheticFrame(size, n), nowUs());
            ++frames;
        }
    });
    camera.join();
    return frames;
}

struct Probe
{
    QString codec;
    QSize size;
    double duration = -1;
};

Probe probe(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                              "stream=codec_name,width,height:format=duration", "-of",
                              "default=noprint_wrappers=1", path});
    Probe result;
    if (!ffprobe.waitForFinished(30000))
        return result;
    for (const QString& line : QString::fromUtf8(ffprobe.readAllStandardOutput()).split('\n')) {
        const QString key = line.section('=', 0, 0), value = line.section('=', 1);
        if (key == "codec_name")
            result.codec = value;
        else if (key == "width")
            result.size.setWidth(value.toInt());
        else if (key == "height")
            result.size.setHeight(value.toInt());
        else if (key == "duration" && value != "N/A")
            result.duration = value.toDouble();
    }
    return result;
}

// Decodes every frame; empty when all of them decode cleanly.
QString decodeErrors(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                              "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path});
    if (!ffprobe.waitForFinished(60000))
        return "ffprobe did not finish";
    const QString errors = QString::fromUtf8(ffprobe.readAllStandardError()).trimmed();
    const int frames = QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed().toInt();
    if (frames <= 0)
        return "no frames " + errors;
    return errors;
}

// Last presentation time in the file, read packet by packet (a file cut off
// by a crash has no duration in its header).
double lastPacketTime(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                              "packet=pts_time", "-of", "csv=p=0", path});
    if (!ffprobe.waitForFinished(30000))
        return -1;
    double last = -1;
    for (const QString& line : QString::fromUtf8(ffprobe.readAllStandardOutput()).split('\n'))
        if (!line.trimmed().isEmpty())
            last = std::max(last, line.toDouble());
    return last;
}

const char* const kChildOption = "--record-until-killed";

// Child process: records until the parent kills it.
int recordUntilKilled(const QString& path)
{
    Recorder recorder;
    if (!recorder.start(path, QSize(640, 360)).ok)
        return 2;
    feedInRealTime(recorder, QSize(640, 360), 30, 60000);
    return 3;
}

} // namespace

class TstRecord : public QObject
{
    Q_OBJECT

private slots:
    void recordsEachContainer_data();
    void recordsEachContainer();
    void videoSize_data();
    void videoSize();
    void picturesFillTheVideo_data();
    void picturesFillTheVideo();
    void slowEncoderDropsInsteadOfSpeedingUp();
    void refusals();
    void killedMp4RecordingStillPlays();
    void fullDiskStopsAndKeepsTheFile_data();
    void fullDiskStopsAndKeepsTheFile();
};

void TstRecord::recordsEachContainer_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QSize>("pictures");
    QTest::addColumn<QSize>("video");
    QTest::newRow("mp4") << "mp4"
                         << "h264" << QSize(640, 360) << QSize(640, 360);
    QTest::newRow("wmv") << "wmv"
                         << "wmv2" << QSize(640, 360) << QSize(640, 360);
    QTest::newRow("asf, above 1080p") << "asf"
                                      << "wmv2" << QSize(2560, 1440) << QSize(1920, 1080);
}

// Three seconds of pictures from a capture thread: the file plays, with the
// codec, the size and (within 10 %) the length of the wall time recorded.
void TstRecord::recordsEachContainer()
{
    QFETCH(QString, suffix);
    QFETCH(QString, codec);
    QFETCH(QSize, pictures);
    QFETCH(QSize, video);
    QTemporaryDir dir;
    const QString path = dir.filePath("video." + suffix);
    Recorder recorder;
    const OutputResult started = recorder.start(path, pictures);
    QVERIFY2(started.ok, qPrintable(started.error));
    QVERIFY(recorder.isRecording());
    QCOMPARE(recorder.videoSize(), video);
    QElapsedTimer wall;
    wall.start();
    feedInRealTime(recorder, pictures, 30, 3000);
    const double seconds = wall.elapsed() / 1000.0;
    const OutputResult stopped = recorder.stop();
    QVERIFY2(stopped.ok, qPrintable(stopped.error));
    QVERIFY(!recorder.isRecording());

    const Probe info = probe(path);
    QCOMPARE(info.codec, codec);
    QCOMPARE(info.size, video);
    QVERIFY2(qAbs(info.duration - seconds) <= 0.1 * seconds,
             qPrintable(QString("%1 s recorded in %2 s").arg(info.duration).arg(seconds)));
    QCOMPARE(decodeErrors(path), QString());
    QVERIFY(recorder.framesWritten() > 0);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"video." + suffix});
}

void TstRecord::videoSize_data()
{
    QTest::addColumn<QSize>("pictures");
    QTest::addColumn<QSize>("video");
    // Pictures the queue holds: a second's worth, within about 200 MB.
    QTest::addColumn<int>("queue");
    QTest::newRow("720p") << QSize(1280, 720) << QSize(1280, 720) << 30;
    QTest::newRow("1080p") << QSize(1920, 1080) << QSize(1920, 1080) << 30;
    QTest::newRow("4k") << QSize(3840, 2160) << QSize(1920, 1080) << 8;
    QTest::newRow("4:3 above") << QSize(4000, 3000) << QSize(1440, 1080) << 8;
    QTest::newRow("portrait 1080p") << QSize(1080, 1920) << QSize(1080, 1920) << 30;
    QTest::newRow("portrait 4k") << QSize(2160, 3840) << QSize(1080, 1920) << 8;
    QTest::newRow("odd") << QSize(641, 481) << QSize(640, 480) << 30;
    QTest::newRow("2.5K") << QSize(2592, 1944) << QSize(1440, 1080) << 13;
}

void TstRecord::videoSize()
{
    QFETCH(QSize, pictures);
    QFETCH(QSize, video);
    QFETCH(int, queue);
    QCOMPARE(Recorder::videoSizeFor(pictures), video);
    QCOMPARE(Recorder::queueCapacityFor(pictures), queue);
}

// Two halves, red and blue: where they land shows how the picture was
// scaled and placed.
QImage halves(const QSize& size, QImage::Format format)
{
    QImage picture(size, format);
    picture.fill(Qt::blue);
    QPainter(&picture).fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::red);
    return picture;
}

QImage firstFrameOf(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-frames:v", "1", "-f", "image2pipe",
                            "-vcodec", "png", "-"});
    if (!ffmpeg.waitForFinished(30000))
        return {};
    return QImage::fromData(ffmpeg.readAllStandardOutput(), "png");
}

void TstRecord::picturesFillTheVideo_data()
{
    QTest::addColumn<QSize>("first"); // decides the video's size
    QTest::addColumn<QSize>("pictures");
    QTest::addColumn<QRect>("shown"); // where the picture lies in the video
    QTest::addColumn<QImage::Format>("format");
    const QImage::Format bgr = QImage::Format_BGR888;
    QTest::newRow("same size") << QSize(640, 360) << QSize(640, 360) << QRect(0, 0, 640, 360)
                               << bgr;
    QTest::newRow("4k halved") << QSize(3840, 2160) << QSize(3840, 2160) << QRect(0, 0, 1920, 1080)
                               << bgr;
    QTest::newRow("1440p scaled") << QSize(2560, 1440) << QSize(2560, 1440)
                                  << QRect(0, 0, 1920, 1080) << bgr;
    // A turn during the recording: the upright picture between black bars.
    QTest::newRow("turned later") << QSize(640, 360) << QSize(360, 640) << QRect(218, 0, 202, 360)
                                  << bgr;
    // Pictures in the other byte orders keep their colours.
    QTest::newRow("rgb rows") << QSize(640, 360) << QSize(640, 360) << QRect(0, 0, 640, 360)
                              << QImage::Format_RGB888;
    QTest::newRow("rgb32 scaled") << QSize(640, 360) << QSize(1280, 720) << QRect(0, 0, 640, 360)
                                  << QImage::Format_RGB32;
}

void TstRecord::picturesFillTheVideo()
{
    QFETCH(QSize, first);
    QFETCH(QSize, pictures);
    QFETCH(QRect, shown);
    QFETCH(QImage::Format, format);
    QTemporaryDir dir;
    const QString path = dir.filePath("video.mp4");
    Recorder recorder;
    QVERIFY(recorder.start(path, first).ok);
    const QImage picture = halves(pictures, format);
    qint64 time = nowUs();
    for (int n = 0; n < 10; ++n, time += 33333) {
        while (!recorder.push(picture, time))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QVERIFY(recorder.stop().ok);

    const QImage frame = firstFrameOf(path);
    QCOMPARE(frame.size(), Recorder::videoSizeFor(first));
    const auto near = [&](const QPoint& at, const QColor& colour) {
        const QColor c = frame.pixelColor(at);
        return qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40 &&
               qAbs(c.blue() - colour.blue()) < 40;
    };
    const int y = shown.center().y();
    QVERIFY(near(QPoint(shown.left() + shown.width() / 4, y), Qt::red));
    QVERIFY(near(QPoint(shown.left() + shown.width() * 3 / 4, y), Qt::blue));
    if (shown.left() > 0) {
        QVERIFY(near(QPoint(shown.left() / 2, y), Qt::black));
        QVERIFY(near(QPoint((shown.right() + frame.width()) / 2, y), Qt::black));
    }
}

// An encoder that cannot keep up loses pictures, counted, but the video
// keeps the capture clock's pace and the queue stays bounded.
void TstRecord::slowEncoderDropsInsteadOfSpeedingUp()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("slow.mp4");
    std::atomic<int> prepared{0};
    Recorder recorder;
    QVERIFY(recorder
                .start(path, QSize(320, 240),
                       [&](const QImage& picture) {
                           ++prepared;
                           std::this_thread::sleep_for(std::chrono::milliseconds(100));
                           return picture;
                       })
                .ok);
    QElapsedTimer wall;
    wall.start();
    // Longer than the queue's second of slack, so that pictures must be lost.
    const int fed = feedInRealTime(recorder, QSize(320, 240), 30, 3000);
    const double seconds = wall.elapsed() / 1000.0;
    QVERIFY(recorder.stop().ok);

    const qint64 written = recorder.framesWritten(), dropped = recorder.framesDropped();
    QVERIFY2(dropped >= 20, qPrintable(QString("%1 dropped").arg(dropped)));
    QCOMPARE(written + dropped, qint64(fed));
    // What the queue held when the pictures stopped is still encoded.
    QVERIFY(written <= seconds * 10 + Recorder::queueCapacityFor(QSize(320, 240)) + 1);
    const double duration = lastPacketTime(path);
    QVERIFY2(duration > 0.85 * seconds - 0.1,
             qPrintable(QString("%1 s of video in %2 s").arg(duration).arg(seconds)));
}

void TstRecord::refusals()
{
    QTemporaryDir dir;
    Recorder recorder;
    QVERIFY(!recorder.stop().ok); // nothing to stop
    QVERIFY(!Recorder().start(dir.filePath("video.avi"), QSize(320, 240)).ok);
    QVERIFY(!Recorder().start(dir.filePath("missing/video.mp4"), QSize(320, 240)).ok);
    QVERIFY(!Recorder().start(dir.filePath("video.mp4"), QSize()).ok);
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    Recorder running;
    QVERIFY(running.start(dir.filePath("one.wmv"), QSize(320, 240)).ok);
    const OutputResult second = running.start(dir.filePath("two.wmv"), QSize(320, 240));
    QVERIFY(!second.ok);
    QVERIFY(second.error.contains("already recording"));
    QVERIFY(running.push(syntheticFrame(QSize(320, 240), 0), nowUs()));
    QVERIFY(running.stop().ok);
    QVERIFY(running.stop().ok); // the first stop's answer again
    QVERIFY(!running.push(syntheticFrame(QSize(320, 240), 1), nowUs()));
    QVERIFY(!QFileInfo::exists(dir.filePath("two.wmv")));
}

// Fragments reach the disk as they are made: a recording whose process is
// killed keeps everything up to its last fragment.
void TstRecord::killedMp4RecordingStillPlays()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("killed.mp4");
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {kChildOption, path});
    QVERIFY(child.waitForStarted());
    QTest::qWait(4500);
    QCOMPARE(child.state(), QProcess::Running);
    child.kill();
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QCOMPARE(probe(path).codec, QString("h264"));
    const double seconds = lastPacketTime(path);
    QVERIFY2(seconds >= 1.5, qPrintable(QString("%1 s kept").arg(seconds)));
}

void TstRecord::fullDiskStopsAndKeepsTheFile_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("mp4") << "mp4";
    QTest::newRow("asf") << "asf";
}

// A write error ends the recording by itself; stop() reports it, and the
// file plays up to where the disk ran out.
void TstRecord::fullDiskStopsAndKeepsTheFile()
{
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    const QString path = dir.filePath("full." + suffix);
    const QSize size(640, 360);
    Recorder recorder;
    FileSizeLimit limit(600 * 1024);
    if (!limit.ok())
        QSKIP("cannot lower the file size limit");
    QVERIFY(recorder.start(path, size).ok);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("recording stopped: cannot write .*full\\." + suffix));
    // Stamped 33 ms apart but fed as fast as the encoder takes them.
    qint64 time = nowUs();
    for (int n = 0; n < 3000 && !recorder.hasFailed(); ++n) {
        while (!recorder.push(syntheticFrame(size, n), time) && !recorder.hasFailed())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        time += 33333;
    }
    QVERIFY(recorder.hasFailed());
    const OutputResult stopped = recorder.stop();
    limit.restore();
    QVERIFY(!stopped.ok);
    QVERIFY2(stopped.error.contains("full." + suffix), qPrintable(stopped.error));
    QVERIFY(!recorder.push(syntheticFrame(size, 0), time));

    QCOMPARE(probe(path).size, size);
    const double seconds = lastPacketTime(path);
    QVERIFY2(seconds >= 1.0, qPrintable(QString("%1 s kept").arg(seconds)));
}

// Under ThreadSanitizer: the checks start ffprobe through QProcess, whose
// child only execs; ThreadSanitizer would otherwise refuse any fork from a
// process with threads.
extern "C" const char* __tsan_default_options()
{
    return "die_after_fork=0";
}

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], kChildOption) == 0) {
        QCoreApplication app(argc, argv);
        return recordUntilKilled(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TstRecord test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_record.moc"
