// The one presentation of a frame that preview and captures share: where a
// marker ends up under turn, mirror and zoom, and that the coordinate mapping
// agrees with the picture.

#include "cameralib/picturestate.h"

#include "cameratestsupport.h"

#include <QTest>

// Lets PictureState be a column of QTest data tables.
Q_DECLARE_METATYPE(PictureState)

namespace {

// 400x300, red marker at x 40..79, y 30..59 (centre 60, 45).
QImage source()
{
    return markerPicture(QSize(400, 300), QRect(40, 30, 40, 30))
        .convertToFormat(QImage::Format_BGR888);
}

// With only turns given, the state has no mirror, no zoom and a centred zoom point.
PictureState state(int turns, bool mirror = false, double zoom = 1.0,
                   QPointF centre = QPointF(0.5, 0.5))
{
    PictureState s;
    s.quarterTurns = turns;
    s.mirror = mirror;
    s.zoom = zoom;
    s.zoomCentre = centre;
    return s;
}

} // namespace

class TestPictureState : public QObject
{
    Q_OBJECT

private slots:
    void markerFollowsTheState_data();
    void markerFollowsTheState();
    void zoomedAwayMarkerIsGone();
    void negativeAndBlackWhite();
    void previewPictureFitsBounds();
    void fit_data();
    void fit();
};

void TestPictureState::markerFollowsTheState_data()
{
    QTest::addColumn<PictureState>("s");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPointF>("marker");
    // Worked points for the marker centre (60, 45) in 400x300: turned right, (x, y) goes to (300 -
    // y, x) = (255, 60); upside down to (340, 255); left to (y, 400 - x) = (45, 340); -1 turn
    // counts as 3.
    QTest::newRow("as it is") << state(0) << QSize(400, 300) << QPointF(60, 45);
    QTest::newRow("right") << state(1) << QSize(300, 400) << QPointF(255, 60);
    QTest::newRow("upside down") << state(2) << QSize(400, 300) << QPointF(340, 255);
    QTest::newRow("left") << state(3) << QSize(300, 400) << QPointF(45, 340);
    QTest::newRow("left as -1") << state(-1) << QSize(300, 400) << QPointF(45, 340);
    // Mirror is applied before the turn: mirrored (340, 45), then turned right, gives (300 - 45,
    // 340) = (255, 340).
    QTest::newRow("mirror") << state(0, true) << QSize(400, 300) << QPointF(340, 45);
    QTest::newRow("mirror, right") << state(1, true) << QSize(300, 400) << QPointF(255, 340);
    // Zoom 2 shows a 200x150 window; centre (0.25, 0.25) puts it at the top-left corner, where the
    // marker keeps its coordinates, and a centre of (0, 0) lands on the same window.
    QTest::newRow("zoom 2 top-left")
        << state(0, false, 2.0, {0.25, 0.25}) << QSize(200, 150) << QPointF(60, 45);
    QTest::newRow("zoom 2 past the corner")
        << state(0, false, 2.0, {0.0, 0.0}) << QSize(200, 150) << QPointF(60, 45);
    // The 200x150 window turned right: (150 - 45, 60) = (105, 60).
    QTest::newRow("zoom 2 top-left, right")
        << state(1, false, 2.0, {0.25, 0.25}) << QSize(150, 200) << QPointF(105, 60);
    // 50x38 is 400x300 divided by 8, rounded; centre (0.15, 0.15) is the marker centre (60, 45),
    // so it lands mid-picture at (25, 19).
    QTest::newRow("zoom beyond the limit")
        << state(0, false, 100.0, {0.15, 0.15}) << QSize(50, 38) << QPointF(25, 19);
}

void TestPictureState::markerFollowsTheState()
{
    QFETCH(PictureState, s);
    QFETCH(QSize, size);
    QFETCH(QPointF, marker);
    const QImage out = applyPictureState(source(), s);
    QCOMPARE(out.size(), size);
    QCOMPARE(presentedSize(QSize(400, 300), s), size);
    QVERIFY(isRed(out.pixelColor(marker.toPoint())));
    // The mapping puts the marker's centre where the picture has it.
    const QPointF mapped = pictureStateTransform(QSize(400, 300), s).map(QPointF(60, 45));
    QVERIFY2(QLineF(mapped, marker).length() < 1.01,
             qPrintable(QStringLiteral("%1,%2").arg(mapped.x()).arg(mapped.y())));
}

