/*
 * Tests how camera frames pass from a capture thread to the display. convertBgrBottomUpToRgb32()
 * turns bottom-up BGR rows into RGB32. FrameHandOver takes raw frames through offer() or finished
 * QImages through offerPicture(), and gives them out through take(). An offer returns true only
 * when it creates a pending frame, so the capture side notifies once, and later offers before the
 * take replace that frame's pixels. The frozen, negative and shown-scale settings change what
 * offers produce: a scale below 1 shrinks the picture, and a freeze drops frames but first waits
 * for one at the camera's whole size; stress() runs offer() on a std::thread against take() here.
 */
#include "camera/frameconversion.h"
#include "camera/framehandover.h"

#include <QTest>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

class TestFrameHandOver : public QObject
{
    Q_OBJECT

private slots:
    void conversion_data();
    void conversion();
    void sizeChangedOnce();
    void sizeChangeSurvivesReplacedFrame();
    void freezeDropsFrames();
    void negativeInverts();
    void onePendingHandOver();
    void buffersAreReused();
    void pictureSize_data();
    void pictureSize();
    void scaledToShownSize();
    void freezeAfterScaledFrameKeepsAFullOne();
    void framesDecodedSmaller();
    void pictures_data();
    void pictures();
    void stress();
};

namespace {

// A bottom-up BGR frame whose pixel (x, y) counted from the top holds
// blue x, green y, red x + y (each modulo 256).
std::vector<unsigned char> patternFrame(int width, int height)
{
    // The size_t cast makes width * height * 3 compute in size_t rather than int.
    std::vector<unsigned char> data(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // Row y from the top is stored at height - 1 - y, so the first row in memory is the
        // picture's bottom row.
        unsigned char* row = data.data() + std::size_t(height - 1 - y) * width * 3;
        for (int x = 0; x < width; ++x) {
            // uchar() keeps the low eight bits, which is the modulo 256 of the comment above.
            row[x * 3] = uchar(x);
            row[x * 3 + 1] = uchar(y);
            row[x * 3 + 2] = uchar(x + y);
        }
    }
    return data;
}

std::vector<unsigned char> uniformFrame(int width, int height, unsigned char value)
{
    return std::vector<unsigned char>(std::size_t(width) * height * 3, value);
}

QRgb expected(int x, int y, bool inverted)
{
    // Mirrors patternFrame() with & 0xff: at x = 300, y = 7, red is 307 & 0xff = 51, green 7 and
    // blue 300 & 0xff = 44. Inversion subtracts each channel from 255.
    const QRgb rgb = qRgb((x + y) & 0xff, y & 0xff, x & 0xff);
    return inverted ? qRgb(255 - qRed(rgb), 255 - qGreen(rgb), 255 - qBlue(rgb)) : rgb;
}

} // namespace

void TestFrameHandOver::conversion_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("invert");

    // Widths around the 16-pixel rounds of the vector path and its scalar tail.
    QTest::newRow("1x1") << 1 << 1 << false;
    QTest::newRow("15x3") << 15 << 3 << false;
    QTest::newRow("16x2") << 16 << 2 << false;
    QTest::newRow("37x5 inverted") << 37 << 5 << true;
    QTest::newRow("300x7") << 300 << 7 << false;
    // Large enough for streaming stores; odd rows start unaligned.
    QTest::newRow("2049x2050 inverted") << 2049 << 2050 << true;
}

void TestFrameHandOver::conversion()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, invert);
    const std::vector<unsigned char> frame = patternFrame(width, height);
    const std::vector<unsigned char> before = frame;
    QImage image(width, height, QImage::Format_RGB32);
    // Pre-filled with white, so at nearly every position a pixel the conversion leaves unwritten
    // fails the comparison.
    image.fill(Qt::white);
    // The image's own line length serves as the destination stride.
    convertBgrBottomUpToRgb32(frame.data(), width, height, image.bits(),
                              std::size_t(image.bytesPerLine()), invert);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            QCOMPARE(image.pixel(x, y), expected(x, y, invert));
    // The conversion must leave its source untouched.
    QVERIFY(frame == before);
}

