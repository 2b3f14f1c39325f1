// The V4L2 device logic against a fake UVC camera: which nodes become
// cameras and in which order, the resolution list and the format chosen for
// each size, frames, the property mapping, a camera pulled out while it
// streams, and the faults real cameras show (damaged and empty frames,
// stalls, odd sizes and strides, flaky controls, read errors).

#include "cameralib/cameralib.h"
#include "cameralib/devices/cameracontrolmap.h"
#include "cameralib/devices/cameradevicefactory.h"
#include "cameralib/devices/v4l2/v4l2camera.h"
#include "cameralib/devices/v4l2/v4l2framedecoder.h"
#include "cameralib/outputs/imagewriter.h"
#include "cameralib/session/camerasession.h"

#include "cameratestsupport.h"
#include "fakeuvccamera.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// The fake's camera indices follow this vector, so A1 is 0 and B2 is 1. Discovery lists B2 first
// because of its port. In tests built on this pair, the first discovered camera is therefore fake
// index 1, which is why they use lastFormat(1), controlValue(1, …) and unplug(1).
std::shared_ptr<FakeUvcCamera> twoCameras()
{
    // Camera "A1" on port 2 got the lower node numbers; "B2" sits on port 1.
    return std::make_shared<FakeUvcCamera>(std::vector<FakeUvcCamera::Camera>{
        FakeUvcCamera::documentCamera("A1", 2, 0), FakeUvcCamera::documentCamera("B2", 1, 2)});
}

// Returns null when discovery finds no camera. Otherwise it returns the first camera in
// discovery's port order.
std::unique_ptr<V4l2Camera> firstCamera(const std::shared_ptr<FakeUvcCamera>& fake)
{
    auto cameras = V4l2Camera::discover(fake);
    return cameras.empty() ? nullptr : std::move(cameras.front());
}

// With a single camera, the fake index and the discovery position are both 0.
std::shared_ptr<FakeUvcCamera> oneCamera(FakeUvcCamera::Camera c)
{
    return std::make_shared<FakeUvcCamera>(std::vector<FakeUvcCamera::Camera>{std::move(c)});
}

// Camera "A1" on port 1, with node numbers starting at 0.
std::shared_ptr<FakeUvcCamera> oneCamera()
{
    return oneCamera(FakeUvcCamera::documentCamera("A1", 1, 0));
}

// Reads until a frame comes or timeoutMs pass; every other result is
// counted in *others when given.
FrameReadResult readUntilFrame(V4l2Camera& camera, QImage* frame, int timeoutMs,
                               QList<FrameReadResult>* others = nullptr)
{
    // Each readFrame waits up to 50 ms, so the loop can run past timeoutMs by one call. Frame and
    // DeviceGone end it at once. On timeout the last result is returned, so a caller that expects
    // Frame sees what came instead.
    QElapsedTimer t;
    t.start();
    FrameReadResult r = FrameReadResult::NoFrame;
    while (t.elapsed() < timeoutMs) {
        r = camera.readFrame(frame, 50);
        if (r == FrameReadResult::Frame || r == FrameReadResult::DeviceGone)
            return r;
        if (others)
            others->append(r);
    }
    return r;
}

// The test picture's markers: red top left, blue bottom right.
bool wholePicture(const QImage& frame)
{
    // At 640x480 the blue test point is (480, 360). A frame that is cut short, or whose lower part
    // is stale or empty, fails the blue test even when the red marker at the top is right.
    const QPoint red = FakeUvcCamera::markerRect(frame.width(), frame.height()).center();
    const QPoint blue(frame.width() * 3 / 4, frame.height() * 3 / 4);
    const QColor b = frame.pixelColor(blue);
    return isRed(frame.pixelColor(red)) && b.blue() > 180 && b.red() < 80 && b.green() < 80;
}

constexpr int Vga = 3; // the document camera's 640x480 Motion-JPEG mode

// Copies the code's four bytes in memory order. v4l2_fourcc puts the first character in the lowest
// byte, so on a little-endian host the string reads as written, for example "MJPG".
QString fourcc(std::uint32_t f)
{
    return QString::fromLatin1(reinterpret_cast<const char*>(&f), 4);
}

} // namespace

// Most tests drive V4l2Camera directly on a fake made for them. libraryOverV4l2,
// sessionTellsOfStall and sessionTakesTheCameraClock instead install the fake under the library
// with CameraDeviceFactory::setV4l2Io. They unset DIVAZU_VIRTUAL_CAMERAS first and set the factory
// back to nullptr at the end.
class TestV4l2Camera : public QObject
{
    Q_OBJECT

private slots:
    void discoveryKeepsCaptureNodesInPortOrder();
    void hexIdentifiers_data();
    void hexIdentifiers();
    void usbPort_data();
    void usbPort();
    void resolutionsPreferMotionJpeg_data();
    void resolutionsPreferMotionJpeg();
    void framesDecode_data();
    void framesDecode();
    void busyDeviceReportsWhy();
    void faultsAtStart_data();
    void faultsAtStart();
    void deniedCameraIsListed();
    void controlsAsTheDeviceReportsThem();
    void propertyMapping();
    void unplugWhileStreaming();
    void libraryOverV4l2();
    void badFramesAreDropped_data();
    void badFramesAreDropped();
    void paddedJpegIsShown();
    void stalledStreamRestarts_data();
    void stalledStreamRestarts();
    void sessionTellsOfStall();
    void jpegOfAnotherSize();
    void flakyControls_data();
    void flakyControls();
    void automaticExposureFromTheMenu_data();
    void automaticExposureFromTheMenu();
    void whiteBalanceByRedAndBlue();
    void readErrors_data();
    void readErrors();
    void emulatedFormatsOnly();
    void frameTimes_data();
    void frameTimes();
    void newestFrameWhenBehind();
    void sessionTakesTheCameraClock();
    void whatTheDriverGranted();
    void zeroStride();
    void failedSetUpFreesTheCamera();
    void shortRawFramesAreDropped_data();
    void shortRawFramesAreDropped();
    void decodeScale_data();
    void decodeScale();
    void cameraJpegGetsItsTables();
};

// The fake offers four nodes, two of them metadata, and only the capture nodes become cameras. B2
// sits on port 1 at /dev/video2, so it comes first even though A1 has the lower node numbers. The
// key is the by-id link, not the node path. Zero open descriptors shows discovery closed every
// node it opened.
void TestV4l2Camera::discoveryKeepsCaptureNodesInPortOrder()
{
    auto fake = twoCameras();
    const auto cameras = V4l2Camera::discover(fake);
    // Four nodes, two of them metadata.
    QCOMPARE(int(cameras.size()), 2);
    QCOMPARE(cameras[0]->info().key,
             QStringLiteral("/dev/v4l/by-id/usb-Acme_Doc_Camera_B2-video-index0"));
    QCOMPARE(cameras[0]->devicePath(), QStringLiteral("/dev/video2"));
    QCOMPARE(cameras[1]->info().key,
             QStringLiteral("/dev/v4l/by-id/usb-Acme_Doc_Camera_A1-video-index0"));
    QCOMPARE(cameras[0]->info().vendorId, QStringLiteral("0BDA"));
    QCOMPARE(cameras[0]->info().productId, QStringLiteral("58B0"));
    QCOMPARE(cameras[0]->info().port, QStringLiteral("1"));
    QCOMPARE(cameras[1]->info().port, QStringLiteral("2"));
    QCOMPARE(fake->openDescriptors(), 0);
}

