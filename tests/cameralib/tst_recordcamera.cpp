// Recording through the library calls, on virtual cameras: the video has
// the camera's pace and the presented picture's shape, a second start is
// refused, and closing the camera finishes the file.

#include "cameralib/cameralib.h"
#include "cameralib/session/camerasession.h"
#include "cameralib/virtualcameracontrol.h"

#include "cameratestsupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Holds what ffprobe reports for the first video stream. A key ffprobe never prints leaves its
// field at its starting value, so a file it cannot read shows duration -1, zero frames and an
// empty codec, and every comparison against it fails.
struct Probe
{
    QString codec;
    QSize size;
    double duration = -1;
    int frames = 0;
    QString errors;
};

// Runs ffprobe at the error log level with -count_frames, so nb_read_frames counts the frames
// actually decoded, and asks for plain key=value lines without section wrappers. Each line is
// split at its first '=', so a value that contains '=' stays whole. Lines without '=', or with
// other keys, match nothing and are skipped.
Probe probe(const QString& path)
{
    QByteArray errors;
    const QByteArray out =
        toolOutput("ffprobe",
                   {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=codec_name,width,height,nb_read_frames:format=duration", "-of",
                    "default=noprint_wrappers=1", path},
                   &errors);
    Probe result;
    for (const QString& line : QString::fromUtf8(out).split('\n')) {
        const QString key = line.section('=', 0, 0), value = line.section('=', 1);
        if (key == "codec_name")
            result.codec = value;
        else if (key == "width")
            result.size.setWidth(value.toInt());
        else if (key == "height")
            result.size.setHeight(value.toInt());
        else if (key == "duration")
            result.duration = value.toDouble();
        else if (key == "nb_read_frames")
            result.frames = value.toInt();
    }
    // Trimmed so that a trailing newline alone does not make the later comparison against an empty
    // string fail.
    result.errors = QString::fromUtf8(errors).trimmed();
    return result;
}

} // namespace

// Every test opens camera 0 through open(). The cleanup slot, which QTest runs after each test
// function and each data row, brings the library back to its uninitialised state, so rows never
// share a camera.
class TstRecordCamera : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void recordsAtTheCamerasPace_data();
    void recordsAtTheCamerasPace();
    void secondStartIsRefused();
    void closingTheCameraFinishesTheFile_data();
    void closingTheCameraFinishesTheFile();

private:
    void open(const QString& config);
    // One directory serves the whole run. Each row and test writes a file with its own name inside
    // it, so probing never reads an earlier row's file.
    QTemporaryDir m_dir;
};

void TstRecordCamera::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// The camera configuration goes into the environment before fnInit. A QVERIFY that fails here
// returns from open() only: QTest still records the failure, and the calling test goes on. Waiting
// for two frames through the FrameSink callback means the camera is already delivering before the
// test starts recording.
void TstRecordCamera::open(const QString& config)
{
    qputenv("DIVAZU_VIRTUAL_CAMERAS", config.toLocal8Bit());
    QVERIFY(fnInit());
    QVERIFY(fnOpenCamera(0, nullptr));
    fnSetVideoCB(0, &FrameSink::callback);
    QVERIFY(FrameSink::instance().waitForMore(2));
}

// The first stop may fail, since most tests have already stopped or never started. The picture is
// then turned back upright with at most four left turns, because four quarter turns make a full
// circle. This keeps the turn from the "turned" row out of the session's picture state. Finally
// the camera is closed and the library torn down for the next open().
void TstRecordCamera::cleanup()
{
    fnStopRecord(0);
    if (CameraSession* session = cameraSession(0)) {
        for (int i = 0; i < 4 && session->pictureState().quarterTurns != 0; ++i)
            fnRotateLeft(0);
    }
    fnCloseCamera(0);
    fnUninit();
}

// The file suffix chooses the container and so the expected codec: .mp4 gives h264, while .wmv and
// .asf give wmv2. Turning a 1280x720 picture a quarter gives 720x1280. The 3840x2160 camera at 15
// fps is expected as a 1920x1080 video.
void TstRecordCamera::recordsAtTheCamerasPace_data()
{
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("turned");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QSize>("size");
    QTest::newRow("mp4") << "main:res=1280x720:fps=30"
                         << "video.mp4" << false << "h264" << QSize(1280, 720);
    QTest::newRow("wmv, turned") << "main:res=1280x720:fps=30"
                                 << "video.wmv" << true << "wmv2" << QSize(720, 1280);
    QTest::newRow("asf, 4k camera at 15 fps")
        << "main:res=3840x2160:fps=15"
        << "video.asf" << false << "wmv2" << QSize(1920, 1080);
}

