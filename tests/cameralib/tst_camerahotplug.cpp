// Cameras coming and going: a virtual camera pulled out while it streams
// stops cleanly, keeps its index for when it comes back, and the monitor
// reports both; fnInit and fnUninit repeat without disturbing a stream; calls
// on indices without a camera are harmless.

#include "cameralib/camerahotplugmonitor.h"
#include "cameralib/session/camerasession.h"
#include "cameralib/virtualcameracontrol.h"
#include "cameralib/virtualcameraids.h"

#include "cameratestsupport.h"

#include <QSignalSpy>
#include <QTest>

class TestCameraHotplug : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unplugAndReplugKeepTheIndex();
    void otherCameraStreamsOn();
    void initAgainLeavesStreamsAlone();
    void harmlessWithoutCamera_data();
    void harmlessWithoutCamera();
};

void TestCameraHotplug::init()
{
    // Two virtual cameras at 60 fps keep the frame waits short.
    qputenv("DIVAZU_VIRTUAL_CAMERAS", "main:res=320x240:fps=60,sub:res=320x240:fps=60");
    // Each test counts frames from zero.
    FrameSink::instance().reset();
    QVERIFY(fnInit());
    QCOMPARE(fnGetCameraCount(), 2);
}

void TestCameraHotplug::cleanup()
{
    // Replugging first means close and uninit act on present cameras and the next init finds two
    // again. A replug of a camera that is already present only returns false.
    for (int i = 0; i < 2; ++i) {
        simulateReplug(i);
        fnSetVideoCB(i, nullptr);
        fnCloseCamera(i);
    }
    fnUninit();
}

void TestCameraHotplug::unplugAndReplugKeepTheIndex()
{
    CameraHotplugMonitor monitor;
    QSignalSpy removed(&monitor, &CameraHotplugMonitor::cameraRemoved);
    QSignalSpy added(&monitor, &CameraHotplugMonitor::cameraAdded);
    CameraSession* sub = cameraSession(1);
    // Read with QTRY_COMPARE, because the stop is reported after simulateUnplug returns.
    std::atomic<int> stops{0};
    const int observer = sub->addStreamStoppedObserver([&stops] { ++stops; });

    QVERIFY(fnOpenCamera(1, nullptr));
    fnSetVideoCB(1, &FrameSink::callback);
    QVERIFY(FrameSink::instance().waitForMore(3));

    QVERIFY(simulateUnplug(1));
    // cameraRemoved has already been emitted when simulateUnplug returns.
    QCOMPARE(removed.count(), 1);
    QTRY_COMPARE(stops.load(), 1);
    QVERIFY(!sub->isOpen());
    const int last = FrameSink::instance().count();
    QTest::qWait(150);
    // No frame arrives in the 150 ms after the unplug.
    QCOMPARE(FrameSink::instance().count(), last);
    // Unplugging a camera that is already out returns false.
    QVERIFY(!simulateUnplug(1));

    // What the presenter does on "RemoveCamera", then the next search.
    fnCloseCamera(1);
    fnUninit();
    QVERIFY(fnInit());
    // While unplugged, the camera is not counted and index 1 has no session.
    QCOMPARE(fnGetCameraCount(), 1);
    QCOMPARE(cameraSession(1), nullptr);

    QVERIFY(simulateReplug(1));
    QCOMPARE(added.count(), 1);
    // A second replug reports no new camera and emits nothing.
    QVERIFY(!simulateReplug(1));
    QVERIFY(fnInit());
    QCOMPARE(fnGetCameraCount(), 2);
    // After the next fnInit the same session object is back at index 1, so callers' pointers and
    // the index survive the unplug.
    QCOMPARE(cameraSession(1), sub);
    QCOMPARE(fnGetCameraPID(1), QLatin1String(VirtualSubPid));
    QVERIFY(fnOpenCamera(1, nullptr));
    fnSetVideoCB(1, &FrameSink::callback);
    QVERIFY(FrameSink::instance().waitForMore(3));
    // The fnCloseCamera after the unplug added no stop; only closing the live stream below counts
    // as the second one.
    QCOMPARE(stops.load(), 1);
    fnCloseCamera(1);
    QCOMPARE(stops.load(), 2);
    // The observer captures the local stops, so it must go before this function returns.
    sub->removeStreamStoppedObserver(observer);
}

