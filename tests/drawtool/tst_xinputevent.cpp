/*
 * Tests readXInputEvent, which takes a raw XInput2 generic event and the extension's opcode and
 * returns an XInputEvent or nothing. It also tests normalizedPressure. deviceEvent lays out the
 * bytes the way xcb delivers them, so the reader's kind, flag, window, source, detail, root and
 * valuator results can be compared with what went in. Further cases alter single fields of a good
 * event to check that foreign events, non-device events, null and lengths too short for the mask
 * and values are refused.
 */
#include "drawtool/xinputevent.h"

#include <QtTest>
#include <xcb/xinput.h>

#include <cmath>

namespace {

// The tests pass this to readXInputEvent and also write it into each event's extension byte, so an
// event becomes foreign only when that byte is changed.
constexpr uint8_t kOpcode = 131;

// An event as xcb hands it over: the fixed part, the button words, the
// valuator mask words and the values, with length counted as the server does.
QByteArray deviceEvent(uint16_t type, uint32_t detail, QPointF root, const QMap<int, double>& axes,
                       uint32_t flags = 0)
{
    // Value-initialised, so every field not set below is zero.
    xcb_input_button_press_event_t e{};
    e.response_type = XCB_GE_GENERIC;
    e.extension = kOpcode;
    e.event_type = type;
    e.deviceid = 2;
    e.sourceid = 11;
    e.detail = detail;
    e.event = 0x400001;
    // 16.16 fixed point: 640.5 becomes 640.5 × 65536 = 41975808, exact for halves and quarters.
    e.root_x = xcb_input_fp1616_t(root.x() * 65536);
    e.root_y = xcb_input_fp1616_t(root.y() * 65536);
    e.flags = flags;
    e.buttons_len = 1;
    const int highest = axes.isEmpty() ? 0 : axes.lastKey();
    // Enough 32-bit mask words for the highest axis: axis 40 needs 40 / 32 + 1 = 2, and no axes
    // still gives one word.
    e.valuators_len = uint16_t(highest / 32 + 1);
    QVector<uint32_t> words(e.buttons_len + e.valuators_len, 0);
    QByteArray values;
    for (auto it = axes.begin(); it != axes.end(); ++it) {
        // Axis 40 sets bit 40 % 32 = 8 of the second valuator word.
        words[e.buttons_len + it.key() / 32] |= 1u << (it.key() % 32);
        // 32.32 fixed point with a floored integer part: 1023.25 gives 1023 and 0.25 × 2^32, and
        // -3 gives -3 with no fraction. The values follow QMap's ascending key order, which is the
        // same order as the mask bits.
        const xcb_input_fp3232_t v{int32_t(std::floor(it.value())),
                                   uint32_t((it.value() - std::floor(it.value())) * 4294967296.0)};
        values.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    const QByteArray tail =
        QByteArray(reinterpret_cast<const char*>(words.constData()), 4 * words.size()) + values;
    // On the wire: 32 bytes, then 4 * length; xcb adds its 4-byte sequence.
    e.length = uint32_t((sizeof e - 36 + tail.size()) / 4);
    // The fixed struct, then the button and valuator words, then the values, with no gap.
    return QByteArray(reinterpret_cast<const char*>(&e), sizeof e) + tail;
}

// The result points into the array, which must outlive it.
const xcb_ge_generic_event_t* asEvent(const QByteArray& bytes)
{
    return reinterpret_cast<const xcb_ge_generic_event_t*>(bytes.constData());
}

} // namespace

class TestXInputEvent : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void refusesWhatIsNotOurs();
    void refusesPartsBeyondTheLength();
    void pressure_data();
    void pressure();
};

void TestXInputEvent::reads_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<uint32_t>("flags");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("emulated");
    using Kind = XInputEvent::Kind;
    QTest::newRow("press") << int(XCB_INPUT_BUTTON_PRESS) << 0u << int(Kind::Press) << false;
    QTest::newRow("motion") << int(XCB_INPUT_MOTION) << 0u << int(Kind::Motion) << false;
    QTest::newRow("release") << int(XCB_INPUT_BUTTON_RELEASE) << 0u << int(Kind::Release) << false;
    // The pointer-emulated flag on a pointer event reports emulated.
    QTest::newRow("pointer from a touch")
        << int(XCB_INPUT_MOTION) << uint32_t(XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED)
        << int(Kind::Motion) << true;
    QTest::newRow("touch begin") << int(XCB_INPUT_TOUCH_BEGIN) << 0u << int(Kind::TouchBegin)
                                 << false;
    // The same bit means something else on a touch.
    QTest::newRow("touch update, pending end")
        << int(XCB_INPUT_TOUCH_UPDATE) << uint32_t(XCB_INPUT_TOUCH_EVENT_FLAGS_TOUCH_PENDING_END)
        << int(Kind::TouchUpdate) << false;
    QTest::newRow("touch end") << int(XCB_INPUT_TOUCH_END) << 0u << int(Kind::TouchEnd) << false;
}