void TestFrameHandOver::sizeChangedOnce()
{
    FrameHandOver handOver;
    const auto small = uniformFrame(4, 2, 10);
    const auto large = uniformFrame(8, 6, 20);
    // sizeChanged is true on the first frame and whenever the size differs from the one taken
    // before, including the return from 8x6 to 4x2.
    const struct
    {
        const std::vector<unsigned char>* frame;
        QSize size;
        bool sizeChanged;
    } steps[] = {
        {&small, {4, 2}, true},  {&small, {4, 2}, false}, {&large, {8, 6}, true},
        {&large, {8, 6}, false}, {&small, {4, 2}, true},
    };
    for (const auto& step : steps) {
        QVERIFY(handOver.offer(step.frame->data(), step.size.width(), step.size.height()));
        const std::optional<HandedFrame> frame = handOver.take();
        QVERIFY(frame);
        QCOMPARE(frame->image.size(), step.size);
        QCOMPARE(frame->image.format(), QImage::Format_RGB32);
        QCOMPARE(frame->sizeChanged, step.sizeChanged);
        QCOMPARE(handOver.lastFrameSize(), step.size);
    }
    // Every offer was taken, so nothing is pending.
    QVERIFY(!handOver.take());
}

void TestFrameHandOver::sizeChangeSurvivesReplacedFrame()
{
    FrameHandOver handOver;
    const auto first = uniformFrame(4, 2, 1);
    const auto second = uniformFrame(4, 2, 2);
    QVERIFY(handOver.offer(first.data(), 4, 2));
    // A frame is already pending, so no second notification is asked for, yet the pixels are
    // replaced: the taken picture holds 2. The sizeChanged set by the first offer survives the
    // replacement.
    QVERIFY(!handOver.offer(second.data(), 4, 2));
    const std::optional<HandedFrame> frame = handOver.take();
    QVERIFY(frame);
    QCOMPARE(frame->image.pixel(0, 0), qRgb(2, 2, 2));
    QVERIFY(frame->sizeChanged);
}

void TestFrameHandOver::freezeDropsFrames()
{
    FrameHandOver handOver;
    const auto a = uniformFrame(4, 2, 1);
    const auto b = uniformFrame(6, 2, 2);
    QVERIFY(handOver.offer(a.data(), 4, 2));
    QVERIFY(handOver.take());
    // The last frame was taken whole with no scale set, so the freeze acts at once: offers are
    // rejected and lastFrameSize stays 4x2.
    handOver.setFrozen(true);
    QVERIFY(!handOver.offer(b.data(), 6, 2));
    QVERIFY(!handOver.take());
    QCOMPARE(handOver.lastFrameSize(), QSize(4, 2));
    handOver.setFrozen(false);
    // After the thaw, 6x2 differs from the last taken 4x2, so this frame reports a size change.
    QVERIFY(handOver.offer(b.data(), 6, 2));
    const std::optional<HandedFrame> frame = handOver.take();
    QVERIFY(frame);
    QVERIFY(frame->sizeChanged);
}

void TestFrameHandOver::negativeInverts()
{
    FrameHandOver handOver;
    const auto frame = patternFrame(20, 3);
    handOver.setNegative(true);
    // The negative setting applies per offer: the same frame comes out inverted, then plain.
    QVERIFY(handOver.offer(frame.data(), 20, 3));
    QImage image = handOver.take()->image;
    QCOMPARE(image.pixel(17, 0), expected(17, 0, true));
    handOver.setNegative(false);
    QVERIFY(handOver.offer(frame.data(), 20, 3));
    image = handOver.take()->image;
    QCOMPARE(image.pixel(17, 0), expected(17, 0, false));
}

