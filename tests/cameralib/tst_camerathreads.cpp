// The capture thread against the GUI thread, at full frame rate: callbacks
// swapped and cleared, resolution changes, observers removed from other
// threads, closes and unplugs. Run under ThreadSanitizer too; the checks here
// are the library's promises: after fnSetVideoCB(null), removeFrameObserver
// or fnCloseCamera returns, nothing of the old runs any more.

#include "cameralib/session/camerasession.h"
#include "cameralib/virtualcameracontrol.h"

#include "cameratestsupport.h"

#include <QTest>
#include <QWidget>

#include <atomic>
#include <thread>

namespace {

// Frames seen by callbackA and callbackB. Atomic, because the callbacks run on the capture thread
// while the test thread reads them.
std::atomic<int> g_framesA{0};
std::atomic<int> g_framesB{0};
// Set right after a call that promised no callback would run any more.
std::atomic<bool> g_mustBeSilent{false};
// Counts callbacks that ran while g_mustBeSilent was set; cleanup requires it to stay 0.
std::atomic<int> g_violations{0};

// Reads the first byte and the last byte of a three-bytes-per-pixel frame, so a buffer shorter
// than w*h*3 shows up here. At 320x240 the last index is 230399.
void callbackA(unsigned char* data, int w, int h, void*)
{
    if (g_mustBeSilent)
        ++g_violations;
    // Touch the whole frame as a consumer does.
    volatile unsigned char sink = data[std::size_t(w) * h * 3 - 1] ^ data[0];
    (void)sink;
    ++g_framesA;
}

void callbackB(unsigned char* data, int w, int h, void*)
{
    if (g_mustBeSilent)
        ++g_violations;
    // Reads the middle byte, for example index 28800 at 160x120.
    volatile unsigned char sink = data[std::size_t(w) * h * 3 / 2];
    (void)sink;
    ++g_framesB;
    // The 2 ms sleep keeps the callback running longer, so swaps and clears often land while it is
    // still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Clears its own registration from inside the call.
void selfClearing(unsigned char*, int, int, void*)
{
    ++g_framesA;
    // Clearing from inside the callback must not deadlock. callbackClearsItself expects exactly
    // one frame after this.
    fnSetVideoCB(0, nullptr);
}

// Polls every 2 ms with qWait so events keep being processed; returns whether the counter reached
// atLeast within the timeout.
bool waitFor(const std::atomic<int>& counter, int atLeast, int timeoutMs = 3000)
{
    QElapsedTimer t;
    t.start();
    while (counter < atLeast && t.elapsed() < timeoutMs)
        QTest::qWait(2);
    return counter >= atLeast;
}

} // namespace

class TestCameraThreads : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void callbackSwappedWhileResolutionChanges();
    void closeNeverLeavesACallbackRunning();
    void observerRemovedFromAnotherThread();
    void callbackClearsItself();
    void unplugWhileEverythingRuns();
};

void TestCameraThreads::init()
{
    // Two resolutions give fnSetResolution indices 0 (320x240) and 1 (160x120); 120 fps makes
    // races likely.
    qputenv("DIVAZU_VIRTUAL_CAMERAS", "main:res=320x240|160x120:fps=120");
    g_framesA = 0;
    g_framesB = 0;
    g_mustBeSilent = false;
    g_violations = 0;
    QVERIFY(fnInit());
}

void TestCameraThreads::cleanup()
{
    simulateReplug(0);
    fnCloseCamera(0);
    fnUninit();
    // Checked after every test, so a late callback fails the test in which it happened.
    QCOMPARE(g_violations.load(), 0);
}