void TestCameraHotplug::otherCameraStreamsOn()
{
    QVERIFY(fnOpenCamera(0, nullptr));
    QVERIFY(fnOpenCamera(1, nullptr));
    fnSetVideoCB(1, &FrameSink::callback);
    // Unplugging camera 0 must not disturb camera 1, which must still deliver five more frames.
    QVERIFY(simulateUnplug(0));
    QVERIFY(FrameSink::instance().waitForMore(5));
    QVERIFY(cameraSession(1)->isOpen());
    QVERIFY(!cameraSession(0)->isOpen());
}

void TestCameraHotplug::initAgainLeavesStreamsAlone()
{
    QVERIFY(fnOpenCamera(0, nullptr));
    fnSetVideoCB(0, &FrameSink::callback);
    QVERIFY(FrameSink::instance().waitForMore(2));
    // Three fnInit calls while streaming keep the count at 2 and leave the stream running.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(fnInit());
        QCOMPARE(fnGetCameraCount(), 2);
    }
    QVERIFY(FrameSink::instance().waitForMore(3));
    QVERIFY(cameraSession(0)->isOpen());

    for (int i = 0; i < 3; ++i) {
        fnUninit();
        // Each fnUninit drops all sessions and stops the frames within 50 ms; the camera then
        // opens again after fnInit.
        QCOMPARE(fnGetCameraCount(), 0);
        QVERIFY(!cameraSession(0));
        const int last = FrameSink::instance().count();
        QTest::qWait(50);
        QCOMPARE(FrameSink::instance().count(), last);
        QVERIFY(fnInit());
        QVERIFY(fnOpenCamera(0, nullptr));
        fnSetVideoCB(0, &FrameSink::callback);
        QVERIFY(FrameSink::instance().waitForMore(2));
    }
}

void TestCameraHotplug::harmlessWithoutCamera_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("unplugged");
    QTest::newRow("negative") << -1 << false;
    // With two cameras, index 2 is one past the last.
    QTest::newRow("beyond the count") << 2 << false;
    QTest::newRow("unplugged") << 1 << true;
}

void TestCameraHotplug::harmlessWithoutCamera()
{
    QFETCH(int, index);
    QFETCH(bool, unplugged);
    if (unplugged) {
        QVERIFY(fnOpenCamera(index, nullptr));
        QVERIFY(simulateUnplug(index));
    }
    // The widget lets the test check that no preview child is created for a missing camera.
    QWidget widget;
    QCOMPARE(fnGetCameraPID(index), QString());
    QCOMPARE(fnGetCameraVID(index), QString());
    QCOMPARE(fnGetResCount(index), 0);
    QCOMPARE(fnGetResWidth(index, 0), 0);
    QVERIFY(!fnSetResolution(index, 0));
    QVERIFY(!fnOpenCamera(index, &widget));
    // The failed open leaves an error text.
    QVERIFY(!fnLastError().isEmpty());
    QCOMPARE(fnGetCameraControl(index, CameraControlZoom, CameraSelectMax), 0);
    QVERIFY(!fnSetCameraProp(index, 3, CameraControlZoom, false));
    // A failing call must leave its outputs untouched: min keeps its preset 7, and null pointers
    // skip the other outputs.
    long min = 7;
    QVERIFY(!fnGetCameraProp(index, &min, nullptr, nullptr, nullptr, CameraControlFocus));
    QCOMPARE(min, 7L);
    QCOMPARE(fnGetVideoProcAmp(index, VideoProcAmpSaturation, CameraSelectDefault), 0);
    QVERIFY(!fnSetVideoProcAmp(index, VideoProcAmpSaturation, 0, 0));
    fnSetDefaultResolution(index, 0);
    fnSetVideoCB(index, &FrameSink::callback);
    fnSetHWND(index, &widget);
    fnSetVisible(index, true);
    fnRotateLeft(index);
    fnRotateRight(index);
    fnZoomIn(index);
    fnZoomOut(index);
    fnSetNegative(index, false);
    fnSetMirror(index, false);
    fnSetBlackWhite(index, false);
    fnShowVideoProp(index);
    fnSetVideoCB(index, nullptr);
    fnCloseCamera(index);
    QVERIFY(widget.findChildren<QWidget*>().isEmpty());
}

QTEST_MAIN(TestCameraHotplug)
#include "tst_camerahotplug.moc"
