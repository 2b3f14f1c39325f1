// Virtual cameras through the library's calls: identifiers, frames as the
// callback receives them, resolution changes, controls that visibly change
// the picture, the generated desk, and picture or video sources.

#include "cameralib/cameralib.h"
#include "cameralib/devices/virtual/deskframes.h"
#include "cameralib/devices/virtual/deskpage.h"
#include "cameralib/devices/virtual/ean13.h"
#include "cameralib/devices/virtual/virtualcamera.h"
#include "cameralib/picturestate.h"
#include "cameralib/session/camerasession.h"
#include "cameralib/session/camerasessionprivate.h"
#include "cameralib/virtualcameraids.h"

#include "cameratestsupport.h"

#include <ZXing/ReadBarcode.h>
#include <ZXing/TextUtfEncoding.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Length of the red run through (x, y) along the row.
int redRun(const QImage& image, int x, int y)
{
    if (!isRed(image.pixelColor(x, y)))
        return 0;
    int left = x;
    int right = x;
    while (left > 0 && isRed(image.pixelColor(left - 1, y)))
        --left;
    while (right < image.width() - 1 && isRed(image.pixelColor(right + 1, y)))
        ++right;
    return right - left + 1;
}

std::string decode(const QImage& bgr, ZXing::BarcodeFormats formats)
{
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(true);
    const ZXing::ImageView view(bgr.constBits(), bgr.width(), bgr.height(), ZXing::ImageFormat::BGR,
                                int(bgr.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? ZXing::TextUtfEncoding::ToUtf8(result.text()) : std::string();
}

// The callback's block of the frame being delivered, and what the frame
// observer, called next on the same thread with the same frame, found it to
// be. The counters are read by the test's thread.
struct BlockCheck
{
    std::vector<unsigned char> block;
    PictureState state;
    // Frames kept from the first seen on, so that the desk's buffers run out.
    int hold = 0;
    std::vector<QImage> held;
    // Frames not compared: the state may still change while they are delivered.
    int skip = 2;
    QImage previous;
    std::atomic<int> compared{0};
    std::atomic<int> mismatched{0};
    std::atomic<int> changed{0};
};
BlockCheck* g_blockCheck = nullptr;

void keepBlock(unsigned char* data, int width, int height, void*)
{
    g_blockCheck->block.assign(data, data + std::size_t(width) * height * 3);
}

// frame as the callback must get it under state: mirror and black-and-white
// applied, rows bottom-up, unpadded.
std::vector<unsigned char> callbackOrder(const QImage& frame, const PictureState& state)
{
    PictureState shown;
    shown.mirror = state.mirror;
    shown.blackWhite = state.blackWhite;
    const QImage picture = applyPictureState(frame, shown);
    const std::size_t rowBytes = std::size_t(picture.width()) * 3;
    std::vector<unsigned char> out(rowBytes * picture.height());
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(out.data() + std::size_t(picture.height() - 1 - y) * rowBytes,
                    picture.constScanLine(y), rowBytes);
    return out;
}

void checkBlock(const QImage& frame, qint64)
{
    BlockCheck& c = *g_blockCheck;
    if (int(c.held.size()) < c.hold) {
        c.held.push_back(frame);
        return;
    }
    if (c.skip > 0) {
        --c.skip;
        c.previous = frame.copy();
        return;
    }
    if (c.block != callbackOrder(frame, c.state))
        ++c.mismatched;
    if (frame != c.previous)
        ++c.changed;
    // A copy: holding the frame would hold one of the desk's buffers.
    c.previous = frame.copy();
    ++c.compared;
}

} // namespace

class TestVirtualCamera : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void identifiersPerRole();
    void framesAreBottomUpBgr_data();
    void framesAreBottomUpBgr();
    void resolutionChangeRestartsTheStream();
    void nullCallbackStopsDelivery();
    void callbackTellsTheCaptureTime();
    void lateReaderMissesNoFrame();
    void controlsChangeThePicture_data();
    void controlsChangeThePicture();
    void autofocusSettlesOnTheSharpValue();
    void mirrorAndBlackWhiteReachTheCallback();
    void callbackBlockIsTheFlippedFrame_data();
    void callbackBlockIsTheFlippedFrame();
    void generatedDesk();
    void ean13CheckDigits_data();
    void ean13CheckDigits();
    void videoSourceLoops();
    void sentFormats_data();
    void sentFormats();
    void pictureCallbackGetsTheScreensLayout();
    void photoIsTheCamerasJpeg();
    void lastError();

private:
    // A marker picture of size, saved as a source file.
    QString sourcePicture(const QSize& size, const QRect& marker);
    bool openWithSink(int index);

    QTemporaryDir m_dir;
};