// Valid input is four hex digits, optionally followed by a newline, and comes back in upper case.
// Three digits, a non-hex character or an empty string all give an empty result.
void TestV4l2Camera::hexIdentifiers_data()
{
    QTest::addColumn<QString>("sysfs");
    QTest::addColumn<QString>("expected");
    QTest::newRow("lower case") << "046d"
                                << "046D";
    QTest::newRow("trailing newline") << "0bda\n"
                                      << "0BDA";
    QTest::newRow("too short") << "46d"
                               << "";
    QTest::newRow("not hex") << "04g1"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestV4l2Camera::hexIdentifiers()
{
    QFETCH(QString, sysfs);
    QFETCH(QString, expected);
    QCOMPARE(V4l2Camera::hexId(sysfs.toStdString()), expected);
}

// The port is the dotted chain between "usb-0:" (or "usbv2-0:") and the ":1.0" that follows it, so
// "usb-0:1.4.2:1.0" gives "1.4.2". A path with no USB part, or no path at all, gives an empty
// port.
void TestV4l2Camera::usbPort_data()
{
    QTest::addColumn<QString>("byPath");
    QTest::addColumn<QString>("port");
    const QString dir = "/dev/v4l/by-path/";
    QTest::newRow("root port") << dir + "pci-0000:00:14.0-usb-0:2:1.0-video-index0"
                               << "2";
    QTest::newRow("behind a hub") << dir + "pci-0000:00:14.0-usb-0:1.4.2:1.0-video-index0"
                                  << "1.4.2";
    QTest::newRow("newer udev naming") << dir + "pci-0000:00:14.0-usbv2-0:3:1.0-video-index0"
                                       << "3";
    QTest::newRow("no USB device") << dir + "platform-vivid.0-video-index0"
                                   << "";
    QTest::newRow("no path") << ""
                             << "";
}

void TestV4l2Camera::usbPort()
{
    QFETCH(QString, byPath);
    QTEST(V4l2Camera::usbPort(byPath), "port");
}

// There is one mode per size, largest first. Where a size exists in both Motion-JPEG and YUYV, the
// Motion-JPEG mode is kept. Where 60 fps is offered, 30 is chosen; the largest size offers only
// 15.
void TestV4l2Camera::resolutionsPreferMotionJpeg_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("fps");
    QTest::newRow("largest, only 15 fps") << 0 << QSize(3264, 2448) << "MJPG" << 15;
    QTest::newRow("1080p") << 1 << QSize(1920, 1080) << "MJPG" << 30;
    // YUYV has 1280x720 too, at 10 fps: Motion-JPEG wins.
    QTest::newRow("720p in both") << 2 << QSize(1280, 720) << "MJPG" << 30;
    // 60 fps offered; 30 asked for.
    QTest::newRow("VGA") << 3 << QSize(640, 480) << "MJPG" << 30;
    QTest::newRow("only raw") << 4 << QSize(320, 240) << "YUYV" << 30;
}

void TestV4l2Camera::resolutionsPreferMotionJpeg()
{
    QFETCH(int, n);
    QFETCH(QSize, size);
    QFETCH(QString, format);
    QFETCH(int, fps);
    auto camera = firstCamera(twoCameras());
    QVERIFY(camera);
    QCOMPARE(camera->modes().size(), 5);
    const V4l2Mode& mode = camera->modes().at(n);
    QCOMPARE(mode.size, size);
    // resolutions() lists the same sizes in the same order as modes(), so one index serves both.
    QCOMPARE(camera->resolutions().at(n), size);
    QCOMPARE(fourcc(mode.pixelFormat), format);
    // Frames per second is the interval's denominator over its numerator. The numerator is floored
    // at 1 so a zero cannot divide, and an interval of 1/30 gives 30.
    QCOMPARE(int(mode.intervalDenominator / std::max(1u, mode.intervalNumerator)), fps);
}

void TestV4l2Camera::framesDecode_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("Motion-JPEG without Huffman tables") << 3;
    QTest::newRow("YUYV") << 4;
}

// The fake records the format and interval the camera set; here the first discovered camera is
// fake index 1. Up to forty reads of 100 ms give the stream four seconds for its first frame.
// Decoded frames are BGR888 at the mode's size, with the red marker where the fake draws it and a
// near-white centre.
void TestV4l2Camera::framesDecode()
{
    QFETCH(int, n);
    auto fake = twoCameras();
    auto camera = firstCamera(fake);
    QString error;
    QVERIFY2(camera->startStream(n, &error), qPrintable(error));
    const QSize size = camera->resolutions().at(n);
    QCOMPARE(int(fake->lastFormat(1).width), size.width());
    QCOMPARE(fake->lastFormat(1).pixelformat, camera->modes().at(n).pixelFormat);
    QCOMPARE(int(fake->lastInterval(1).denominator), 30);

    QImage frame;
    FrameReadResult r = FrameReadResult::NoFrame;
    for (int i = 0; i < 40 && r != FrameReadResult::Frame; ++i)
        r = camera->readFrame(&frame, 100);
    QCOMPARE(int(r), int(FrameReadResult::Frame));
    QCOMPARE(frame.size(), size);
    QCOMPARE(frame.format(), QImage::Format_BGR888);
    const QPoint marker = FakeUvcCamera::markerRect(size.width(), size.height()).center();
    QVERIFY(isRed(frame.pixelColor(marker)));
    QVERIFY(frame.pixelColor(size.width() / 2, size.height() / 2).lightness() > 230);
    // Further frames keep coming (buffers go back to the device).
    for (int i = 0; i < 6; ++i) {
        r = FrameReadResult::NoFrame;
        for (int k = 0; k < 20 && r != FrameReadResult::Frame; ++k)
            r = camera->readFrame(&frame, 100);
        QCOMPARE(int(r), int(FrameReadResult::Frame));
    }
    camera->stopStream();
    // Stopping unmaps every buffer the stream had mapped.
    QCOMPARE(fake->mappedBuffers(), 0);
}

// The fake marks camera 1, the first one discovered, as in use elsewhere. The start must fail with
// a reason saying so, without treating the camera as gone and without leaving buffers mapped.
void TestV4l2Camera::busyDeviceReportsWhy()
{
    auto fake = twoCameras();
    auto camera = firstCamera(fake);
    fake->setBusyElsewhere(1, true);
    QString error;
    QVERIFY(!camera->startStream(0, &error));
    QVERIFY2(error.contains(QLatin1String("in use")), qPrintable(error));
    QVERIFY(!camera->isGone());
    QCOMPARE(fake->mappedBuffers(), 0);
}

// A maxStreamPixels of 0 sets no limit. 1920*1080 is 2,073,600 pixels, below 3264*2448 =
// 7,990,272, so the start falls back to 1920x1080 and reports that in reducedTo. A limit of 100 is
// below even 320x240 = 76,800, so nothing starts.
void TestV4l2Camera::faultsAtStart_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("maxStreamPixels");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<int>("fault");
    // The size streamed instead of 3264x2448 (empty: none).
    QTest::addColumn<QSize>("reducedTo");

    QTest::newRow("clean") << false << 0 << true << int(CameraFault::None) << QSize();
    QTest::newRow("busy") << true << 0 << false << int(CameraFault::Busy) << QSize();
    // The port carries 1920x1080 but not 3264x2448: the next size streams.
    QTest::newRow("bandwidth, a smaller size fits")
        << false << 1920 * 1080 << true << int(CameraFault::Bandwidth) << QSize(1920, 1080);
    QTest::newRow("bandwidth, nothing fits")
        << false << 100 << false << int(CameraFault::Bandwidth) << QSize();
}

