// The V4L2 device logic against a fake UVC camera: which nodes become
// cameras and in which order, the resolution list and the format chosen for
// each size, frames, the property mapping, and a camera pulled out while it
// streams.

#include "cameralib/cameralib.h"
#include "cameralib/devices/cameracontrolmap.h"
#include "cameralib/devices/cameradevicefactory.h"
#include "cameralib/devices/v4l2/v4l2camera.h"

#include "cameratestsupport.h"
#include "fakeuvccamera.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

std::shared_ptr<FakeUvcCamera> twoCameras()
{
    // Camera "A1" on port 2 got the lower node numbers; "B2" sits on port 1.
    return std::make_shared<FakeUvcCamera>(std::vector<FakeUvcCamera::Camera>{
        FakeUvcCamera::documentCamera("A1", 2, 0), FakeUvcCamera::documentCamera("B2", 1, 2)});
}

std::unique_ptr<V4l2Camera> firstCamera(const std::shared_ptr<FakeUvcCamera>& fake)
{
    auto cameras = V4l2Camera::discover(fake);
    return cameras.empty() ? nullptr : std::move(cameras.front());
}

QString fourcc(std::uint32_t f)
{
    return QString::fromLatin1(reinterpret_cast<const char*>(&f), 4);
}

} // namespace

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
    void controlsAsTheDeviceReportsThem();
    void propertyMapping();
    void unplugWhileStreaming();
    void libraryOverV4l2();
};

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
    QCOMPARE(camera->resolutions().at(n), size);
    QCOMPARE(fourcc(mode.pixelFormat), format);
    QCOMPARE(int(mode.intervalDenominator / std::max(1u, mode.intervalNumerator)), fps);
}

void TestV4l2Camera::framesDecode_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("Motion-JPEG without Huffman tables") << 3;
    QTest::newRow("YUYV") << 4;
}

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
    QCOMPARE(fake->mappedBuffers(), 0);
}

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

void TestV4l2Camera::propertyMapping()
{
    auto fake = twoCameras();
    auto camera = firstCamera(fake);
    const auto zoom = *CameraControlMap::cameraControl(CameraControlZoom);
    const auto focus = *CameraControlMap::cameraControl(CameraControlFocus);
    const auto saturation = *CameraControlMap::videoProcAmp(VideoProcAmpSaturation);
    const auto whiteBalance = *CameraControlMap::videoProcAmp(VideoProcAmpWhiteBalance);

    const int zoomRange[] = {100, 500, 1, 100, 100};
    for (int sel = CameraSelectMin; sel <= CameraSelectCurrent; ++sel)
        QCOMPARE(CameraControlMap::query(*camera, zoom, sel), zoomRange[sel - 1]);
    QVERIFY(CameraControlMap::set(*camera, zoom, 9999, false));
    QCOMPARE(fake->controlValue(1, V4L2_CID_ZOOM_ABSOLUTE), 500);

    long min = 0, max = 0, current = 0;
    bool automatic = false;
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

    QCOMPARE(CameraControlMap::query(*camera, saturation, CameraSelectDefault), 64);
    QCOMPARE(CameraControlMap::query(*camera, saturation, CameraSelectCurrent), 70);
    QVERIFY(CameraControlMap::set(*camera, saturation, 0, false));
    QCOMPARE(fake->controlValue(1, V4L2_CID_SATURATION), 0);

    QVERIFY(CameraControlMap::set(*camera, whiteBalance, 5000, false));
    QCOMPARE(fake->controlValue(1, V4L2_CID_AUTO_WHITE_BALANCE), 0);
    QCOMPARE(fake->controlValue(1, V4L2_CID_WHITE_BALANCE_TEMPERATURE), 5000);

    // Unknown numbers and absent controls answer nothing.
    QVERIFY(!CameraControlMap::cameraControl(6));
    QVERIFY(!CameraControlMap::videoProcAmp(3));
}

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
    QCOMPARE(fake->openDescriptors(), 0);
    // The unplugged camera is no longer listed.
    QCOMPARE(int(V4l2Camera::discover(fake).size()), 1);
}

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
    fnSetDefaultResolution(1, 3);
    QVERIFY2(fnOpenCamera(1, nullptr), qPrintable(fnLastError()));
    fnSetVideoCB(1, &FrameSink::callback);
    QVERIFY(FrameSink::instance().waitForMore(3));
    QCOMPARE(FrameSink::instance().size(), QSize(640, 480));
    QVERIFY(isRed(FrameSink::instance().pixel(100, 75)));
    QCOMPARE(fnGetCameraControl(1, CameraControlZoom, CameraSelectMax), 500);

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

QTEST_GUILESS_MAIN(TestV4l2Camera)
#include "tst_v4l2camera.moc"