void TestVirtualCamera::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestVirtualCamera::cleanup()
{
    for (int i = 0; i < fnGetCameraCount(); ++i) {
        fnSetVideoCB(i, nullptr);
        fnSetPictureCB(i, nullptr);
        fnCloseCamera(i);
        // Kept per camera otherwise, and every test starts with the same camera.
        fnSetDefaultResolution(i, 0);
        fnSetMirror(i, false);
        fnSetBlackWhite(i, false);
        fnSetNegative(i, false);
    }
    fnUninit();
    FrameSink::instance().reset();
}

QString TestVirtualCamera::sourcePicture(const QSize& size, const QRect& marker)
{
    const QString path = m_dir.filePath(
        QStringLiteral("marker-%1x%2-%3.png").arg(size.width()).arg(size.height()).arg(marker.x()));
    markerPicture(size, marker).save(path);
    return path;
}

bool TestVirtualCamera::openWithSink(int index)
{
    if (!fnOpenCamera(index, nullptr))
        return false;
    fnSetVideoCB(index, &FrameSink::callback);
    return FrameSink::instance().waitForMore(2);
}

void TestVirtualCamera::identifiersPerRole()
{
    VirtualCamerasEnv env("main,sub,other,bogus");
    QVERIFY(fnInit());
    QCOMPARE(fnGetCameraCount(), 3);
    QCOMPARE(fnGetCameraVID(0), QLatin1String(VirtualMainVid));
    QCOMPARE(fnGetCameraPID(0), QLatin1String(VirtualMainPid));
    QCOMPARE(fnGetCameraPID(1), QLatin1String(VirtualSubPid));
    QCOMPARE(fnGetCameraPID(2), QLatin1String(VirtualOtherPid));
    QCOMPARE(fnGetCameraPID(3), QString());
    QCOMPARE(fnGetResCount(0), 3);
    QCOMPARE(fnGetResWidth(0, 0), 1920);
    QCOMPARE(fnGetResHeight(0, 2), 480);
    QCOMPARE(fnGetResWidth(0, 3), 0);
}

void TestVirtualCamera::framesAreBottomUpBgr_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("640x480") << QSize(640, 480);
    QTest::newRow("1280x720") << QSize(1280, 720);
    // 3 * 333 bytes per row: a QImage pads it, the callback must not.
    QTest::newRow("odd width") << QSize(333, 217);
}

void TestVirtualCamera::framesAreBottomUpBgr()
{
    QFETCH(QSize, size);
    const QRect marker(size.width() / 10, size.height() / 10, size.width() / 8, size.height() / 8);
    VirtualCamerasEnv env(QStringLiteral("main:res=%1x%2:source=%3")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(sourcePicture(size, marker))
                              .toLocal8Bit());
    QVERIFY(fnInit());
    QVERIFY(openWithSink(0));
    const FrameSink& sink = FrameSink::instance();
    QCOMPARE(sink.size(), size);
    QVERIFY(isRed(sink.pixel(marker.center().x(), marker.center().y())));
    const QColor corner = sink.pixel(size.width() * 7 / 8 + size.width() / 20,
                                     size.height() * 7 / 8 + size.height() / 20);
    QVERIFY(corner.blue() > 200 && corner.red() < 60);
    QCOMPARE(sink.pixel(size.width() / 2, size.height() / 2), QColor(Qt::white));
    // The session keeps the same frame top-down.
    const QImage latest = cameraSession(0)->latestFrame();
    QCOMPARE(latest.format(), QImage::Format_BGR888);
    QVERIFY(isRed(latest.pixelColor(marker.center())));
}