void TestFrameHandOver::onePendingHandOver()
{
    FrameHandOver handOver;
    const auto frame = uniformFrame(4, 4, 7);
    int notifications = 0;
    // Ten offers before any take leave one pending frame, so only the first asks for a
    // notification.
    for (int i = 0; i < 10; ++i)
        notifications += handOver.offer(frame.data(), 4, 4) ? 1 : 0;
    QCOMPARE(notifications, 1);
    QVERIFY(handOver.take());
    QVERIFY(!handOver.take());
    QVERIFY(handOver.offer(frame.data(), 4, 4));
    // A null pointer or a zero width is rejected and returns false.
    QVERIFY(!handOver.offer(nullptr, 4, 4));
    QVERIFY(!handOver.offer(frame.data(), 0, 4));
}

void TestFrameHandOver::buffersAreReused()
{
    FrameHandOver handOver;
    const auto frame = uniformFrame(64, 48, 3);
    std::vector<const uchar*> seen;
    // Each picture is released at the end of its round, so its buffer can return; over 20 rounds
    // at most two distinct addresses may appear.
    for (int i = 0; i < 20; ++i) {
        QVERIFY(handOver.offer(frame.data(), 64, 48));
        const QImage image = handOver.take()->image;
        if (std::find(seen.begin(), seen.end(), image.constBits()) == seen.end())
            seen.push_back(image.constBits());
    }
    QVERIFY2(seen.size() <= 2, qPrintable(QString::number(seen.size())));

    // A picture still held elsewhere keeps its pixels: later frames never write into it.
    QVERIFY(handOver.offer(frame.data(), 64, 48));
    const QImage held = handOver.take()->image;
    const auto other = uniformFrame(64, 48, 200);
    for (int i = 0; i < 5; ++i) {
        QVERIFY(handOver.offer(other.data(), 64, 48));
        // While held shares the earlier buffer, every new frame lands in another one.
        QVERIFY(handOver.take()->image.constBits() != held.constBits());
    }
    QCOMPARE(held.pixel(10, 10), qRgb(3, 3, 3));
}

void TestFrameHandOver::pictureSize_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("picture");

    // Sizes round to the nearest pixel: 3840 * 0.47 = 1804.8 gives 1805, and 2160 * 0.47 = 1015.2
    // gives 1015.
    QTest::newRow("4K fitted") << QSize(3840, 2160) << 0.47 << QSize(1805, 1015);
    QTest::newRow("shown whole") << QSize(1920, 1080) << 1.0 << QSize(1920, 1080);
    // A scale above 1 never enlarges: the picture keeps the frame size.
    QTest::newRow("zoomed in") << QSize(1920, 1080) << 2.5 << QSize(1920, 1080);
    QTest::newRow("rounds to the frame") << QSize(1920, 1080) << 0.9999 << QSize(1920, 1080);
    // 640 * 0.0001 = 0.064 is raised to the minimum of one pixel.
    QTest::newRow("tiny stays a pixel") << QSize(640, 480) << 0.0001 << QSize(1, 1);
    // Zero, negative and NaN scales all give the frame size.
    QTest::newRow("unknown scale") << QSize(640, 480) << 0.0 << QSize(640, 480);
    QTest::newRow("negative scale") << QSize(640, 480) << -0.5 << QSize(640, 480);
    QTest::newRow("not a number") << QSize(640, 480) << std::nan("") << QSize(640, 480);
}

void TestFrameHandOver::pictureSize()
{
    QFETCH(QSize, frame);
    QFETCH(double, scale);
    QFETCH(QSize, picture);
    QCOMPARE(FrameHandOver::pictureSize(frame, scale), picture);
}