void TestPictureState::zoomedAwayMarkerIsGone()
{
    // The default centre gives the window x 100..299, y 75..224, which the marker (x 40..79, y
    // 30..59) lies wholly outside, so no sampled pixel is red.
    const QImage out = applyPictureState(source(), state(0, false, 2.0));
    QCOMPARE(out.size(), QSize(200, 150));
    for (int y = 0; y < out.height(); y += 5)
        for (int x = 0; x < out.width(); x += 5)
            QVERIFY(!isRed(out.pixelColor(x, y)));
}

void TestPictureState::negativeAndBlackWhite()
{
    PictureState s;
    s.negative = true;
    const QColor inverted = applyPictureState(source(), s).pixelColor(60, 45);
    // The red marker (255, 0, 0) inverts to (0, 255, 255).
    QCOMPARE(inverted, QColor(0, 255, 255));

    s = PictureState();
    s.blackWhite = true;
    const QImage bw = applyPictureState(source(), s);
    QCOMPARE(bw.format(), QImage::Format_BGR888);
    QCOMPARE(bw.pixelColor(10, 10), QColor(Qt::white));
    for (int y = 0; y < bw.height(); y += 3)
        for (int x = 0; x < bw.width(); x += 3) {
            const QColor c = bw.pixelColor(x, y);
            // Every sampled pixel must be pure black or pure white, with the format kept.
            QVERIFY(isGrey(c, 0) && (c.red() == 0 || c.red() == 255));
        }
}

void TestPictureState::previewPictureFitsBounds()
{
    // Turned right the 400x300 frame is 300x400; in 200x200 that is 150x200.
    // The same from a frame decoded for the screen (RGB32).
    for (const QImage& frame : {source(), source().convertToFormat(QImage::Format_RGB32)}) {
        const QImage small = renderPictureToFit(frame, state(1), QSize(200, 200));
        QCOMPARE(small.size(), QSize(150, 200));
        // Turned right the marker centre is (255, 60) in 300x400; halved to fit, that is (127.5,
        // 30).
        QVERIFY(isRed(small.pixelColor(127, 30)));
        // Mirrored, the marker is on the other side.
        const QImage mirrored = renderPictureToFit(frame, state(0, true), QSize(200, 150));
        QCOMPARE(mirrored.size(), QSize(200, 150));
        // Mirrored centre (340, 45) halved is (170, 22.5); (30, 22) is where the unmirrored marker
        // would be.
        QVERIFY(isRed(mirrored.pixelColor(200 - 30, 22)));
        QVERIFY(!isRed(mirrored.pixelColor(30, 22)));
    }
    // A null frame gives a null picture.
    QVERIFY(renderPictureToFit(QImage(), state(0), QSize(10, 10)).isNull());
}

void TestPictureState::fit_data()
{
    QTest::addColumn<QSizeF>("picture");
    QTest::addColumn<QSizeF>("bounds");
    QTest::addColumn<QRectF>("expected");
    // Scale 1020/1200 = 0.85 gives 1360x1020, centred at (1920 - 1360) / 2 = 280; the next row
    // halves to 960x540 at (720 - 540) / 2 = 90, and the third scales up four times.
    QTest::newRow("bars left and right")
        << QSizeF(1600, 1200) << QSizeF(1920, 1020) << QRectF(280, 0, 1360, 1020);
    QTest::newRow("bars above and below")
        << QSizeF(1920, 1080) << QSizeF(960, 720) << QRectF(0, 90, 960, 540);
    QTest::newRow("enlarged") << QSizeF(160, 120) << QSizeF(640, 480) << QRectF(0, 0, 640, 480);
    QTest::newRow("empty picture") << QSizeF() << QSizeF(10, 10) << QRectF();
}

void TestPictureState::fit()
{
    QFETCH(QSizeF, picture);
    QFETCH(QSizeF, bounds);
    QFETCH(QRectF, expected);
    QCOMPARE(fitRect(picture, bounds), expected);
}

QTEST_GUILESS_MAIN(TestPictureState)
#include "tst_picturestate.moc"