void TestVirtualCamera::resolutionChangeRestartsTheStream()
{
    VirtualCamerasEnv env("main:res=1280x720|640x480");
    QVERIFY(fnInit());
    QCOMPARE(fnGetResCount(0), 2);
    fnSetDefaultResolution(0, 1);
    QVERIFY(openWithSink(0));
    QCOMPARE(FrameSink::instance().size(), QSize(640, 480));
    QVERIFY(fnSetResolution(0, 0));
    QVERIFY(FrameSink::instance().waitForMore(2));
    QCOMPARE(FrameSink::instance().size(), QSize(1280, 720));
    QVERIFY(!fnSetResolution(0, 2));
    QVERIFY(FrameSink::instance().waitForMore(1));
    QCOMPARE(FrameSink::instance().size(), QSize(1280, 720));
}

void TestVirtualCamera::nullCallbackStopsDelivery()
{
    VirtualCamerasEnv env("main:res=320x240:fps=60");
    QVERIFY(fnInit());
    QVERIFY(openWithSink(0));
    fnSetVideoCB(0, nullptr);
    // No wait needed: once the call returns no callback runs or will run.
    const int stopped = FrameSink::instance().count();
    QTest::qWait(200);
    QCOMPARE(FrameSink::instance().count(), stopped);
    QVERIFY(cameraSession(0)->isOpen());
    fnSetVideoCB(0, &FrameSink::callback);
    QVERIFY(FrameSink::instance().waitForMore(2));
}

namespace {
std::atomic<qint64> g_capturedUs{0};
std::atomic<qint64> g_calledUs{0};

qint64 steadyNowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

// The presenter measures camera-to-screen latency from the time the callback
// reports; outside a callback there is no frame to tell of.
void TestVirtualCamera::callbackTellsTheCaptureTime()
{
    VirtualCamerasEnv env("main:res=320x240:fps=30");
    QVERIFY(fnInit());
    QVERIFY(fnOpenCamera(0, nullptr));
    fnSetVideoCB(0, [](unsigned char*, int, int, void*) {
        g_capturedUs = callbackFrameTimeUs();
        g_calledUs = steadyNowUs();
    });
    QTRY_VERIFY(g_calledUs.load() != 0);
    fnSetVideoCB(0, nullptr);
    QVERIFY(g_capturedUs.load() > 0);
    QVERIFY(g_capturedUs.load() <= g_calledUs.load());
    QVERIFY(g_calledUs.load() - g_capturedUs.load() < 1000000);
    QCOMPARE(callbackFrameTimeUs(), qint64(0));
}

// A camera's driver keeps a few frames for a reader that is late: a capture
// thread held up for two and a half frames gets the frames it missed at once.
void TestVirtualCamera::lateReaderMissesNoFrame()
{
    VirtualCameraSpec spec;
    spec.resolutions = {QSize(160, 120)};
    spec.fps = 20;
    VirtualCamera camera(spec, 0);
    QString error;
    QVERIFY2(camera.startStream(0, &error), qPrintable(error));
    QImage frame;
    QCOMPARE(camera.readFrame(&frame, 1000), FrameReadResult::Frame);
    QElapsedTimer late;
    late.start();
    QTest::qSleep(125); // two and a half frames at 20 frames a second
    if (late.elapsed() > 240)
        QSKIP("the machine held this thread up longer than the driver's queue lasts");
    QCOMPARE(camera.readFrame(&frame, 0), FrameReadResult::Frame);
    QCOMPARE(camera.readFrame(&frame, 0), FrameReadResult::Frame);
    camera.stopStream();
}

void TestVirtualCamera::controlsChangeThePicture_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("value");
    QTest::newRow("optical zoom enlarges the marker") << "zoom" << 10;
    QTest::newRow("saturation 0 makes it grey") << "saturation" << 0;
    QTest::newRow("focus far from sharp blurs its edge") << "focus" << 0;
}