// The video's length must be within a tenth of the wall time the recording ran. For 3.02 s
// measured, anything from 2.718 to 3.322 s passes. The 15 fps camera's 45 frames, each counted as
// 1/30 s, would last 1.5 s and fail.
void TstRecordCamera::recordsAtTheCamerasPace()
{
    QFETCH(QString, camera);
    QFETCH(QString, file);
    QFETCH(bool, turned);
    QFETCH(QString, codec);
    QFETCH(QSize, size);
    open(camera);
    if (turned)
        fnRotateRight(0);
    const QString path = m_dir.filePath(file);
    QVERIFY2(fnStartRecord(0, path, true), qPrintable(fnLastError()));
    // From the moment the recording runs: the first start also loads the codecs.
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(3000);
    // Read before stopping, so the time the stop spends finishing the file is not counted as
    // recording.
    const double seconds = wall.elapsed() / 1000.0;
    QVERIFY2(fnStopRecord(0), qPrintable(fnLastError()));

    const Probe info = probe(path);
    QCOMPARE(info.codec, codec);
    QCOMPARE(info.size, size);
    // An empty error string means ffprobe decoded the whole file without reporting an error.
    QCOMPARE(info.errors, QString());
    QVERIFY(info.frames > 0);
    QVERIFY2(qAbs(info.duration - seconds) <= 0.1 * seconds,
             qPrintable(QString("%1 s of video in %2 s").arg(info.duration).arg(seconds)));
}

// Checks each refusal and the last-error text it leaves. After the first stop nothing records, so
// "already recording" cannot be why the .avi start fails. Index 5 is refused while only camera 0
// is open.
void TstRecordCamera::secondStartIsRefused()
{
    open("main:res=640x480");
    QVERIFY(fnStartRecord(0, m_dir.filePath("first.mp4"), true));
    QVERIFY(!fnStartRecord(0, m_dir.filePath("second.mp4"), true));
    QVERIFY(fnLastError().contains("already recording"));
    QVERIFY(!QFile::exists(m_dir.filePath("second.mp4")));
    // Lets the first recording run a moment before it is stopped.
    QTest::qWait(300);
    QVERIFY(fnStopRecord(0));
    // A successful stop leaves the last error empty.
    QCOMPARE(fnLastError(), QString());
    QVERIFY(!fnStopRecord(0));
    QVERIFY(fnLastError().contains("not recording"));
    QVERIFY(!fnStartRecord(0, m_dir.filePath("video.avi"), true));
    QVERIFY(!fnStartRecord(5, m_dir.filePath("other.mp4"), true));
}

void TstRecordCamera::closingTheCameraFinishesTheFile_data()
{
    QTest::addColumn<bool>("unplug");
    QTest::newRow("close") << false;
    QTest::newRow("unplug") << true;
}

// Closing or unplugging the camera ends the recording with a complete file;
// the caller's stop then reports how it went.
void TstRecordCamera::closingTheCameraFinishesTheFile()
{
    QFETCH(bool, unplug);
    open("main:res=640x480:fps=30");
    // Each row writes a file with its own name.
    const QString path = m_dir.filePath(unplug ? "unplugged.asf" : "closed.asf");
    QVERIFY(fnStartRecord(0, path, true));
    // After 1.5 s of recording, the check below accepts 1.2 to 1.8 s of video, 0.3 s on either
    // side.
    QTest::qWait(1500);
    if (unplug) {
        QVERIFY(simulateUnplug(0));
        // The file is finished on the capture thread as the stream ends.
        QTRY_VERIFY(probe(path).duration > 0);
    } else {
        // No wait follows the close, so the file must already be complete when fnCloseCamera
        // returns.
        fnCloseCamera(0);
    }
    const Probe info = probe(path);
    QCOMPARE(info.codec, QString("wmv2"));
    QCOMPARE(info.errors, QString());
    QVERIFY2(info.duration > 1.2 && info.duration < 1.8,
             qPrintable(QString::number(info.duration)));
    // The recording has already ended with the camera, yet the stop succeeds: it reports the
    // outcome instead of failing with "not recording".
    QVERIFY(fnStopRecord(0));
}

QTEST_MAIN(TstRecordCamera)
#include "tst_recordcamera.moc"
