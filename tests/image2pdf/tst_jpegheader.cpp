/*
 * Tests JpegHeader::read, which walks a JPEG's marker segments from the start-of-image marker to
 * the first frame header. It reports the picture size and component count, or an invalid header.
 * The helpers build streams from segments: a 0xff marker, a big-endian length that counts its own
 * two bytes, then the body. The rows cover the accepted frame kinds and each way a stream can be
 * cut, misordered or unsupported, and the last test feeds it what QImageWriter produces.
 */
#include "image2pdf/jpegheader.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtTest>

namespace {

QByteArray segment(unsigned char marker, const QByteArray& body)
{
    // A body of 14 bytes gives a length of 16, written as 0x00 0x10.
    QByteArray bytes("\xff", 1);
    bytes.append(char(marker));
    const int length = int(body.size()) + 2;
    bytes.append(char(length >> 8)).append(char(length & 0xff));
    return bytes + body;
}

// A frame header: precision, height, width, then three bytes per component.
QByteArray frame(unsigned char marker, int precision, QSize size, int components)
{
    QByteArray body;
    body.append(char(precision));
    body.append(char(size.height() >> 8)).append(char(size.height() & 0xff));
    body.append(char(size.width() >> 8)).append(char(size.width() & 0xff));
    body.append(char(components));
    for (int c = 0; c < components; ++c)
        body.append(char(c + 1)).append('\x11').append('\0');
    return segment(marker, body);
}

const QByteArray kStart("\xff\xd8", 2);
const QByteArray kApp0 = segment(0xe0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
// A segment with marker 0xdb and 65 body bytes, placed before the frame as tables are.
const QByteArray kTables = segment(0xdb, QByteArray(65, '\1'));
// A scan header followed by 16 bytes of scan data.
const QByteArray kScan = segment(0xda, QByteArray("\1\1\0\0\x3f\0", 6)) + QByteArray(16, '\x55');

} // namespace

class TstJpegHeader : public QObject
{
    Q_OBJECT
private slots:
    void readsFrameHeader_data();
    void readsFrameHeader();
    void readsWhatTheJpegWriterWrites();
};

void TstJpegHeader::readsFrameHeader_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<QSize>("size"); // invalid: refused
    QTest::addColumn<int>("components");

    const QSize size(3840, 2160);
    const QByteArray rgb = frame(0xc0, 8, size, 3);
    QTest::newRow("baseline") << kStart + kApp0 + kTables + rgb + kScan << size << 3;
    QTest::newRow("extended grey") << kStart + frame(0xc1, 8, {7, 5}, 1) + kScan << QSize(7, 5) << 1;
    // The largest 16-bit height, 65535, must be read back unchanged.
    QTest::newRow("progressive cmyk") << kStart + frame(0xc2, 8, {1, 65535}, 4) << QSize(1, 65535)
                                      << 4;
    // Frame markers 0xc0, 0xc1, 0xc2 and 0xc9 are accepted, while 0xc3 and 0xc5 below are refused.
    QTest::newRow("arithmetic") << kStart + frame(0xc9, 8, size, 3) << size << 3;
    // Extra 0xff fill bytes before a marker, and a restart marker without a length, are skipped.
    QTest::newRow("fill bytes and restart marker before the frame")
        << kStart + QByteArray("\xff\xff\xff\xd0", 4) + kTables + rgb << size << 3;

    const QSize refused;
    QTest::newRow("empty") << QByteArray() << refused << 0;
    QTest::newRow("no start of image") << kApp0 + rgb << refused << 0;
    QTest::newRow("start only") << kStart << refused << 0;
    QTest::newRow("cut inside a length") << kStart + QByteArray("\xff\xe0\x00", 3) << refused << 0;
    // The first 10 bytes of kApp0 keep its length of 16 but only 6 body bytes.
    QTest::newRow("length past the end") << kStart + kApp0.left(10) << refused << 0;
    // A length of 1 is below the two bytes it occupies.
    QTest::newRow("length below its own two bytes")
        << kStart + QByteArray("\xff\xe0\x00\x01", 4) + rgb << refused << 0;
    // Four body bytes cannot hold the precision, height, width and component count.
    QTest::newRow("frame header too short")
        << kStart + segment(0xc0, QByteArray("\x08\x00\x10\x00", 4)) << refused << 0;
    // One stray byte where a 0xff marker is expected.
    QTest::newRow("bytes between segments") << kStart + kApp0 + "x" + rgb << refused << 0;
    QTest::newRow("scan before the frame") << kStart + kScan + rgb << refused << 0;
    QTest::newRow("end before the frame")
        << kStart + QByteArray("\xff\xd9", 2) + rgb << refused << 0;
    // Only 8-bit precision is read.
    QTest::newRow("12-bit samples") << kStart + frame(0xc1, 12, size, 3) << refused << 0;
    QTest::newRow("lossless") << kStart + frame(0xc3, 8, size, 3) << refused << 0;
    QTest::newRow("hierarchical") << kStart + frame(0xc5, 8, size, 3) << refused << 0;
    // One or three components are accepted here, and four above, but two are not.
    QTest::newRow("two components") << kStart + frame(0xc0, 8, size, 2) << refused << 0;
    // A zero height is refused, even though the stream could give the height later.
    QTest::newRow("height given later") << kStart + frame(0xc0, 8, {640, 0}, 3) << refused << 0;
    QTest::newRow("no width") << kStart + frame(0xc0, 8, {0, 480}, 3) << refused << 0;
}

void TstJpegHeader::readsFrameHeader()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(QSize, size);
    QFETCH(int, components);
    const JpegHeader header = JpegHeader::read(jpeg);
    // An invalid expected size stands for a refused stream, so validity must agree with it.
    QCOMPARE(header.isValid(), size.isValid());
    if (size.isValid()) {
        QCOMPARE(header.size(), size);
        QCOMPARE(header.components(), components);
    }
}

// The pictures the program itself encodes, grey and colour.
void TstJpegHeader::readsWhatTheJpegWriterWrites()
{
    for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_Grayscale8}) {
        QImage image(321, 123, format);
        image.fill(Qt::gray);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(QImageWriter(&buffer, "jpeg").write(image));
        const JpegHeader header = JpegHeader::read(buffer.data());
        QVERIFY(header.isValid());
        QCOMPARE(header.size(), image.size());
        QCOMPARE(header.components(), format == QImage::Format_Grayscale8 ? 1 : 3);
    }
}

QTEST_GUILESS_MAIN(TstJpegHeader)
#include "tst_jpegheader.moc"