void TestVirtualCamera::controlsChangeThePicture()
{
    QFETCH(QString, control);
    QFETCH(int, value);
    const QSize size(640, 480);
    // The marker in the middle, where the zoom enlarges it in place.
    const QRect marker(300, 220, 40, 40);
    VirtualCamerasEnv env(QStringLiteral("main:res=640x480:source=%1")
                              .arg(sourcePicture(size, marker))
                              .toLocal8Bit());
    QVERIFY(fnInit());
    QVERIFY(openWithSink(0));
    FrameSink& sink = FrameSink::instance();
    const QImage before = sink.image();
    QCOMPARE(redRun(before, 320, 240), 40);

    if (control == QLatin1String("zoom")) {
        QCOMPARE(fnGetCameraControl(0, CameraControlZoom, CameraSelectMax), VirtualCamera::ZoomMax);
        QVERIFY(fnSetCameraProp(0, value, CameraControlZoom, false));
    } else if (control == QLatin1String("saturation")) {
        QVERIFY(fnSetVideoProcAmp(0, VideoProcAmpSaturation, value, 0));
        QCOMPARE(fnGetVideoProcAmp(0, VideoProcAmpSaturation, CameraSelectCurrent), value);
    } else {
        QVERIFY(fnSetCameraProp(0, value, CameraControlFocus, false));
    }
    QVERIFY(sink.waitForMore(3));
    const QImage after = sink.image();

    if (control == QLatin1String("zoom")) {
        const int run = redRun(after, 320, 240);
        QVERIFY2(run >= 150 && run <= 170, qPrintable(QString::number(run)));
    } else if (control == QLatin1String("saturation")) {
        QVERIFY(isGrey(after.pixelColor(320, 240)));
        QVERIFY(after.pixelColor(320, 240).lightness() < 140);
        const int def = fnGetVideoProcAmp(0, VideoProcAmpSaturation, CameraSelectDefault);
        QVERIFY(fnSetVideoProcAmp(0, VideoProcAmpSaturation, def, 0));
        QVERIFY(sink.waitForMore(2));
        QVERIFY(isRed(sink.image().pixelColor(320, 240)));
    } else {
        // A sharp edge: white three pixels outside; blurred: tinted.
        QCOMPARE(before.pixelColor(297, 240), QColor(Qt::white));
        const QColor outside = after.pixelColor(297, 240);
        QVERIFY2(outside.green() < 235, qPrintable(outside.name()));
        QVERIFY(!isRed(after.pixelColor(301, 240)));
    }
}

void TestVirtualCamera::autofocusSettlesOnTheSharpValue()
{
    VirtualCamerasEnv env("main:res=320x240:fps=60");
    QVERIFY(fnInit());
    QVERIFY(openWithSink(0));
    long min = -1, max = -1, current = -1;
    bool automatic = false;
    QVERIFY(fnGetCameraProp(0, &min, &max, &current, &automatic, CameraControlFocus));
    QVERIFY(automatic);
    QVERIFY(fnSetCameraProp(0, 100, CameraControlFocus, false));
    QVERIFY(fnGetCameraProp(0, &min, &max, &current, &automatic, CameraControlFocus));
    QCOMPARE(current, 100L);
    QVERIFY(!automatic);
    QVERIFY(FrameSink::instance().waitForMore(10));
    QVERIFY(fnGetCameraProp(0, nullptr, nullptr, &current, nullptr, CameraControlFocus));
    QCOMPARE(current, 100L);
    // The start-up call: automatic with a value that must not be applied.
    QVERIFY(fnSetCameraProp(0, 4, CameraControlFocus, true));
    QTRY_COMPARE_WITH_TIMEOUT(
        (fnGetCameraProp(0, nullptr, nullptr, &current, nullptr, CameraControlFocus), current),
        long(VirtualCamera::FocusSharp), 3000);
}