void TestV4l2Camera::faultsAtStart()
{
    QFETCH(bool, busy);
    QFETCH(int, maxStreamPixels);
    QFETCH(bool, starts);
    QFETCH(int, fault);
    QFETCH(QSize, reducedTo);

    auto fake = oneCamera();
    fake->change(0, [&](FakeUvcCamera::Camera& c) {
        c.busyElsewhere = busy;
        c.faults.maxStreamPixels = std::uint32_t(maxStreamPixels);
    });
    auto camera = firstCamera(fake);
    QVERIFY(camera);
    QString error;
    // Mode 0 is the largest size, 3264x2448.
    QCOMPARE(camera->startStream(0, &error), starts);
    QCOMPARE(int(camera->fault().fault), fault);
    QCOMPARE(camera->fault().reducedTo, reducedTo);
    // The fault carries a device path exactly when a fault is recorded.
    QCOMPARE(camera->fault().devicePath.isEmpty(), fault == int(CameraFault::None));
    if (starts) {
        QImage frame;
        QCOMPARE(readUntilFrame(*camera, &frame, 3000), FrameReadResult::Frame);
        QCOMPARE(frame.size(), reducedTo.isEmpty() ? QSize(3264, 2448) : reducedTo);
    } else {
        // A failed start leaves the camera to others.
        QCOMPARE(fake->mappedBuffers(), 0);
    }
    camera->stopStream();
    // Free again: the next start is clean.
    fake->change(0, [](FakeUvcCamera::Camera& c) {
        c.busyElsewhere = false;
        c.faults.maxStreamPixels = 0;
    });
    // Once the faults are cleared, a new start succeeds and resets the recorded fault to None.
    QVERIFY2(camera->startStream(0, &error), qPrintable(error));
    QCOMPARE(int(camera->fault().fault), int(CameraFault::None));
}

// Denying access to B2 (fake index 1) does not drop it. It is still listed first, with the Denied
// fault, the name and port of its by-id link and no resolutions, while A1 stays free of faults.
// Starting it fails with a message that names /dev/video2, and the fault remains.
void TestV4l2Camera::deniedCameraIsListed()
{
    auto fake = twoCameras();
    fake->change(1, [](FakeUvcCamera::Camera& c) { c.faults.denied = true; });
    auto cameras = V4l2Camera::discover(fake);
    // Its metadata node is left out as well.
    QCOMPARE(cameras.size(), std::size_t(2));
    V4l2Camera& denied = *cameras.front();
    QCOMPARE(denied.devicePath(), QStringLiteral("/dev/video2"));
    QCOMPARE(int(denied.fault().fault), int(CameraFault::Denied));
    QCOMPARE(denied.info().name, QStringLiteral("usb-Acme_Doc_Camera_B2-video-index0"));
    QCOMPARE(denied.info().port, QStringLiteral("1"));
    QVERIFY(denied.resolutions().isEmpty());
    QString error;
    QVERIFY(!denied.startStream(0, &error));
    QVERIFY2(error.contains(QLatin1String("/dev/video2")), qPrintable(error));
    QCOMPARE(int(denied.fault().fault), int(CameraFault::Denied));
    QCOMPARE(int(cameras.back()->fault().fault), int(CameraFault::None));
}

// The "User Controls" entry is a class heading, not a control, and is left out, which leaves 15.
// The exposure menu holds two values, the second being 3. Focus is reported inactive, with its
// current value 300 kept apart from its default of 68.
void TestV4l2Camera::controlsAsTheDeviceReportsThem()
{
    auto camera = firstCamera(twoCameras());
    const QList<CameraControlInfo> controls = camera->controls();
    QStringList names;
    for (const CameraControlInfo& c : controls)
        names << c.name;
    QVERIFY(!names.contains(QLatin1String("User Controls")));
    QCOMPARE(controls.size(), 15);
    const auto exposure = camera->control(V4L2_CID_EXPOSURE_AUTO);
    QVERIFY(exposure);
    QCOMPARE(int(exposure->type), int(CameraControlInfo::Type::Menu));
    QCOMPARE(exposure->menu.size(), 2);
    QCOMPARE(exposure->menu.at(1).first, 3);
    const auto focus = camera->control(V4L2_CID_FOCUS_ABSOLUTE);
    QVERIFY(focus && focus->inactive);
    QCOMPARE(focus->value, 300);
    QCOMPARE(focus->defaultValue, 68);
}

// CameraControlMap turns the library's CameraControl and VideoProcAmp numbers into V4L2 controls.
// It answers queries per selector and writes values, switching the paired automatic control where
// one exists.
void TestV4l2Camera::propertyMapping()
{
    auto fake = twoCameras();
    auto camera = firstCamera(fake);
    const auto zoom = *CameraControlMap::cameraControl(CameraControlZoom);
    const auto focus = *CameraControlMap::cameraControl(CameraControlFocus);
    const auto saturation = *CameraControlMap::videoProcAmp(VideoProcAmpSaturation);
    const auto whiteBalance = *CameraControlMap::videoProcAmp(VideoProcAmpWhiteBalance);

    const int zoomRange[] = {100, 500, 1, 100, 100};
    // The array is indexed sel - 1, so its first entry answers CameraSelectMin and its last
    // CameraSelectCurrent.
    for (int sel = CameraSelectMin; sel <= CameraSelectCurrent; ++sel)
        QCOMPARE(CameraControlMap::query(*camera, zoom, sel), zoomRange[sel - 1]);
    // 9999 is above the zoom maximum and is written as 500.
    QVERIFY(CameraControlMap::set(*camera, zoom, 9999, false));
    QCOMPARE(fake->controlValue(1, V4L2_CID_ZOOM_ABSOLUTE), 500);

    long min = 0, max = 0, current = 0;
    bool automatic = false;
    // One read call fills the range and the automatic flag together; any pointer may be null, as
    // the exposure test below shows.
    QVERIFY(CameraControlMap::read(*camera, focus, &min, &max, &current, &automatic));
    QVERIFY(automatic);
    QCOMPARE(max, 1023L);
    // Manual focus: the automatic mode goes off first, or the camera refuses.
    QVERIFY(CameraControlMap::set(*camera, focus, 420, false));
    QCOMPARE(fake->controlValue(1, V4L2_CID_FOCUS_AUTO), 0);
    QCOMPARE(fake->controlValue(1, V4L2_CID_FOCUS_ABSOLUTE), 420);
    // Back to automatic: the value that comes along is not applied.
    QVERIFY(CameraControlMap::set(*camera, focus, 4, true));
    QCOMPARE(fake->controlValue(1, V4L2_CID_FOCUS_AUTO), 1);
    QCOMPARE(fake->controlValue(1, V4L2_CID_FOCUS_ABSOLUTE), 420);

    // Saturation has no automatic mode, so the value 0 is written unchanged.
    QCOMPARE(CameraControlMap::query(*camera, saturation, CameraSelectDefault), 64);
    QCOMPARE(CameraControlMap::query(*camera, saturation, CameraSelectCurrent), 70);
    QVERIFY(CameraControlMap::set(*camera, saturation, 0, false));
    QCOMPARE(fake->controlValue(1, V4L2_CID_SATURATION), 0);

    // A manual white balance turns automatic white balance off and writes the temperature.
    QVERIFY(CameraControlMap::set(*camera, whiteBalance, 5000, false));
    QCOMPARE(fake->controlValue(1, V4L2_CID_AUTO_WHITE_BALANCE), 0);
    QCOMPARE(fake->controlValue(1, V4L2_CID_WHITE_BALANCE_TEMPERATURE), 5000);

    // Unknown numbers and absent controls answer nothing.
    QVERIFY(!CameraControlMap::cameraControl(6));
    QVERIFY(!CameraControlMap::videoProcAmp(3));
}

