// Whole frames decoded on several threads come back in the order the camera
// sent them, damaged ones in their place, at the size asked for; a decoder
// that goes away with frames on the way waits for its threads.

#include "cameralib/devices/v4l2/orderedjpegdecoder.h"
#include "cameralib/outputs/imagewriter.h"

#include <QTest>

#include <chrono>

namespace {

// Frame i: its own width, so that the order shows in the sizes; every third
// one large, so that the threads finish out of order.
QByteArray frameJpeg(int i)
{
    QImage picture(QSize(64 + 8 * i, i % 3 == 0 ? 960 : 48), QImage::Format_BGR888);
    picture.fill(QColor(10 * i, 100, 200));
    return ImageWriter::encodeJpeg(picture, 85);
}

std::chrono::steady_clock::time_point inSeconds(int s)
{
    return std::chrono::steady_clock::now() + std::chrono::seconds(s);
}

} // namespace

class TestOrderedJpegDecoder : public QObject
{
    Q_OBJECT

private slots:
    void framesComeInOrder_data();
    void framesComeInOrder();
    void goesAwayWithFramesOnTheWay();
};

void TestOrderedJpegDecoder::framesComeInOrder_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("three threads") << 3;
}

void TestOrderedJpegDecoder::framesComeInOrder()
{
    QFETCH(int, threads);
    OrderedJpegDecoder decoder(threads);
    QVERIFY(!decoder.pop(inSeconds(0)));
    constexpr int Frames = 12;
    constexpr int Damaged = 5;
    for (int i = 0; i < Frames; ++i) {
        const QByteArray jpeg = i == Damaged ? frameJpeg(i).left(200) : frameJpeg(i);
        decoder.push(jpeg, QSize(), 1000 + i);
    }
    QCOMPARE(decoder.pending(), Frames);
    for (int i = 0; i < Frames; ++i) {
        const std::optional<OrderedJpegDecoder::Frame> frame = decoder.pop(inSeconds(10));
        QVERIFY(frame);
        QCOMPARE(frame->timeUs, qint64(1000 + i));
        if (i == Damaged) {
            QVERIFY(frame->picture.isNull());
            continue;
        }
        QCOMPARE(frame->picture.width(), 64 + 8 * i);
        QCOMPARE(frame->sentSize, frame->picture.size());
        QCOMPARE(frame->jpeg, frameJpeg(i));
    }
    QCOMPARE(decoder.pending(), 0);

    // Decoded at the size asked for, the sent size kept.
    decoder.push(frameJpeg(3), QSize(44, 240), 1);
    const std::optional<OrderedJpegDecoder::Frame> small = decoder.pop(inSeconds(10));
    QVERIFY(small);
    QCOMPARE(small->sentSize, QSize(88, 960));
    QCOMPARE(small->picture.size(), QSize(44, 480));
}

void TestOrderedJpegDecoder::goesAwayWithFramesOnTheWay()
{
    auto decoder = std::make_unique<OrderedJpegDecoder>(2);
    for (int i = 0; i < 6; ++i)
        decoder->push(frameJpeg(i), QSize(), i);
    decoder.reset();
}

QTEST_GUILESS_MAIN(TestOrderedJpegDecoder)
#include "tst_orderedjpegdecoder.moc"