void TestVirtualCamera::mirrorAndBlackWhiteReachTheCallback()
{
    const QSize size(640, 480);
    const QRect marker(40, 40, 60, 60);
    VirtualCamerasEnv env(QStringLiteral("main:res=640x480:source=%1")
                              .arg(sourcePicture(size, marker))
                              .toLocal8Bit());
    QVERIFY(fnInit());
    QVERIFY(openWithSink(0));
    FrameSink& sink = FrameSink::instance();

    fnSetMirror(0, true);
    QVERIFY(sink.waitForMore(2));
    QVERIFY(isRed(sink.pixel(size.width() - 1 - 70, 70)));
    QVERIFY(!isRed(sink.pixel(70, 70)));
    fnSetMirror(0, false);

    // Negative is the presenter's business: frames stay as they are.
    fnSetNegative(0, true);
    QVERIFY(sink.waitForMore(2));
    QVERIFY(isRed(sink.pixel(70, 70)));
    const QColor shown = cameraSession(0)->presentedFrame().pixelColor(70, 70);
    QVERIFY2(shown.red() < 60 && shown.green() > 200 && shown.blue() > 200,
             qPrintable(shown.name()));
    fnSetNegative(0, false);

    fnSetBlackWhite(0, true);
    QVERIFY(sink.waitForMore(2));
    const QImage bw = sink.image();
    for (int y = 0; y < bw.height(); y += 37)
        for (int x = 0; x < bw.width(); x += 29) {
            const QColor c = bw.pixelColor(x, y);
            QVERIFY(isGrey(c, 0));
            QVERIFY(c.red() == 0 || c.red() == 255);
        }
    // The raw frame stays in colour for captures to apply the state once.
    QVERIFY(isRed(cameraSession(0)->latestFrame().pixelColor(70, 70)));
}

// The generated desk at neutral settings lends the callback its own
// bottom-up copy of the frame, kept by redrawing only the clock; every other
// picture goes through the session's block. Either way the callback gets the
// frame, however the clock moves on.
void TestVirtualCamera::callbackBlockIsTheFlippedFrame_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("lent");
    QTest::newRow("desk at neutral settings") << "neutral" << true;
    QTest::newRow("desk buffers all held") << "hold" << true;
    QTest::newRow("mirror") << "mirror" << false;
    QTest::newRow("black and white") << "blackWhite" << false;
    QTest::newRow("optical zoom") << "zoom" << false;
    QTest::newRow("picture source") << "source" << false;
}

void TestVirtualCamera::callbackBlockIsTheFlippedFrame()
{
    QFETCH(QString, setting);
    QFETCH(bool, lent);
    const QSize size(320, 240);
    QByteArray cameras = "main:res=320x240:fps=60";
    if (setting == QLatin1String("source"))
        cameras += ":source=" + sourcePicture(size, QRect(40, 40, 60, 60)).toLocal8Bit();
    VirtualCamerasEnv env(cameras);
    QVERIFY(fnInit());
    QVERIFY(fnOpenCamera(0, nullptr));
    BlockCheck check;
    check.state.mirror = setting == QLatin1String("mirror");
    check.state.blackWhite = setting == QLatin1String("blackWhite");
    if (setting == QLatin1String("hold"))
        check.hold = DeskFrames::MaxBuffers + 1;
    fnSetMirror(0, check.state.mirror);
    fnSetBlackWhite(0, check.state.blackWhite);
    if (setting == QLatin1String("zoom"))
        QVERIFY(fnSetCameraProp(0, 6, CameraControlZoom, false));
    g_blockCheck = &check;
    fnSetVideoCB(0, &keepBlock);
    CameraSession* session = cameraSession(0);
    const int observer = session->addFrameObserver(&checkBlock);

    QTRY_VERIFY(check.compared >= 8);
    const std::size_t ownBlock = session->d()->callbackBufferBytes();
    session->removeFrameObserver(observer);
    fnSetVideoCB(0, nullptr);
    fnCloseCamera(0);
    g_blockCheck = nullptr;

    QCOMPARE(check.mismatched.load(), 0);
    // The block must follow a clock that shows every frame's number.
    if (lent)
        QCOMPARE(check.changed.load(), check.compared.load());
    QCOMPARE(ownBlock, lent ? std::size_t(0) : std::size_t(size.width()) * size.height() * 3);
}