// The camera lives in an inner block so that the descriptor count can be checked after its
// destruction. After unplug(1), the first discovered camera, reads end with DeviceGone within two
// seconds. From then on its controls are empty and setting or starting fails, while stopStream
// still unmaps.
void TestV4l2Camera::unplugWhileStreaming()
{
    auto fake = twoCameras();
    {
        auto camera = firstCamera(fake);
        QString error;
        QVERIFY(camera->startStream(3, &error));
        QImage frame;
        FrameReadResult r = FrameReadResult::NoFrame;
        for (int i = 0; i < 40 && r != FrameReadResult::Frame; ++i)
            r = camera->readFrame(&frame, 100);
        QCOMPARE(int(r), int(FrameReadResult::Frame));

        fake->unplug(1);
        QElapsedTimer t;
        t.start();
        while (r != FrameReadResult::DeviceGone && t.elapsed() < 2000)
            r = camera->readFrame(&frame, 100);
        QCOMPARE(int(r), int(FrameReadResult::DeviceGone));
        QVERIFY(camera->isGone());
        QVERIFY(camera->controls().isEmpty());
        QVERIFY(!camera->setControl(V4L2_CID_ZOOM_ABSOLUTE, 200));
        QVERIFY(!camera->startStream(3, &error));
        camera->stopStream();
        QCOMPARE(fake->mappedBuffers(), 0);
    }
    // Destroying the gone camera closed its node.
    QCOMPARE(fake->openDescriptors(), 0);
    // The unplugged camera is no longer listed.
    QCOMPARE(int(V4l2Camera::discover(fake).size()), 1);
}

// Installs the fake under the library through the factory before fnInit and clears it at the end,
// checking that every node opened along the way is closed.
void TestV4l2Camera::libraryOverV4l2()
{
    qunsetenv("DIVAZU_VIRTUAL_CAMERAS");
    auto fake = twoCameras();
    CameraDeviceFactory::setV4l2Io(fake);
    QVERIFY(fnInit());
    QCOMPARE(fnGetCameraCount(), 2);
    QCOMPARE(fnGetCameraVID(1), QStringLiteral("0BDA"));
    QCOMPARE(fnGetResCount(1), 5);
    QCOMPARE(fnGetResWidth(1, 3), 640);

    // Index 1 is camera "A1" (port 2).
    FrameSink::instance().reset();
    // Mode 3 is chosen before opening, so frames arrive at 640x480, and (100, 75) is checked as
    // part of the red marker.
    fnSetDefaultResolution(1, 3);
    QVERIFY2(fnOpenCamera(1, nullptr), qPrintable(fnLastError()));
    fnSetVideoCB(1, &FrameSink::callback);
    QVERIFY(FrameSink::instance().waitForMore(3));
    QCOMPARE(FrameSink::instance().size(), QSize(640, 480));
    QVERIFY(isRed(FrameSink::instance().pixel(100, 75)));
    QCOMPARE(fnGetCameraControl(1, CameraControlZoom, CameraSelectMax), 500);

    // Unplugs fake camera 0, which is A1 at library index 1. After 400 ms for delivery to end, the
    // frame count must stay unchanged for another 300 ms.
    fake->unplug(0);
    QTest::qWait(400);
    const int after = FrameSink::instance().count();
    QTest::qWait(300);
    QCOMPARE(FrameSink::instance().count(), after);
    // Every later call on the index is harmless.
    QCOMPARE(fnGetResCount(1), 0);
    QCOMPARE(fnGetCameraPID(1), QString());
    QVERIFY(!fnSetCameraProp(1, 200, CameraControlZoom, false));
    QVERIFY(!fnOpenCamera(1, nullptr));
    QVERIFY(!fnLastError().isEmpty());
    fnCloseCamera(1);
    fnUninit();

    // Back on another node number: the same index as before.
    fake->replug(0, 6);
    QVERIFY(fnInit());
    QCOMPARE(fnGetCameraCount(), 2);
    QCOMPARE(fnGetResCount(1), 5);
    FrameSink::instance().reset();
    QVERIFY2(fnOpenCamera(1, nullptr), qPrintable(fnLastError()));
    fnSetVideoCB(1, &FrameSink::callback);
    QVERIFY(FrameSink::instance().waitForMore(2));
    fnCloseCamera(1);
    fnUninit();
    QCOMPARE(fake->openDescriptors(), 0);
    CameraDeviceFactory::setV4l2Io(nullptr);
}

// The fault number picks which of the fake's counters the test sets to three.
void TestV4l2Camera::badFramesAreDropped_data()
{
    QTest::addColumn<int>("fault");
    // A lost USB packet, corrupt entropy data, a buffer given back empty
    // (its old picture must not come back as new).
    QTest::newRow("cut JPEG") << 0;
    QTest::newRow("corrupt JPEG") << 1;
    QTest::newRow("bytesused 0") << 2;
}

void TestV4l2Camera::badFramesAreDropped()
{
    QFETCH(int, fault);
    auto fake = oneCamera();
    auto camera = firstCamera(fake);
    QString error;
    QVERIFY2(camera->startStream(Vga, &error), qPrintable(error));
    QImage frame;
    // Every buffer holds a good picture first.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(int(readUntilFrame(*camera, &frame, 2000)), int(FrameReadResult::Frame));
    // Counts fills from here: the three bad frames plus the good one after them make at least
    // four. Passing on a bad frame, or an empty buffer's old picture, would give a Frame sooner
    // and a smaller difference.
    const int before = fake->framesFilled(0);
    fake->change(0, [fault](FakeUvcCamera::Camera& c) {
        (fault == 0   ? c.faults.cutJpegFrames
         : fault == 1 ? c.faults.corruptJpegFrames
                      : c.faults.emptyFrames) = 3;
    });
    // Emptied so the picture checked below can only come from a read made after the faults began.
    frame = QImage();
    QCOMPARE(int(readUntilFrame(*camera, &frame, 2000)), int(FrameReadResult::Frame));
    // The three bad frames were not shown; the next good one is, whole.
    QVERIFY2(fake->framesFilled(0) - before >= 4,
             qPrintable(QString::number(fake->framesFilled(0) - before)));
    QVERIFY(wholePicture(frame));
}

void TestV4l2Camera::paddedJpegIsShown()
{
    // Bytes between the picture and the end marker, as some cameras send
    // every frame: libjpeg warns, and the picture is whole.
    auto fake = oneCamera();
    fake->change(0, [](FakeUvcCamera::Camera& c) { c.faults.paddedJpegFrames = 1000; });
    auto camera = firstCamera(fake);
    QString error;
    QVERIFY2(camera->startStream(Vga, &error), qPrintable(error));
    QImage frame;
    QCOMPARE(int(readUntilFrame(*camera, &frame, 2000)), int(FrameReadResult::Frame));
    // Exactly one frame was filled, so the first padded frame is the one shown, not dropped.
    QCOMPARE(fake->framesFilled(0), 1);
    QVERIFY(wholePicture(frame));
}

