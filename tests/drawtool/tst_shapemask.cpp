/*
 * Checks that ShapeMask::bitmapRows packs image rows into a one-bit mask in either bit order, one
 * bit per pixel, each row padded to a multiple of 32 bits, with any pixel of nonzero alpha counted
 * as set.
 */
#include "drawtool/shapemask.h"

#include <QtTest>

class TestShapeMask : public QObject
{
    Q_OBJECT

private slots:
    void bitmapRows_data();
    void bitmapRows();
};

void TestShapeMask::bitmapRows_data()
{
    QTest::addColumn<bool>("lsbFirst");
    QTest::addColumn<QByteArray>("firstRow");
    // Pixels 0, 9 and 33 set in a 40-pixel row: 8 bytes with 32-bit padding.
    QTest::newRow("lsb first") << true << QByteArray::fromHex("0102000002000000");
    QTest::newRow("msb first") << false << QByteArray::fromHex("8040000040000000");
}

void TestShapeMask::bitmapRows()
{
    QFETCH(bool, lsbFirst);
    QFETCH(QByteArray, firstRow);

    QImage image(40, 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int x : {0, 9, 33})
        image.setPixel(x, 1, qRgba(255, 0, 0, 255));
    image.setPixel(5, 2, qRgba(1, 0, 0, 1)); // faint, but shown
    const QByteArray bits = ShapeMask::bitmapRows(image, 1, 2, lsbFirst);
    // Only rows 1 and 2 come back, and row 0 is left out: 40 pixels fill 5 bytes, padded to 8, and
    // 2 × 8 = 16.
    QCOMPARE(bits.size(), 16);
    QCOMPARE(bits.left(8), firstRow);
    // Pixel 5 of row 2 sits in that row's first byte, which is bit 5: 0x20 counted from the low
    // end, 0x04 from the high end.
    QCOMPARE(bits.at(8), char(lsbFirst ? 0x20 : 0x04));
    QCOMPARE(bits.mid(9), QByteArray(7, '\0'));
}

QTEST_GUILESS_MAIN(TestShapeMask)
#include "tst_shapemask.moc"