void TestVirtualCamera::generatedDesk()
{
    VirtualCamerasEnv env("main");
    QVERIFY(fnInit());
    QVERIFY(openWithSink(0));
    FrameSink& sink = FrameSink::instance();
    QCOMPARE(sink.size(), QSize(1920, 1080));
    const QImage first = sink.image();
    QVERIFY(sink.waitForMore(1));
    const QImage second = sink.image();
    QVERIFY2(first != second, "the clock must change every frame");

    QVERIFY(isRed(first.pixelColor(DeskPage::markerRect(first.size()).center())));
    QCOMPARE(decode(first, ZXing::BarcodeFormat::QRCode), DeskPage::qrText().toStdString());
    QCOMPARE(decode(first, ZXing::BarcodeFormat::EAN13), DeskPage::barcodeDigits().toStdString());
}

void TestVirtualCamera::ean13CheckDigits_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("check");
    QTest::addColumn<bool>("valid");
    QTest::newRow("desk code") << "6901234567892" << 2 << true;
    QTest::newRow("textbook example") << "4006381333931" << 1 << true;
    QTest::newRow("check 0") << "9780306406157" << 7 << true;
    QTest::newRow("wrong check digit") << "6901234567891" << 2 << false;
    QTest::newRow("letters") << "69012345678a2" << -1 << false;
    QTest::newRow("too short") << "690123" << -1 << false;
}

void TestVirtualCamera::ean13CheckDigits()
{
    QFETCH(QString, code);
    QFETCH(int, check);
    QFETCH(bool, valid);
    QCOMPARE(Ean13::checkDigit(code), check);
    const QString modules = Ean13::modules(code);
    QCOMPARE(!modules.isEmpty(), valid);
    if (valid) {
        QCOMPARE(modules.size(), 95);
        QVERIFY(modules.startsWith(QLatin1String("101")));
        QCOMPARE(modules.mid(45, 5), QStringLiteral("01010"));
    }
}

void TestVirtualCamera::videoSourceLoops()
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        QSKIP("ffmpeg is needed to make the test video");
    const QString video = m_dir.filePath(QStringLiteral("desk.mp4"));
    QProcess p;
    p.start(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t",
                     "0.5", "-pix_fmt", "yuv420p", video});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);
    VirtualCamerasEnv env(
        QStringLiteral("main:res=320x240:fps=20:source=%1").arg(video).toLocal8Bit());
    QVERIFY(fnInit());
    QVERIFY(openWithSink(0));
    // Half a second of video, played for well over a second: frames go on
    // and keep changing after the end.
    QVERIFY(FrameSink::instance().waitForMore(25, 5000));
    QSet<QByteArray> distinct;
    for (int i = 0; i < 12; ++i) {
        QVERIFY(FrameSink::instance().waitForMore(1));
        const QImage f = FrameSink::instance().image();
        distinct.insert(
            QByteArray(reinterpret_cast<const char*>(f.constBits()), int(f.sizeInBytes())));
    }
    QVERIFY(distinct.size() >= 3);
}

void TestVirtualCamera::sentFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("shownAtQuarter");
    // libjpeg's eighths: a quarter of 640x480 exactly; swscale hits any size.
    QTest::newRow("mjpeg") << "mjpeg" << QSize(160, 120);
    QTest::newRow("yuyv") << "yuyv" << QSize(160, 120);
}