void TestXInputEvent::reads()
{
    QFETCH(int, type);
    QFETCH(uint32_t, flags);
    QFETCH(int, kind);
    QFETCH(bool, emulated);
    // Valuators 0, 1 and 2 (x, y, pressure) and one past the first mask word.
    const QMap<int, double> axes{{0, 512.5}, {1, 300}, {2, 1023.25}, {40, -3}};
    // The root coordinates and axis values are exact in fixed point, so they round-trip and
    // compare exactly.
    const QByteArray bytes = deviceEvent(uint16_t(type), 77, QPointF(640.5, 360.25), axes, flags);
    const std::optional<XInputEvent> read = readXInputEvent(asEvent(bytes), kOpcode);
    QVERIFY(read);
    QCOMPARE(int(read->kind), kind);
    QCOMPARE(read->emulated, emulated);
    QCOMPARE(read->window, xcb_window_t(0x400001));
    QCOMPARE(read->source, 11);
    QCOMPARE(read->detail, 77u);
    QCOMPARE(read->root, QPointF(640.5, 360.25));
    // The whole map is compared, including the negative value and axis 40 in the second mask word.
    QCOMPARE(read->axes, axes);
}

void TestXInputEvent::refusesWhatIsNotOurs()
{
    QByteArray other = deviceEvent(XCB_INPUT_MOTION, 0, {}, {});
    // Byte 1 is the extension field, right after response_type.
    other[1] = char(kOpcode + 1); // another extension's event
    QVERIFY(!readXInputEvent(asEvent(other), kOpcode));
    // A hierarchy event carries the right extension but is not a device event.
    const QByteArray hierarchy = deviceEvent(XCB_INPUT_HIERARCHY, 0, {}, {});
    QVERIFY(!readXInputEvent(asEvent(hierarchy), kOpcode));
    QVERIFY(!readXInputEvent(nullptr, kOpcode));
}

void TestXInputEvent::refusesPartsBeyondTheLength()
{
    // A server (or a client sending events) that claims more valuators than
    // the event holds must not make the board read past it.
    const QByteArray good = deviceEvent(XCB_INPUT_MOTION, 0, {}, {{0, 1}, {1, 2}, {2, 3}});
    QVERIFY(readXInputEvent(asEvent(good), kOpcode));
    // The good event's tail is 8 words: one button word, one valuator word and three 8-byte
    // values. Cutting 1, 2 or 4 words leaves too little room for the values the mask claims.
    for (int cut : {1, 2, 4}) {
        QByteArray shortened = good;
        auto* e = reinterpret_cast<xcb_input_button_press_event_t*>(shortened.data());
        e->length -= uint32_t(cut);
        QVERIFY2(!readXInputEvent(asEvent(shortened), kOpcode), qPrintable(QString::number(cut)));
    }
    QByteArray tooManyWords = good;
    // Two hundred mask words claim 800 bytes, while the event holds only 32 bytes past its fixed
    // part.
    reinterpret_cast<xcb_input_button_press_event_t*>(tooManyWords.data())->valuators_len = 200;
    QVERIFY(!readXInputEvent(asEvent(tooManyWords), kOpcode));
    QByteArray fixedPartCut = good;
    // A length of 2 covers only 8 bytes past the first 32, less than the fixed fields need.
    reinterpret_cast<xcb_input_button_press_event_t*>(fixedPartCut.data())->length = 2;
    QVERIFY(!readXInputEvent(asEvent(fixedPartCut), kOpcode));
}

void TestXInputEvent::pressure_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<float>("pressure");
    // 1023.5 / 2047 = 0.5, and 300 gives (300 − 100) / (500 − 100) = 0.5.
    QTest::newRow("half of 0..2047") << 1023.5 << 0.0 << 2047.0 << 0.5f;
    QTest::newRow("full") << 2047.0 << 0.0 << 2047.0 << 1.0f;
    QTest::newRow("a range not from 0") << 300.0 << 100.0 << 500.0 << 0.5f;
    // A reading at the minimum still gives 0.05.
    QTest::newRow("a touch too light still draws") << 0.0 << 0.0 << 2047.0 << 0.05f;
    // Readings past the top clamp to 1.
    QTest::newRow("beyond the range") << 9000.0 << 0.0 << 2047.0 << 1.0f;
    // A range whose max equals its min gives 1 instead of dividing by zero.
    QTest::newRow("an empty range") << 5.0 << 0.0 << 0.0 << 1.0f;
}

void TestXInputEvent::pressure()
{
    QFETCH(double, value);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(float, pressure);
    // QCOMPARE on floats allows a small relative error, so 0.05 need not be exact.
    QCOMPARE(normalizedPressure(value, PressureAxis{2, min, max}), pressure);
}

QTEST_GUILESS_MAIN(TestXInputEvent)
#include "tst_xinputevent.moc"