void TestV4l2Camera::stalledStreamRestarts_data()
{
    QTest::addColumn<bool>("needsReopen");
    QTest::newRow("a stream restart helps") << false;
    QTest::newRow("only a reopen helps") << true;
}

// The fake stops delivering, and reads must report Stalled before frames return. About two seconds
// pass before the first restart, checked with 100 ms of slack. The stream starts again in both
// rows, but the node is reopened only in the row that needs it; when a restart alone helps, no
// reopen happens.
void TestV4l2Camera::stalledStreamRestarts()
{
    QFETCH(bool, needsReopen);
    auto fake = oneCamera();
    auto camera = firstCamera(fake);
    QString error;
    QVERIFY2(camera->startStream(Vga, &error), qPrintable(error));
    QImage frame;
    QCOMPARE(int(readUntilFrame(*camera, &frame, 2000)), int(FrameReadResult::Frame));
    const int starts = fake->streamStarts(0);
    const int opens = fake->opens(0);
    fake->change(0, [needsReopen](FakeUvcCamera::Camera& c) {
        c.faults.stalled = true;
        c.faults.stallNeedsReopen = needsReopen;
    });
    QElapsedTimer t;
    t.start();
    QList<FrameReadResult> others;
    QCOMPARE(int(readUntilFrame(*camera, &frame, 8000, &others)), int(FrameReadResult::Frame));
    QVERIFY(others.contains(FrameReadResult::Stalled));
    // About two seconds without a frame before the first restart.
    QVERIFY2(t.elapsed() >= 1900, qPrintable(QString::number(t.elapsed())));
    QVERIFY(fake->streamStarts(0) > starts);
    QCOMPARE(fake->opens(0) > opens, needsReopen);
    QVERIFY(wholePicture(frame));
    QVERIFY(!camera->isGone());
    camera->stopStream();
    QCOMPARE(fake->mappedBuffers(), 0);
}