// What a real camera sends, replayed through the decoder of V4L2 frames: the
// picture survives, the desk's clock moves, and a screen that shows the
// frames at a quarter gets them decoded at about that size while the
// session still has the whole frame.
void TestVirtualCamera::sentFormats()
{
    QFETCH(QString, format);
    QFETCH(QSize, shownAtQuarter);
    VirtualCamerasEnv env(QStringLiteral("main:res=640x480:format=%1").arg(format).toLocal8Bit());
    QVERIFY(fnInit());
    QVERIFY(openWithSink(0));
    FrameSink& sink = FrameSink::instance();
    QCOMPARE(sink.size(), QSize(640, 480));
    QCOMPARE(sink.sentSize(), QSize(640, 480));
    QCOMPARE(cameraSession(0)->latestCompressedFrame().isEmpty(), format != "mjpeg");
    QSet<QByteArray> distinct;
    for (int i = 0; i < 6; ++i) {
        QVERIFY(sink.waitForMore(1));
        const QImage f = sink.image();
        distinct.insert(
            QByteArray(reinterpret_cast<const char*>(f.constBits()), int(f.sizeInBytes())));
    }
    QVERIFY(distinct.size() >= 3);

    fnSetCallbackScale(0, 0.25);
    QVERIFY(sink.waitForMore(3));
    QCOMPARE(sink.size(), shownAtQuarter);
    QCOMPARE(sink.sentSize(), QSize(640, 480));
    QCOMPARE(cameraSession(0)->frameSize(), QSize(640, 480));
    // A compressed frame is decoded whole again for whoever asks.
    if (format == "mjpeg")
        QCOMPARE(cameraSession(0)->latestFrame().size(), QSize(640, 480));
    // A frame observer (a recording) gets whole frames.
    std::atomic<int> whole{0};
    std::atomic<int> partial{0};
    const int observer = cameraSession(0)->addFrameObserver([&](const QImage& frame, qint64) {
        ++(frame.size() == QSize(640, 480) ? whole : partial);
    });
    QVERIFY(sink.waitForMore(3));
    QCOMPARE(sink.size(), QSize(640, 480));
    cameraSession(0)->removeFrameObserver(observer);
    QVERIFY(whole > 0);
    QCOMPARE(partial.load(), 0);
    fnSetCallbackScale(0, 1.0);
}

namespace {

// What the picture callback got last.
struct PictureSink
{
    static PictureSink& instance()
    {
        static PictureSink sink;
        return sink;
    }
    static void callback(const QImage& picture, void*)
    {
        PictureSink& s = instance();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.picture = picture;
        s.sentSize = callbackFrameSize();
        ++s.count;
    }
    // The next picture of size; null when none comes in time.
    QImage next(const QSize& size, QSize* sent = nullptr)
    {
        int seen = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen = count;
        }
        QImage got;
        (void)QTest::qWaitFor(
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                if (count <= seen || picture.size() != size)
                    return false;
                got = picture;
                if (sent)
                    *sent = sentSize;
                return true;
            },
            10000);
        return got;
    }
    std::mutex mutex;
    QImage picture;
    QSize sentSize;
    int count = 0;
};

} // namespace