// A frame shown at half size arrives at half size, upright, with the camera's
// own size beside it; a change of the shown scale alone is no size change.
void TestFrameHandOver::scaledToShownSize()
{
    FrameHandOver handOver;
    // Top half blue, bottom half red, in bottom-up rows.
    std::vector<unsigned char> frame(std::size_t(64) * 32 * 3);
    for (int row = 0; row < 32; ++row)
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = frame.data() + (std::size_t(row) * 64 + x) * 3;
            const bool top = row >= 16;
            p[0] = top ? 255 : 0;
            p[2] = top ? 0 : 255;
        }
    QVERIFY(handOver.offer(frame.data(), 64, 32));
    // The first frame always counts as a size change.
    QVERIFY(handOver.take()->sizeChanged);

    handOver.setShownScale(0.5);
    handOver.setNegative(true);
    QVERIFY(handOver.offer(frame.data(), 64, 32));
    std::optional<HandedFrame> taken = handOver.take();
    QVERIFY(taken);
    QCOMPARE(taken->image.size(), QSize(32, 16));
    QCOMPARE(taken->frameSize, QSize(64, 32));
    // The camera size stays 64x32, so shrinking to 32x16 through the scale is no size change.
    QVERIFY(!taken->sizeChanged);
    QVERIFY(taken->capturedUs > 0);
    // Row 2 lies in the top half and row 13 in the bottom half of the 16-row picture.
    QCOMPARE(taken->image.pixel(10, 2), qRgb(255, 255, 0));  // blue, inverted
    QCOMPARE(taken->image.pixel(10, 13), qRgb(0, 255, 255)); // red, inverted
    QCOMPARE(handOver.lastFrameSize(), QSize(64, 32));
}

// Zooming into a frozen picture must show what the camera saw, not the
// screen-sized copy: the freeze keeps one more frame, whole.
void TestFrameHandOver::freezeAfterScaledFrameKeepsAFullOne()
{
    FrameHandOver handOver;
    const auto frame = uniformFrame(40, 20, 9);
    handOver.setShownScale(0.5);
    QVERIFY(handOver.offer(frame.data(), 40, 20));
    // 40x20 at a scale of 0.5 gives 20x10.
    QCOMPARE(handOver.take()->image.size(), QSize(20, 10));

    handOver.setFrozen(true);
    QVERIFY(handOver.isFrozen());
    // The freeze waits for a whole frame: this offer is still accepted and yields the full 40x20
    // picture, and only later offers are dropped.
    QVERIFY(handOver.offer(frame.data(), 40, 20));
    const std::optional<HandedFrame> full = handOver.take();
    QVERIFY(full);
    QCOMPARE(full->image.size(), QSize(40, 20));
    QVERIFY(!handOver.offer(frame.data(), 40, 20));
    QVERIFY(!handOver.take());

    // A whole frame on screen freezes at once.
    handOver.setFrozen(false);
    handOver.setShownScale(1.0);
    QVERIFY(handOver.offer(frame.data(), 40, 20));
    QVERIFY(handOver.take());
    handOver.setFrozen(true);
    QVERIFY(!handOver.offer(frame.data(), 40, 20));
}

// A camera that decodes its frames at the size shown hands over smaller ones:
// the picture is made at the shown size of the camera's whole frame, the frame
// size is the camera's, and a freeze waits for a whole frame.
void TestFrameHandOver::framesDecodedSmaller()
{
    FrameHandOver handOver;
    handOver.setShownScale(0.25);
    const auto decoded = uniformFrame(50, 25, 7);
    // The last argument is the camera's frame size; the 50x25 decoded frame is scaled to 0.25 of
    // 80x40, which is 20x10.
    QVERIFY(handOver.offer(decoded.data(), 50, 25, 0, QSize(80, 40)));
    std::optional<HandedFrame> frame = handOver.take();
    QVERIFY(frame);
    QCOMPARE(frame->frameSize, QSize(80, 40));
    QCOMPARE(frame->image.size(), QSize(20, 10));
    QCOMPARE(frame->image.pixel(5, 5), qRgb(7, 7, 7));
    // Decoded at just the shown size: no scaling.
    const auto exact = uniformFrame(20, 10, 8);
    // The frame size is still 80x40, so no size change is reported.
    QVERIFY(handOver.offer(exact.data(), 20, 10, 0, QSize(80, 40)));
    frame = handOver.take();
    QVERIFY(frame && !frame->sizeChanged);
    QCOMPARE(frame->image.size(), QSize(20, 10));

    handOver.setFrozen(true);
    // The last picture was 20x10, not whole, so the freeze waits: smaller frames are rejected
    // until an 80x40 one arrives.
    QVERIFY(handOver.awaitsWholeFrame());
    QVERIFY(!handOver.offer(exact.data(), 20, 10, 0, QSize(80, 40)));
    QVERIFY(!handOver.take());
    const auto whole = uniformFrame(80, 40, 9);
    QVERIFY(handOver.offer(whole.data(), 80, 40, 0, QSize(80, 40)));
    QVERIFY(!handOver.awaitsWholeFrame());
    QCOMPARE(handOver.take()->image.size(), QSize(80, 40));
}