// Runs a stall through the library session. The first index that has resolutions belongs to this
// fake's camera, since earlier cameras may still hold indices with none. The session must report
// the stall within four seconds and clear it within six once the reopen brings frames back, and it
// must still be open afterwards.
void TestV4l2Camera::sessionTellsOfStall()
{
    qunsetenv("DIVAZU_VIRTUAL_CAMERAS");
    auto fake = oneCamera();
    CameraDeviceFactory::setV4l2Io(fake);
    QVERIFY(fnInit());
    // Indices stay with the cameras earlier tests plugged in.
    int index = 0;
    while (index < fnGetCameraCount() && fnGetResCount(index) == 0)
        ++index;
    QVERIFY(index < fnGetCameraCount());
    FrameSink::instance().reset();
    fnSetDefaultResolution(index, Vga);
    QVERIFY2(fnOpenCamera(index, nullptr), qPrintable(fnLastError()));
    fnSetVideoCB(index, &FrameSink::callback);
    QVERIFY(FrameSink::instance().waitForMore(2));
    CameraSession* session = cameraSession(index);
    QVERIFY(!session->isStalled());
    fake->change(0, [](FakeUvcCamera::Camera& c) {
        c.faults.stalled = true;
        c.faults.stallNeedsReopen = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(session->isStalled(), 4000);
    QTRY_VERIFY_WITH_TIMEOUT(!session->isStalled(), 6000);
    QVERIFY(session->isOpen());
    QVERIFY(FrameSink::instance().waitForMore(2));
    fnCloseCamera(index);
    fnUninit();
    QCOMPARE(fake->openDescriptors(), 0);
    CameraDeviceFactory::setV4l2Io(nullptr);
}

// The camera is set to 640x480 but sends 800x600 JPEGs. The frame takes the JPEG's own size and
// comes out whole.
void TestV4l2Camera::jpegOfAnotherSize()
{
    auto fake = oneCamera();
    fake->change(0, [](FakeUvcCamera::Camera& c) {
        c.faults.jpegWidth = 800;
        c.faults.jpegHeight = 600;
    });
    auto camera = firstCamera(fake);
    QString error;
    QVERIFY2(camera->startStream(Vga, &error), qPrintable(error));
    QImage frame;
    QCOMPARE(int(readUntilFrame(*camera, &frame, 2000)), int(FrameReadResult::Frame));
    QCOMPARE(frame.size(), QSize(800, 600));
    QVERIFY(wholePicture(frame));
}

// The "the last one" row fails zoom, which that row names as the last control listed.
void TestV4l2Camera::flakyControls_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("listed");
    // Failures in a row of the control's query and read; -1: always.
    QTest::newRow("gain stalls twice") << quint32(V4L2_CID_GAIN) << 2 << true;
    QTest::newRow("zoom stalls three times") << quint32(V4L2_CID_ZOOM_ABSOLUTE) << 3 << true;
    QTest::newRow("gain always fails") << quint32(V4L2_CID_GAIN) << -1 << false;
    QTest::newRow("brightness always fails") << quint32(V4L2_CID_BRIGHTNESS) << -1 << false;
    QTest::newRow("the last one always fails") << quint32(V4L2_CID_ZOOM_ABSOLUTE) << -1 << false;
}

// A control that fails every time is dropped on its own, giving 14 of 15. Failures that stop after
// two or three tries are retried, and the control stays. Checking four other controls, printed in
// hex on failure, shows that one failing control does not end the listing.
void TestV4l2Camera::flakyControls()
{
    QFETCH(quint32, id);
    QFETCH(int, failures);
    QFETCH(bool, listed);
    auto fake = oneCamera();
    auto camera = firstCamera(fake);
    fake->change(0, [=](FakeUvcCamera::Camera& c) { c.faults.failingControls[id] = failures; });
    const QList<CameraControlInfo> controls = camera->controls();
    QList<quint32> ids;
    for (const CameraControlInfo& c : controls)
        ids << c.id;
    QCOMPARE(ids.contains(id), listed);
    // Nothing else is lost: focus, zoom and exposure stay.
    QCOMPARE(controls.size(), listed ? 15 : 14);
    for (quint32 other : {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO, V4L2_CID_CONTRAST,
                          V4L2_CID_ZOOM_ABSOLUTE})
        if (other != id)
            QVERIFY2(ids.contains(other), qPrintable(QString::number(other, 16)));
    QVERIFY(!camera->isGone());

    // A single query and a read stalled twice are tried again too.
    fake->change(0, [=](FakeUvcCamera::Camera& c) { c.faults.failingControls[id] = 2; });
    const auto one = camera->control(id);
    QVERIFY(one);
    QCOMPARE(one->value, fake->controlValue(0, id));
}

// The automatic mode is Auto (0) when the menu offers it, otherwise Aperture Priority (3). The
// manual mode is Manual (1) when offered, otherwise Shutter Priority (2). The fake starts in the
// automatic mode.
void TestV4l2Camera::automaticExposureFromTheMenu_data()
{
    QTest::addColumn<QList<int>>("menu");
    QTest::addColumn<int>("automatic");
    QTest::addColumn<int>("manual");
    QTest::newRow("manual and aperture priority") << QList<int>{1, 3} << 3 << 1;
    QTest::newRow("auto and manual") << QList<int>{0, 1} << 0 << 1;
    QTest::newRow("all four") << QList<int>{0, 1, 2, 3} << 0 << 1;
    QTest::newRow("shutter and aperture priority") << QList<int>{2, 3} << 3 << 2;
}

void TestV4l2Camera::automaticExposureFromTheMenu()
{
    QFETCH(QList<int>, menu);
    QFETCH(int, automatic);
    QFETCH(int, manual);
    // Indexed by the menu value, 0 to 3.
    static const char* const names[] = {"Auto Mode", "Manual Mode", "Shutter Priority Mode",
                                        "Aperture Priority Mode"};
    auto fake = oneCamera();
    fake->change(0, [&](FakeUvcCamera::Camera& c) {
        for (auto& ctl : c.controls)
            if (ctl.id == V4L2_CID_EXPOSURE_AUTO) {
                ctl.menu.clear();
                for (int v : menu)
                    ctl.menu.push_back({std::uint32_t(v), names[v]});
                ctl.def = ctl.value = automatic;
            }
    });
    auto camera = firstCamera(fake);
    // Pairs the absolute exposure value with the exposure menu that switches between automatic and
    // manual.
    const CameraControlMap::Mapping exposure{V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO};
    // A manual value switches the menu to its manual mode and writes 300. Asking for automatic
    // then writes the automatic mode back, and read reports the flag either way.
    QVERIFY(CameraControlMap::set(*camera, exposure, 300, false));
    QCOMPARE(fake->controlValue(0, V4L2_CID_EXPOSURE_AUTO), manual);
    QCOMPARE(fake->controlValue(0, V4L2_CID_EXPOSURE_ABSOLUTE), 300);
    bool isAutomatic = true;
    QVERIFY(CameraControlMap::read(*camera, exposure, nullptr, nullptr, nullptr, &isAutomatic));
    QVERIFY(!isAutomatic);
    QVERIFY(CameraControlMap::set(*camera, exposure, 0, true));
    QCOMPARE(fake->controlValue(0, V4L2_CID_EXPOSURE_AUTO), automatic);
    QVERIFY(CameraControlMap::read(*camera, exposure, nullptr, nullptr, nullptr, &isAutomatic));
    QVERIFY(isAutomatic);
}

// With the temperature control removed, white balance goes through the blue gain. Red runs from 0
// to 200 and starts at 100; blue runs from 0 to 100 and starts at 50. Both are tied to automatic
// white balance.
void TestV4l2Camera::whiteBalanceByRedAndBlue()
{
    auto fake = oneCamera();
    fake->change(0, [](FakeUvcCamera::Camera& c) {
        auto& controls = c.controls;
        controls.erase(std::remove_if(controls.begin(), controls.end(),
                                      [](const FakeUvcCamera::Control& ctl) {
                                          return ctl.id == V4L2_CID_WHITE_BALANCE_TEMPERATURE;
                                      }),
                       controls.end());
        controls.push_back({V4L2_CID_RED_BALANCE, V4L2_CTRL_TYPE_INTEGER, "Red Balance", 0, 200, 1,
                            100, 100, V4L2_CID_AUTO_WHITE_BALANCE});
        controls.push_back({V4L2_CID_BLUE_BALANCE, V4L2_CTRL_TYPE_INTEGER, "Blue Balance", 0, 100,
                            1, 50, 50, V4L2_CID_AUTO_WHITE_BALANCE});
        // Put back in id order after the two controls appended at the end.
        std::sort(controls.begin(), controls.end(),
                  [](const auto& a, const auto& b) { return a.id < b.id; });
    });
    auto camera = firstCamera(fake);
    const auto whiteBalance = *CameraControlMap::videoProcAmp(VideoProcAmpWhiteBalance);
    QCOMPARE(CameraControlMap::query(*camera, whiteBalance, CameraSelectMax), 100);
    QCOMPARE(CameraControlMap::query(*camera, whiteBalance, CameraSelectCurrent), 50);
    // Setting 75 turns automatic white balance off, writes 75 to blue and also rewrites red, here
    // from 100 to 50. Reading back gives the blue value.
    QVERIFY(CameraControlMap::set(*camera, whiteBalance, 75, false));
    QCOMPARE(fake->controlValue(0, V4L2_CID_AUTO_WHITE_BALANCE), 0);
    QCOMPARE(fake->controlValue(0, V4L2_CID_BLUE_BALANCE), 75);
    QCOMPARE(fake->controlValue(0, V4L2_CID_RED_BALANCE), 50);
    long current = 0;
    bool automatic = true;
    QVERIFY(CameraControlMap::read(*camera, whiteBalance, nullptr, nullptr, &current, &automatic));
    QCOMPARE(current, 75L);
    QVERIFY(!automatic);
    QVERIFY(CameraControlMap::set(*camera, whiteBalance, 0, true));
    QCOMPARE(fake->controlValue(0, V4L2_CID_AUTO_WHITE_BALANCE), 1);
}

// withBuffer chooses whether the fake hands out a buffer along with EIO; a count of -1 makes every
// read fail.
void TestV4l2Camera::readErrors_data()
{
    QTest::addColumn<bool>("withBuffer");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("reopens");
    // More failures than buffers: each lost buffer would be one fewer.
    QTest::newRow("EIO with a buffer taken") << true << 6 << false;
    // A camera that fails every read until it is opened again.
    QTest::newRow("EIO until reopened") << false << -1 << true;
}

void TestV4l2Camera::readErrors()
{
    QFETCH(bool, withBuffer);
    QFETCH(int, count);
    QFETCH(bool, reopens);
    auto fake = oneCamera();
    auto camera = firstCamera(fake);
    QString error;
    QVERIFY2(camera->startStream(Vga, &error), qPrintable(error));
    QImage frame;
    QCOMPARE(int(readUntilFrame(*camera, &frame, 2000)), int(FrameReadResult::Frame));
    const int opens = fake->opens(0);
    fake->change(0, [=](FakeUvcCamera::Camera& c) {
        (withBuffer ? c.faults.eioWithBuffer : c.faults.eioWithoutBuffer) = count;
    });
    QElapsedTimer t;
    t.start();
    // Three frames must arrive, each within three seconds, despite the errors.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(int(readUntilFrame(*camera, &frame, 3000)), int(FrameReadResult::Frame));
    QVERIFY(!camera->isGone());
    // Only the camera that fails until it is reopened gets its node opened again.
    QCOMPARE(fake->opens(0) > opens, reopens);
    // Buffers taken with an error are queued again at once, not by a restart.
    if (!reopens)
        QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
}

void TestV4l2Camera::emulatedFormatsOnly()
{
    // What a camera looks like through a converting library: every format
    // flagged emulated. The camera must not vanish.
    auto fake = oneCamera();
    fake->change(0, [](FakeUvcCamera::Camera& c) { c.faults.emulatedOnly = true; });
    auto camera = firstCamera(fake);
    QVERIFY(camera);
    // With every format flagged emulated, the modes stay as usual: five of them, with VGA still
    // Motion-JPEG, and the stream runs.
    QCOMPARE(camera->modes().size(), 5);
    QCOMPARE(fourcc(camera->modes().at(Vga).pixelFormat), QStringLiteral("MJPG"));
    QString error;
    QVERIFY2(camera->startStream(Vga, &error), qPrintable(error));
    QImage frame;
    QCOMPARE(int(readUntilFrame(*camera, &frame, 2000)), int(FrameReadResult::Frame));
}

void TestV4l2Camera::frameTimes_data()
{
    QTest::addColumn<bool>("stamped");
    QTest::newRow("buffer time stamps") << true;
    QTest::newRow("no time stamps") << false;
}

// frameTimeUs is on the steady clock in microseconds. After each read it must not be ahead of now
// and must be less than 200 ms behind it, and it must rise from frame to frame.
void TestV4l2Camera::frameTimes()
{
    QFETCH(bool, stamped);
    auto fake = oneCamera();
    fake->change(0, [=](FakeUvcCamera::Camera& c) { c.faults.timestamps = stamped; });
    auto camera = firstCamera(fake);
    QString error;
    QVERIFY2(camera->startStream(Vga, &error), qPrintable(error));
    QImage frame;
    QList<qint64> times;
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(int(readUntilFrame(*camera, &frame, 2000)), int(FrameReadResult::Frame));
        const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
        QVERIFY(camera->frameTimeUs() <= now);
        QVERIFY(camera->frameTimeUs() > now - 200000);
        times << camera->frameTimeUs();
    }
    for (int i = 1; i < times.size(); ++i) {
        const qint64 step = times[i] - times[i - 1];
        QVERIFY(step > 0);
        // The camera's own clock: whole frames apart at 30 frames a second
        // (more than one only when the machine is slow to read).
        if (stamped) {
            // With time stamps, each step must be at least 0.9 frame periods and within 2 µs of a
            // whole number of 33,333.3 µs periods. A step of 66,667 µs is 2.00001 periods, 0.3 µs
            // off, and passes. A step of 40,000 µs is 1.2 periods, 6,667 µs off, and fails.
            const double frames = step / (1e6 / 30);
            QVERIFY2(frames > 0.9 && std::abs(frames - std::round(frames)) * (1e6 / 30) <= 2,
                     qPrintable(QString::number(step)));
        }
    }
}