// The presenter's path: a compressed frame decoded smaller for the screen
// comes top-down in the layout a window paints, the same picture as the whole
// frame; mirrored, it is turned round.
void TestVirtualCamera::pictureCallbackGetsTheScreensLayout()
{
    const QSize size(640, 480);
    const QRect marker(40, 30, 120, 90);
    VirtualCamerasEnv env(QStringLiteral("main:res=640x480:format=mjpeg:source=%1")
                              .arg(sourcePicture(size, marker))
                              .toLocal8Bit());
    QVERIFY(fnInit());
    QVERIFY(fnOpenCamera(0, nullptr));
    fnSetPictureCB(0, &PictureSink::callback);
    PictureSink& sink = PictureSink::instance();
    const QImage whole = sink.next(size);
    QCOMPARE(whole.format(), QImage::Format_BGR888);
    QVERIFY(isRed(whole.pixelColor(marker.center())));

    fnSetCallbackScale(0, 0.25);
    QSize sent;
    const QImage quarter = sink.next(QSize(160, 120), &sent);
    QCOMPARE(quarter.format(), QImage::Format_RGB32);
    QCOMPARE(sent, size);
    // Within what a JPEG's scaled decode and a smooth scaling differ by.
    const QImage reference =
        whole.scaled(quarter.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    qint64 difference = 0;
    for (int y = 0; y < quarter.height(); ++y)
        for (int x = 0; x < quarter.width(); ++x) {
            const QRgb a = quarter.pixel(x, y);
            const QRgb b = reference.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                          std::abs(qBlue(a) - qBlue(b));
        }
    const double mean = double(difference) / (quarter.width() * quarter.height() * 3);
    QVERIFY2(mean < 4.0, qPrintable(QString::number(mean)));
    QVERIFY(isRed(quarter.pixelColor(25, 18)));
    QVERIFY(!isRed(quarter.pixelColor(160 - 25, 18)));

    fnSetMirror(0, true);
    // The frame on its way when the mirror was set may come unturned.
    sink.next(QSize(160, 120));
    const QImage mirrored = sink.next(QSize(160, 120));
    QVERIFY(!mirrored.isNull());
    QVERIFY(isRed(mirrored.pixelColor(160 - 25, 18)));
    QVERIFY(!isRed(mirrored.pixelColor(25, 18)));
    fnSetCallbackScale(0, 1.0);
}

// A photo with nothing to change is the JPEG the camera sent, byte for byte;
// one with something to change is encoded anew.
void TestVirtualCamera::photoIsTheCamerasJpeg()
{
    const QSize size(640, 480);
    const QRect marker(40, 40, 80, 60);
    VirtualCamerasEnv env(QStringLiteral("main:res=640x480:format=mjpeg:source=%1")
                              .arg(sourcePicture(size, marker))
                              .toLocal8Bit());
    QVERIFY(fnInit());
    QVERIFY(openWithSink(0));
    QVERIFY(isRed(FrameSink::instance().pixel(marker.center().x(), marker.center().y())));
    const QByteArray sent = cameraSession(0)->latestCompressedFrame();
    QVERIFY(!sent.isEmpty());
    const QString photo = m_dir.filePath(QStringLiteral("asis.jpg"));
    QVERIFY(fnCapture(0, photo));
    QFile file(photo);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), sent);
    const QString pdf = m_dir.filePath(QStringLiteral("asis.pdf"));
    QVERIFY(fnCapture(0, pdf));
    QFile pdfFile(pdf);
    QVERIFY(pdfFile.open(QIODevice::ReadOnly));
    QVERIFY(pdfFile.readAll().contains(sent));

    fnSetMirror(0, true);
    QVERIFY(FrameSink::instance().waitForMore(2));
    const QString mirrored = m_dir.filePath(QStringLiteral("mirrored.jpg"));
    QVERIFY(fnCapture(0, mirrored));
    QFile mirroredFile(mirrored);
    QVERIFY(mirroredFile.open(QIODevice::ReadOnly));
    QVERIFY(mirroredFile.readAll() != sent);
    const QImage read(mirrored);
    QCOMPARE(read.size(), size);
    QVERIFY(isRed(read.pixelColor(size.width() - 1 - marker.center().x(), marker.center().y())));
}

void TestVirtualCamera::lastError()
{
    VirtualCamerasEnv env("main:res=320x240");
    QVERIFY(fnInit());
    QVERIFY(!fnOpenCamera(5, nullptr));
    QVERIFY(fnLastError().contains(QLatin1String("5")));
    QVERIFY(fnOpenCamera(0, nullptr));
    QCOMPARE(fnLastError(), QString());
    QVERIFY(!fnSetResolution(0, 9));
    QVERIFY(!fnLastError().isEmpty());
}

QTEST_MAIN(TestVirtualCamera)
#include "tst_virtualcamera.moc"
