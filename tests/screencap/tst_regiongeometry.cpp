/*
 * Table tests for the geometry and text helpers on a 1920×1080 screen: the rectangle a drag makes,
 * the topmost window under a point, where a 220×40 timer is placed beside the recorded area, the
 * video size RecordingFile::videoSize chooses, and the texts for elapsed time and file size.
 */
#include "screencap/recordingfile.h"
#include "screencap/regiongeometry.h"

#include <QtTest>

class TestRegionGeometry : public QObject
{
    Q_OBJECT

private slots:
    void dragRectangleCoversBothCorners_data();
    void dragRectangleCoversBothCorners();
    void windowUnderThePointIsTheTopmost_data();
    void windowUnderThePointIsTheTopmost();
    void timerStaysOutOfTheRecording_data();
    void timerStaysOutOfTheRecording();
    void videoFitsFullHd_data();
    void videoFitsFullHd();
    void texts();
};

void TestRegionGeometry::dragRectangleCoversBothCorners_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("expected");
    const QRect none;
    // Both corners are included: 10 through 109 spans 100 pixels.
    QTest::newRow("down right") << QPoint(10, 20) << QPoint(109, 219) << QRect(10, 20, 100, 200);
    QTest::newRow("up left") << QPoint(109, 219) << QPoint(10, 20) << QRect(10, 20, 100, 200);
    // Cut to the screen: 1800 through 1919 is 120 wide, and 1000 through 1079 is 80 tall.
    QTest::newRow("off the screen")
        << QPoint(1800, 1000) << QPoint(2500, 1500) << QRect(1800, 1000, 120, 80);
    // Drags of 3×2 and 451×6 pixels, corners included, both give a null rectangle.
    QTest::newRow("a click") << QPoint(50, 50) << QPoint(52, 51) << none;
    QTest::newRow("a line") << QPoint(50, 50) << QPoint(500, 55) << none;
}

void TestRegionGeometry::dragRectangleCoversBothCorners()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, expected);
    QCOMPARE(dragRectangle(from, to, QRect(0, 0, 1920, 1080)), expected);
}

void TestRegionGeometry::windowUnderThePointIsTheTopmost_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("only the lower") << QPoint(10, 10) << QRect(0, 0, 800, 600);
    // (500,400) lies in the first two windows; the later one in the list is on top.
    QTest::newRow("both: the upper") << QPoint(500, 400) << QRect(400, 300, 800, 600);
    // The third window reaches 2300 across and 1500 down, so it is cut to 420×180.
    QTest::newRow("upper, cut to the screen") << QPoint(1900, 1000) << QRect(1500, 900, 420, 180);
    // (1000,100) is right of the first window and above the second.
    QTest::newRow("none") << QPoint(1000, 100) << QRect();
}

void TestRegionGeometry::windowUnderThePointIsTheTopmost()
{
    QFETCH(QPoint, point);
    QFETCH(QRect, expected);
    const QList<QRect> bottomToTop{QRect(0, 0, 800, 600), QRect(400, 300, 800, 600),
                                   QRect(1500, 900, 800, 600)};
    QCOMPARE(windowRectangleAt(bottomToTop, point, QRect(0, 0, 1920, 1080)), expected);
}

void TestRegionGeometry::timerStaysOutOfTheRecording_data()
{
    QTest::addColumn<QRect>("recorded");
    QTest::addColumn<bool>("outside");
    QTest::newRow("whole screen: cannot") << QRect(0, 0, 1920, 1080) << false;
    QTest::newRow("left half") << QRect(0, 0, 960, 1080) << true;
    QTest::newRow("top right, room above? no; beside? no") << QRect(200, 0, 1720, 1000) << false;
    QTest::newRow("below the corner") << QRect(1000, 200, 920, 800) << true;
    QTest::newRow("top right quarter, room left? corner taken") << QRect(960, 0, 960, 540) << false;
}

void TestRegionGeometry::timerStaysOutOfTheRecording()
{
    QFETCH(QRect, recorded);
    QFETCH(bool, outside);
    const QRect screen(0, 0, 1920, 1080);
    const QSize timer(220, 40);
    const QRect place = timerPlacement(timer, recorded, screen);
    // Only the size, containment in the screen and overlap with the recording are checked, not the
    // exact spot.
    QCOMPARE(place.size(), timer);
    QVERIFY(screen.contains(place));
    QCOMPARE(!place.intersects(recorded), outside);
}

void TestRegionGeometry::videoFitsFullHd_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("video");
    QTest::newRow("1080p as is") << QSize(1920, 1080) << QSize(1920, 1080);
    QTest::newRow("smaller as is") << QSize(1366, 768) << QSize(1366, 768);
    // Each odd side loses one pixel to become even.
    QTest::newRow("odd sides even") << QSize(801, 601) << QSize(800, 600);
    QTest::newRow("4K halved") << QSize(3840, 2160) << QSize(1920, 1080);
    // 5120/1920 ≈ 2.667, which scales the height of 1440 down to 540.
    QTest::newRow("wide: by width") << QSize(5120, 1440) << QSize(1920, 540);
    // 1080 × 1080/1920 = 607.5, which becomes the even width 606.
    QTest::newRow("tall: by height") << QSize(1080, 1920) << QSize(606, 1080);
}

void TestRegionGeometry::videoFitsFullHd()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, video);
    QCOMPARE(RecordingFile::videoSize(screen), video);
}

void TestRegionGeometry::texts()
{
    QCOMPARE(elapsedText(0), QStringLiteral("00:00"));
    // 61999 ms shows 01:01, because the partial second is dropped.
    QCOMPARE(elapsedText(61999), QStringLiteral("01:01"));
    QCOMPARE(elapsedText(45 * 60000 + 3000), QStringLiteral("45:03"));
    // Hours appear only from one hour on: 3723000 ms is 1 h 2 min 3 s.
    QCOMPARE(elapsedText(3723000), QStringLiteral("1:02:03"));
    // Input is in bytes: a single byte still shows as 1 KB, MB take one decimal and GB take two.
    QCOMPARE(sizeText(1), QStringLiteral("1 KB"));
    QCOMPARE(sizeText(5 * 1024 * 1024 + 512 * 1024), QStringLiteral("5.5 MB"));
    QCOMPARE(sizeText(qint64(3) * 1024 * 1024 * 1024), QStringLiteral("3.00 GB"));
}

QTEST_GUILESS_MAIN(TestRegionGeometry)
#include "tst_regiongeometry.moc"