// After 300 ms without reading, every buffer holds a frame. The next read takes one frame, and the
// one after must be less than 150 ms old. It must also be more than 60 ms after the previous one,
// which the next queued buffer, one 33 ms period later, would not be.
void TestV4l2Camera::newestFrameWhenBehind()
{
    auto fake = oneCamera();
    auto camera = firstCamera(fake);
    QString error;
    QVERIFY2(camera->startStream(Vga, &error), qPrintable(error));
    QImage frame;
    QCOMPARE(int(readUntilFrame(*camera, &frame, 2000)), int(FrameReadResult::Frame));
    // A slow reader: every buffer fills meanwhile.
    QTest::qSleep(300);
    QCOMPARE(int(readUntilFrame(*camera, &frame, 2000)), int(FrameReadResult::Frame));
    const qint64 first = camera->frameTimeUs();
    QElapsedTimer t;
    t.start();
    QCOMPARE(int(readUntilFrame(*camera, &frame, 2000)), int(FrameReadResult::Frame));
    const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    // The frame after the backlog is a new one, not the next old buffer.
    QVERIFY2(now - camera->frameTimeUs() < 150000,
             qPrintable(QString::number(now - camera->frameTimeUs())));
    QVERIFY(camera->frameTimeUs() - first > 60000);
}

// Applies the same whole-period check as frameTimes, but to the capture times the session hands a
// frame observer.
void TestV4l2Camera::sessionTakesTheCameraClock()
{
    qunsetenv("DIVAZU_VIRTUAL_CAMERAS");
    auto fake = oneCamera();
    CameraDeviceFactory::setV4l2Io(fake);
    QVERIFY(fnInit());
    int index = 0;
    while (index < fnGetCameraCount() && fnGetResCount(index) == 0)
        ++index;
    QVERIFY(index < fnGetCameraCount());
    fnSetDefaultResolution(index, Vga);
    QVERIFY2(fnOpenCamera(index, nullptr), qPrintable(fnLastError()));
    CameraSession* session = cameraSession(index);
    // The lock guards times between the observer's appends and the test's reads.
    std::mutex mutex;
    QList<qint64> times;
    const int id = session->addFrameObserver([&](const QImage&, qint64 captureTimeUs) {
        std::lock_guard<std::mutex> lock(mutex);
        times << captureTimeUs;
    });
    // The lambda is called at once, so each poll reads the size under the lock.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return times.size() >= 5;
        }(),
        3000);
    // Removed before the camera closes, because the observer refers to this function's locals.
    session->removeFrameObserver(id);
    fnCloseCamera(index);
    fnUninit();
    CameraDeviceFactory::setV4l2Io(nullptr);
    // The buffers' time stamps: whole frames apart, not the jitter of reading.
    for (int i = 1; i < times.size(); ++i) {
        const double frames = (times[i] - times[i - 1]) / (1e6 / 30);
        QVERIFY2(frames > 0.9 && std::abs(frames - std::round(frames)) * (1e6 / 30) <= 2,
                 qPrintable(QString::number(times[i] - times[i - 1])));
    }
}

// The driver grants 800x600 whatever size is asked. The 640x480 Motion-JPEG mode and the 320x240
// YUYV mode must both give whole 800x600 frames, with the stream stopped between the two.
void TestV4l2Camera::whatTheDriverGranted()
{
    auto fake = oneCamera();
    fake->change(0, [](FakeUvcCamera::Camera& c) {
        c.faults.grantedWidth = 800;
        c.faults.grantedHeight = 600;
    });
    auto camera = firstCamera(fake);
    // 320x240 YUYV: the granted size sets the stride too.
    for (int n : {Vga, 4}) {
        QString error;
        QVERIFY2(camera->startStream(n, &error), qPrintable(error));
        QImage frame;
        QCOMPARE(int(readUntilFrame(*camera, &frame, 2000)), int(FrameReadResult::Frame));
        QCOMPARE(frame.size(), QSize(800, 600));
        QVERIFY(wholePicture(frame));
        camera->stopStream();
    }
}

// An NV12 camera with a single 640x480 mode whose driver reports a line stride of zero; the frame
// must still decode whole at 640x480.
void TestV4l2Camera::zeroStride()
{
    auto fake = oneCamera(FakeUvcCamera::nv12Camera("N1", 1, 0));
    fake->change(0, [](FakeUvcCamera::Camera& c) { c.faults.zeroStride = true; });
    auto camera = firstCamera(fake);
    QCOMPARE(camera->resolutions(), QList<QSize>{QSize(640, 480)});
    QString error;
    QVERIFY2(camera->startStream(0, &error), qPrintable(error));
    QImage frame;
    QCOMPARE(int(readUntilFrame(*camera, &frame, 2000)), int(FrameReadResult::Frame));
    QCOMPARE(frame.size(), QSize(640, 480));
    QVERIFY(wholePicture(frame));
}

// With the fake out of memory, the start fails with the system's ENOMEM text and the camera is not
// counted as gone. A second camera from a fresh discovery can then start on the same device, so
// the failed start let it go. The first camera can start again as well.
void TestV4l2Camera::failedSetUpFreesTheCamera()
{
    auto fake = oneCamera();
    auto camera = firstCamera(fake);
    fake->change(0, [](FakeUvcCamera::Camera& c) { c.faults.noMemory = true; });
    QString error;
    QVERIFY(!camera->startStream(Vga, &error));
    QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(ENOMEM))), qPrintable(error));
    QVERIFY(!camera->isGone());
    // Another program (another handle) may take the camera now.
    fake->change(0, [](FakeUvcCamera::Camera& c) { c.faults.noMemory = false; });
    auto other = firstCamera(fake);
    QVERIFY2(other->startStream(Vga, &error), qPrintable(error));
    other->stopStream();
    // And so may the first again.
    QVERIFY2(camera->startStream(Vga, &error), qPrintable(error));
}