// Top-down pictures from the library's picture callback: top half blue,
// bottom half red, as the camera's decoder makes them.
void TestFrameHandOver::pictures_data()
{
    // given is the picture's size, sent the camera frame size passed with it (empty means the same
    // as given), shown the expected picture size, and shared whether the taken image reuses the
    // source's pixels.
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QSize>("given");
    QTest::addColumn<QSize>("sent");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("negative");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<bool>("shared");

    // 128x64 at 0.5 is 64x32, the picture's own size, in RGB32 and not negative, so it is handed
    // on without a copy.
    QTest::newRow("decoded at the shown size")
        << QImage::Format_RGB32 << QSize(64, 32) << QSize(128, 64) << 0.5 << false << QSize(64, 32)
        << true;
    // 128x64 at 0.25 is 32x16, so the 64x32 picture is scaled into a new buffer.
    QTest::newRow("decoded a little larger")
        << QImage::Format_RGB32 << QSize(64, 32) << QSize(128, 64) << 0.25 << false << QSize(32, 16)
        << false;
    QTest::newRow("negative") << QImage::Format_RGB32 << QSize(64, 32) << QSize() << 1.0 << true
                              << QSize(64, 32) << false;
    QTest::newRow("negative, scaled") << QImage::Format_RGB32 << QSize(64, 32) << QSize() << 0.5
                                      << true << QSize(32, 16) << false;
    // The 24-bit rows are converted to RGB32, so their pixels are never shared.
    QTest::newRow("24-bit whole") << QImage::Format_BGR888 << QSize(64, 32) << QSize() << 1.0
                                  << false << QSize(64, 32) << false;
    QTest::newRow("24-bit scaled, negative") << QImage::Format_BGR888 << QSize(64, 32) << QSize()
                                             << 0.5 << true << QSize(32, 16) << false;
}