void TestCameraThreads::callbackSwappedWhileResolutionChanges()
{
    QWidget preview;
    preview.resize(200, 150);
    preview.show();
    QVERIFY(fnOpenCamera(0, &preview));
    for (int round = 0; round < 40; ++round) {
        // Odd rounds use callbackA and even rounds callbackB, so both get frames.
        fnSetVideoCB(0, round % 2 ? &callbackA : &callbackB);
        QTest::qWait(3);
        if (round % 5 == 0)
            QVERIFY(fnSetResolution(0, (round / 5) % 2));
        if (round % 7 == 0) {
            fnRotateRight(0);
            fnSetMirror(0, round % 2);
        }
        // On rounds 9, 19, 29 and 39 the callback is cleared, and no callback may run in the next
        // 20 ms.
        if (round % 10 == 9) {
            fnSetVideoCB(0, nullptr);
            g_mustBeSilent = true;
            QTest::qWait(20);
            g_mustBeSilent = false;
        }
    }
    QVERIFY(g_framesA > 0 && g_framesB > 0);
    fnSetMirror(0, false);
}

void TestCameraThreads::closeNeverLeavesACallbackRunning()
{
    // Fifteen rounds of opening and closing, each waiting for a frame first, so the close always
    // hits a running stream.
    for (int round = 0; round < 15; ++round) {
        QVERIFY(fnOpenCamera(0, nullptr));
        fnSetVideoCB(0, round % 2 ? &callbackA : &callbackB);
        QVERIFY(waitFor(round % 2 ? g_framesA : g_framesB, 1));
        fnCloseCamera(0);
        g_mustBeSilent = true;
        QTest::qWait(10);
        g_mustBeSilent = false;
        // Clears the registration so the next round starts from the callback it sets itself.
        fnSetVideoCB(0, nullptr);
    }
}

void TestCameraThreads::observerRemovedFromAnotherThread()
{
    QVERIFY(fnOpenCamera(0, nullptr));
    CameraSession* session = cameraSession(0);
    std::atomic<bool> inside{false};
    std::atomic<int> calls{0};
    std::atomic<int> lateCalls{0};
    std::atomic<bool> removed{false};
    // The 3 ms sleep and the inside flag catch a removal that returns while the observer is still
    // running.
    const int id = session->addFrameObserver([&](const QImage& frame, qint64) {
        if (removed)
            ++lateCalls;
        inside = true;
        volatile int w = frame.width();
        (void)w;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        ++calls;
        inside = false;
    });
    QVERIFY(waitFor(calls, 3));
    // Removal from a thread other than the GUI and capture threads must wait for a running call to
    // finish.
    std::thread remover([&] {
        session->removeFrameObserver(id);
        removed = true;
        // Once removal returned the observer is not inside.
        if (inside)
            ++g_violations;
    });
    remover.join();
    // After removal, no call may start within 50 ms.
    QTest::qWait(50);
    QCOMPARE(lateCalls.load(), 0);
}

void TestCameraThreads::callbackClearsItself()
{
    QVERIFY(fnOpenCamera(0, nullptr));
    fnSetVideoCB(0, &selfClearing);
    QVERIFY(waitFor(g_framesA, 1));
    QTest::qWait(50);
    QCOMPARE(g_framesA.load(), 1);
}

void TestCameraThreads::unplugWhileEverythingRuns()
{
    QWidget preview;
    preview.resize(200, 150);
    preview.show();
    QVERIFY(fnOpenCamera(0, &preview));
    CameraSession* session = cameraSession(0);
    std::atomic<int> stops{0};
    // The stop observer and the frame observer capture locals, so both are removed at the end of
    // the function.
    const int stopId = session->addStreamStoppedObserver([&stops] { ++stops; });
    std::atomic<int> seen{0};
    const int frameId = session->addFrameObserver([&seen](const QImage&, qint64) { ++seen; });
    fnSetVideoCB(0, &callbackA);
    QVERIFY(waitFor(g_framesA, 5));
    // The unplug must stop the callback, the frame observers and the preview together, and report
    // one stop.
    QVERIFY(simulateUnplug(0));
    QTRY_COMPARE(stops.load(), 1);
    const int frames = g_framesA;
    const int observed = seen;
    QTest::qWait(50);
    QCOMPARE(g_framesA.load(), frames);
    QCOMPARE(seen.load(), observed);
    fnCloseCamera(0);
    // Closing an already unplugged camera reports no second stop.
    QCOMPARE(stops.load(), 1);
    session->removeFrameObserver(frameId);
    session->removeStreamStoppedObserver(stopId);
}

QTEST_MAIN(TestCameraThreads)
#include "tst_camerathreads.moc"
