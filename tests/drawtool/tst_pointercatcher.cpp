// The board's input on a real X server (Xvfb): the window that takes the
// pointer while drawing without a compositor, and the ink window a
// compositor shows. Xvfb has no touch screen and no pen; what can be checked
// here is that both windows ask the server for touches, and that the mouse
// draws through the same input extension path a pen goes through.
#include "drawtool/inkcanvas.h"
#include "drawtool/inputids.h"
#include "drawtool/pointercatcher.h"
#include "drawtool/x11desktop.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>
#include <xcb/xinput.h>

#include <cstdlib>

namespace {

// The XI2 events this client asked for on a window from all devices or all
// master devices (Qt asks for the one, the board for the other).
uint32_t selectedInput(xcb_window_t window)
{
    xcb_connection_t* c = x11Connection();
    xcb_input_xi_get_selected_events_reply_t* reply = xcb_input_xi_get_selected_events_reply(
        c, xcb_input_xi_get_selected_events(c, window), nullptr);
    if (!reply)
        return 0;
    uint32_t bits = 0;
    for (auto it = xcb_input_xi_get_selected_events_masks_iterator(reply); it.rem;
         xcb_input_event_mask_next(&it))
        if ((it.data->deviceid == XCB_INPUT_DEVICE_ALL ||
             it.data->deviceid == XCB_INPUT_DEVICE_ALL_MASTER) &&
            it.data->mask_len > 0)
            bits |= xcb_input_event_mask_mask(it.data)[0];
    std::free(reply);
    return bits;
}

constexpr uint32_t kTouch = XCB_INPUT_XI_EVENT_MASK_TOUCH_BEGIN |
                            XCB_INPUT_XI_EVENT_MASK_TOUCH_UPDATE |
                            XCB_INPUT_XI_EVENT_MASK_TOUCH_END;
constexpr uint32_t kPointer = XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS |
                              XCB_INPUT_XI_EVENT_MASK_BUTTON_RELEASE |
                              XCB_INPUT_XI_EVENT_MASK_MOTION;

} // namespace

class TestPointerCatcher : public QObject
{
    Q_OBJECT

private slots:
    void catcherTakesTouchAndThePointer();
    void translucentInkTakesTouch();
};

void TestPointerCatcher::catcherTakesTouchAndThePointer()
{
    QVERIFY(x11Connection());
    PointerCatcher catcher;
    QVERIFY(catcher.available());
    QVERIFY(catcher.takesTouch());
    const uint32_t selected = selectedInput(catcher.window());
    QCOMPARE(selected & kTouch, kTouch);
    QCOMPARE(selected & kPointer, kPointer);

    QSignalSpy pressed(&catcher, &PointerCatcher::pressed);
    QSignalSpy moved(&catcher, &PointerCatcher::moved);
    QSignalSpy released(&catcher, &PointerCatcher::released);
    catcher.setActive(true, QGuiApplication::primaryScreen()->geometry());
    QTest::qWait(100);
    QCOMPARE(
        QProcess::execute("xdotool", {"mousemove", "200", "300", "mousedown", "1", "mousemove",
                                      "260", "310", "mousemove", "320", "320", "mouseup", "1"}),
        0);
    QTRY_COMPARE(released.size(), 1);
    // Once each, not again through the core events.
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(pressed.first().at(0).toInt(), InputId::Mouse);
    QCOMPARE(pressed.first().at(1).toPointF(), QPointF(200, 300));
    QCOMPARE(pressed.first().at(2).toFloat(), 1.0f); // a mouse has no pressure
    QCOMPARE(pressed.first().at(3).toInt(), 1);
    QVERIFY(!moved.isEmpty()); // motion may come compressed
    QCOMPARE(moved.last().at(1).toPointF(), QPointF(320, 320));
    QCOMPARE(released.first().at(1).toPointF(), QPointF(320, 320));

    // Let go, the pointer reaches nothing of the board.
    catcher.setActive(false, {});
    QTest::qWait(100);
    QCOMPARE(QProcess::execute("xdotool", {"mousemove", "400", "400", "click", "1"}), 0);
    QTest::qWait(200);
    QCOMPARE(pressed.size(), 1);
}

// With a compositor the ink window itself takes the input: Qt's own X input
// handling asks for touches on it and delivers them as touch events.
void TestPointerCatcher::translucentInkTakesTouch()
{
    InkCanvas canvas(QGuiApplication::primaryScreen()->geometry(), false);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    QVERIFY(canvas.testAttribute(Qt::WA_AcceptTouchEvents));
    const uint32_t selected = selectedInput(xcb_window_t(canvas.winId()));
    QCOMPARE(selected & kTouch, kTouch);
    QCOMPARE(selected & kPointer, kPointer);
}

QTEST_MAIN(TestPointerCatcher)
#include "tst_pointercatcher.moc"