void TestFrameHandOver::pictures()
{
    QFETCH(QImage::Format, format);
    QFETCH(QSize, given);
    QFETCH(QSize, sent);
    QFETCH(double, scale);
    QFETCH(bool, negative);
    QFETCH(QSize, shown);
    QFETCH(bool, shared);
    QImage source(given, format);
    source.fill(Qt::red);
    for (int y = 0; y < given.height() / 2; ++y)
        for (int x = 0; x < given.width(); ++x)
            source.setPixel(x, y, qRgb(0, 0, 255));
    // A deep copy, so the final comparison can detect any write into the library's picture.
    const QImage before = source.copy();

    FrameHandOver handOver;
    handOver.setShownScale(scale);
    handOver.setNegative(negative);
    QVERIFY(handOver.offerPicture(source, 0, sent));
    const std::optional<HandedFrame> taken = handOver.take();
    QVERIFY(taken);
    QCOMPARE(taken->image.format(), QImage::Format_RGB32);
    QCOMPARE(taken->image.size(), shown);
    QCOMPARE(taken->frameSize, sent.isEmpty() ? given : sent);
    QVERIFY(taken->capturedUs > 0);
    QCOMPARE(taken->image.constBits() == source.constBits(), shared);
    const QRgb blue = negative ? qRgb(255, 255, 0) : qRgb(0, 0, 255);
    const QRgb red = negative ? qRgb(0, 255, 255) : qRgb(255, 0, 0);
    // Samples a third across and an eighth from the top and from the bottom, well inside each half
    // and away from the border that scaling blends.
    QCOMPARE(taken->image.pixel(shown.width() / 3, shown.height() / 8), blue);
    QCOMPARE(taken->image.pixel(shown.width() / 3, shown.height() * 7 / 8), red);
    // The library's picture stays as it was.
    QCOMPARE(source, before);

    // A freeze keeps a whole frame: a smaller picture waits for one.
    handOver.setFrozen(true);
    const QSize whole = sent.isEmpty() ? given : sent;
    // A wait for a whole frame begins exactly when the last picture was smaller than the camera's
    // frame.
    QCOMPARE(handOver.awaitsWholeFrame(), shown != whole);
    if (whole != given)
        QVERIFY(!handOver.offerPicture(source, 0, sent));
    if (handOver.awaitsWholeFrame()) {
        QImage wholePicture(whole, format);
        wholePicture.fill(Qt::green);
        QVERIFY(handOver.offerPicture(wholePicture, 0, sent));
        QCOMPARE(handOver.take()->image.size(), whole);
    }
    // Once a whole frame is kept, or none was awaited, the freeze rejects every further picture.
    QVERIFY(!handOver.offerPicture(source, 0, sent));
}

// The capture thread offers uniform frames as fast as it can, changing size now
// and then, while this thread takes them. Every picture taken must be whole (one
// value, one size) and newer than the one before; notifications and takes pair up.
void TestFrameHandOver::stress()
{
    FrameHandOver handOver;
    constexpr int Frames = 3000;
    std::atomic<int> notifications{0};
    std::atomic<bool> done{false};
    std::thread camera([&] {
        std::vector<unsigned char> frame;
        for (int i = 1; i <= Frames; ++i) {
            // The size switches at i = 500, 1000, 1500, 2000, 2500 and 3000; with the first frame
            // that makes at most seven size changes.
            const bool large = (i / 500) % 2 == 1;
            const int w = large ? 160 : 64;
            const int h = large ? 120 : 48;
            // The value changes from frame to frame, so a picture mixing two frames would hold two
            // values.
            frame.assign(std::size_t(w) * h * 3, uchar(i % 251));
            if (handOver.offer(frame.data(), w, h))
                notifications.fetch_add(1);
        }
        done.store(true);
    });

    int takes = 0;
    int sizeChanges = 0;
    QSize lastSize;
    while (true) {
        // done is read before take(): if it was already set and take() then finds nothing, the
        // last offer has been taken and no frame is left when the loop ends.
        const bool finished = done.load();
        std::optional<HandedFrame> frame = handOver.take();
        if (frame) {
            ++takes;
            const QImage& image = frame->image;
            QVERIFY(image.size() == QSize(64, 48) || image.size() == QSize(160, 120));
            const QRgb first = image.pixel(0, 0);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != first)
                        QFAIL("torn frame");
            if (frame->sizeChanged)
                ++sizeChanges;
            else
                QCOMPARE(image.size(), lastSize);
            lastSize = image.size();
        } else if (finished) {
            break;
        } else {
            std::this_thread::yield();
        }
    }
    camera.join();
    // Every true returned by offer() pairs with exactly one successful take().
    QCOMPARE(notifications.load(), takes);
    QVERIFY(sizeChanges >= 1 && sizeChanges <= 7);
    QCOMPARE(handOver.lastFrameSize(), lastSize);
}

QTEST_GUILESS_MAIN(TestFrameHandOver)
#include "tst_framehandover.moc"