// The frames are 8x4. YUYV takes 2 bytes a pixel, so 16 a line and 64 in all. With 20-byte lines
// only the last line may lack its padding: 3 × 20 + 16 = 76. NV12 adds a half-height chroma plane,
// 32 + 16 = 48. GREY uses one byte a pixel, 32 in all.
void TestV4l2Camera::shortRawFramesAreDropped_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("bytesPerLine");
    QTest::addColumn<int>("needed");
    // 8x4 frames.
    QTest::newRow("YUYV") << "YUYV" << 16 << 64;
    QTest::newRow("YUYV, padded lines") << "YUYV" << 20 << 76;
    QTest::newRow("NV12") << "NV12" << 8 << 48;
    QTest::newRow("GREY") << "GREY" << 8 << 32;
}

void TestV4l2Camera::shortRawFramesAreDropped()
{
    QFETCH(QString, format);
    QFETCH(int, bytesPerLine);
    QFETCH(int, needed);
    const QByteArray f = format.toLatin1();
    const std::uint32_t fourcc = v4l2_fourcc(f[0], f[1], f[2], f[3]);
    const std::vector<unsigned char> buffer(std::size_t(needed), 128);
    V4l2FrameDecoder decoder;
    // One byte short of what is needed gives a null image; exactly what is needed decodes at 8x4.
    QVERIFY(decoder.decode(fourcc, buffer.data(), buffer.size() - 1, 8, 4, bytesPerLine).isNull());
    QCOMPARE(decoder.decode(fourcc, buffer.data(), buffer.size(), 8, 4, bytesPerLine).size(),
             QSize(8, 4));
}

// eighths is the smallest n from 1 to 8 at which frame × n / 8 covers the wanted size in both
// directions; no wanted size, or one larger than the frame, gives 8. From 3840x2160, 4 gives
// exactly 1920x1080, while a width of 1921 needs 5, giving 2400x1350. For 300x169, one eighth
// (480x270) is enough. For 333x217 wanting 100x60, 2/8 gives 83.25 wide, too small. 3/8 gives
// 124.875x81.375, rounded up to 125x82.
void TestV4l2Camera::decodeScale_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<int>("eighths");
    QTest::addColumn<QSize>("decoded");
    QTest::newRow("whole when nothing asked")
        << QSize(3840, 2160) << QSize() << 8 << QSize(3840, 2160);
    QTest::newRow("4K for a 1080p screen")
        << QSize(3840, 2160) << QSize(1920, 1080) << 4 << QSize(1920, 1080);
    // Never below the size shown: one pixel more takes the next eighth.
    QTest::newRow("a pixel above a half")
        << QSize(3840, 2160) << QSize(1921, 1080) << 5 << QSize(2400, 1350);
    QTest::newRow("small window") << QSize(3840, 2160) << QSize(300, 169) << 1 << QSize(480, 270);
    QTest::newRow("larger than the frame")
        << QSize(1280, 720) << QSize(2000, 1200) << 8 << QSize(1280, 720);
    // libjpeg rounds up.
    QTest::newRow("odd size") << QSize(333, 217) << QSize(100, 60) << 3 << QSize(125, 82);
}

void TestV4l2Camera::decodeScale()
{
    QFETCH(QSize, frame);
    QFETCH(QSize, wanted);
    QFETCH(int, eighths);
    QFETCH(QSize, decoded);
    QCOMPARE(V4l2FrameDecoder::jpegScaleEighths(frame, wanted), eighths);
    QCOMPARE(V4l2FrameDecoder::scaledJpegSize(frame, eighths), decoded);
    // And libjpeg agrees.
    QImage picture(frame, QImage::Format_BGR888);
    picture.fill(Qt::darkCyan);
    // Upright: an orange top band.
    QPainter(&picture).fillRect(0, 0, frame.width(), frame.height() / 4, QColor(240, 120, 20));
    const QByteArray jpeg = ImageWriter::encodeJpeg(picture, 85);
    V4l2FrameDecoder decoder;
    // The wanted size makes the decoder scale while decoding. lastFrameSize still reports the
    // JPEG's full size.
    const QImage out =
        decoder.decode(V4L2_PIX_FMT_MJPEG, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                       std::size_t(jpeg.size()), frame.width(), frame.height(), 0, wanted);
    QCOMPARE(out.size(), decoded);
    QCOMPARE(decoder.lastFrameSize(), frame);
    // Smaller is for the screen: in the layout it paints, the same picture.
    QCOMPARE(out.format(), eighths < 8 ? QImage::Format_RGB32 : QImage::Format_BGR888);
    // JPEG is lossy, so each channel may be off by up to 12.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
               std::abs(a.blue() - b.blue()) <= 12;
    };
    // Sampled at one eighth of the height, inside the band, and at three quarters, below it.
    const QColor top = out.pixelColor(out.width() / 2, out.height() / 8);
    const QColor bottom = out.pixelColor(out.width() / 2, out.height() * 3 / 4);
    QVERIFY2(near(top, QColor(240, 120, 20)), qPrintable(top.name()));
    QVERIFY2(near(bottom, QColor(Qt::darkCyan)), qPrintable(bottom.name()));
    if (out.format() == QImage::Format_RGB32)
        QCOMPARE(qAlpha(out.pixel(0, 0)), 255);
}

// Cameras leave the standard Huffman tables out of their frames; a photo
// written as the camera sent it gets them back where the encoder puts them.
void TestV4l2Camera::cameraJpegGetsItsTables()
{
    QImage picture(64, 48, QImage::Format_BGR888);
    picture.fill(Qt::darkRed);
    const QByteArray whole = ImageWriter::encodeJpeg(picture, 85);
    // A freshly encoded JPEG already has its tables and comes back unchanged.
    QCOMPARE(ImageWriter::withHuffmanTables(whole), whole);
    QByteArray stripped;
    const auto* bytes = reinterpret_cast<const unsigned char*>(whole.constData());
    // Walks the header segments, starting just after the two-byte start marker. Each length is
    // big-endian at at+2 and leaves out the two marker bytes, hence the + 2. Every segment except
    // the Huffman tables (0xC4) is copied until the start of scan (0xDA); the rest is then copied
    // as is.
    qsizetype at = 2;
    stripped = whole.left(2);
    while (bytes[at + 1] != 0xda) {
        const qsizetype length = (bytes[at + 2] << 8 | bytes[at + 3]) + 2;
        if (bytes[at + 1] != 0xc4)
            stripped += whole.mid(at, length);
        at += length;
    }
    stripped += whole.mid(at);
    QVERIFY(stripped.size() < whole.size());
    // Restoring the tables must give back the encoder's bytes exactly, so the tables go where the
    // encoder had put them.
    QCOMPARE(ImageWriter::withHuffmanTables(stripped), whole);
    // Input that is not a JPEG, or only a JPEG's first 40 bytes, gives an empty result.
    QVERIFY(ImageWriter::withHuffmanTables(QByteArray("not a picture")).isEmpty());
    QVERIFY(ImageWriter::withHuffmanTables(whole.left(40)).isEmpty());
}

QTEST_GUILESS_MAIN(TestV4l2Camera)
#include "tst_v4l2camera.moc"
