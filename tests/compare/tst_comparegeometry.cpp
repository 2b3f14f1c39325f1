/*
 * Table-driven checks of the compare screen's layout arithmetic. compareCellRects splits an area
 * into cells, cellLiveFit places a camera frame in a cell for a rotation, isUsableFit tells
 * whether a fit can be drawn, and compareWheelFactor turns a wheel event into a zoom step. Each
 * _data slot builds rows that the slot of the same name fetches and compares against the real
 * functions.
 */
#include "compare/comparegeometry.h"

#include <QTest>
#include <QWheelEvent>

class TestCompareGeometry : public QObject
{
    Q_OBJECT

private slots:
    void cellRects_data();
    void cellRects();
    void liveFit_data();
    void liveFit();
    void emptyPictureHasNoFit();
    void wheelFactor_data();
    void wheelFactor();
};

void TestCompareGeometry::cellRects_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<QRect>>("rects");

    // The cells share the width less 132: here 1052 - 132 = 920. One cell takes it all at x 60;
    // two take 460 each at x 60 and 520; three take 306 each at x 60, 366 and 672.
    const QSize area(1052, 700);
    QTest::newRow("1") << area << 1 << QList<QRect>{{60, 0, 920, 700}};
    QTest::newRow("2") << area << 2 << QList<QRect>{{60, 0, 460, 700}, {520, 0, 460, 700}};
    QTest::newRow("3") << area << 3
                       << QList<QRect>{{60, 0, 306, 700}, {366, 0, 306, 700}, {672, 0, 306, 700}};
    // Four cells form a 2x2 grid of 460x350, and sixteen form a 4x4 grid of 230x175, all starting
    // at x 60.
    QTest::newRow("4") << area << 4
                       << QList<QRect>{{60, 0, 460, 350},
                                       {520, 0, 460, 350},
                                       {60, 350, 460, 350},
                                       {520, 350, 460, 350}};
    QList<QRect> sixteen;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            sixteen << QRect(60 + c * 230, r * 175, 230, 175);
    QTest::newRow("16") << area << 16 << sixteen;
    // Divisions truncate: 1789 - 132 = 1657 gives 552 per third.
    QTest::newRow("3 with remainder")
        << QSize(1789, 1001) << 3
        << QList<QRect>{{60, 0, 552, 1001}, {612, 0, 552, 1001}, {1164, 0, 552, 1001}};
    // Counts without a layout give an empty list rather than a best guess.
    QTest::newRow("5 is no layout") << area << 5 << QList<QRect>{};
    QTest::newRow("0 is no layout") << area << 0 << QList<QRect>{};
    // 100 - 132 is negative, so the width is clamped to 0 and both cells sit at x 60 with the full
    // height.
    QTest::newRow("narrower than the margins")
        << QSize(100, 50) << 2 << QList<QRect>{{60, 0, 0, 50}, {60, 0, 0, 50}};
}

void TestCompareGeometry::cellRects()
{
    QFETCH(QSize, area);
    QFETCH(int, count);
    QFETCH(QList<QRect>, rects);
    QCOMPARE(compareCellRects(count, area), rects);
}

void TestCompareGeometry::liveFit_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("cell");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QRect>("fitted");
    QTest::addColumn<int>("quarterTurn");
    QTest::addColumn<float>("turnZoom");

    // 1280x720 is wider than a 894x1040 cell: full width, centred vertically.
    const QRect cell(0, 0, 894, 1040);
    // The scale 894 / 1280 makes the 720 rows about 503 high, centred from row 268 to row 771.
    const QRect wide(QPoint(0, 268), QPoint(893, 771));
    QTest::newRow("0 degrees") << QSize(1280, 720) << cell << 0 << wide << 0 << 1.0f;
    // A quarter turn changes only quarterTurn (1 for 90, -1 for 270) and turnZoom. The fitted
    // rectangle stays the unrotated one, and 180 counts as no turn.
    QTest::newRow("90 turns right") << QSize(1280, 720) << cell << 90 << wide << 1 << 1.2f;
    QTest::newRow("180 stays") << QSize(1280, 720) << cell << 180 << wide << 0 << 1.0f;
    QTest::newRow("270 turns left") << QSize(1280, 720) << cell << 270 << wide << -1 << 1.2f;
    // 640x480 is narrower than a 460x240 cell: full height, centred horizontally.
    QTest::newRow("narrow picture") << QSize(640, 480) << QRect(0, 0, 460, 240) << 0
                                    << QRect(QPoint(70, 0), QPoint(390, 239)) << 0 << 1.0f;
}

void TestCompareGeometry::liveFit()
{
    QFETCH(QSize, frame);
    QFETCH(QRect, cell);
    QFETCH(int, rotation);
    QFETCH(QRect, fitted);
    QFETCH(int, quarterTurn);
    QFETCH(float, turnZoom);

    const CellLiveFit live = cellLiveFit(frame, cell, rotation);
    QCOMPARE(QRect(QPoint(live.fit.left, live.fit.top), QPoint(live.fit.right, live.fit.bottom)),
             fitted);
    // The scale must agree with the fitted width (right edge inclusive) over the frame width, so
    // the rectangle and the scale describe the same fit.
    QCOMPARE(live.fit.scale, float(fitted.width()) / float(frame.width()));
    QCOMPARE(live.quarterTurn, quarterTurn);
    QCOMPARE(live.turnZoom, turnZoom);
    QVERIFY(isUsableFit(frame, live.fit));
}

void TestCompareGeometry::emptyPictureHasNoFit()
{
    // A null size, a zero width or a zero height gives a fit that isUsableFit rejects, even with a
    // quarter turn. An empty cell does the same with a good picture.
    for (const QSize& picture : {QSize(), QSize(0, 480), QSize(640, 0)})
        QVERIFY(!isUsableFit(picture, cellLiveFit(picture, QRect(0, 0, 400, 300), 90).fit));
    QVERIFY(!isUsableFit(QSize(640, 480), cellLiveFit(QSize(640, 480), QRect(), 0).fit));
}

void TestCompareGeometry::wheelFactor_data()
{
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<Qt::ScrollPhase>("phase");
    QTest::addColumn<float>("factor");

    QTest::newRow("up zooms in") << QPoint(0, 120) << Qt::NoScrollPhase << 1.2f;
    // Down gives 1 / 1.2. Any delta that is not upward, zero included, zooms out.
    QTest::newRow("down zooms out") << QPoint(0, -120) << Qt::NoScrollPhase << 0.8333333f;
    QTest::newRow("delta 0 zooms out") << QPoint(0, 0) << Qt::NoScrollPhase << 0.8333333f;
    QTest::newRow("sideways wheel counts") << QPoint(120, 0) << Qt::NoScrollPhase << 1.2f;
    // Touchpad phases begin and end without a step, so the factor is 1.
    QTest::newRow("touchpad scroll begin is no step") << QPoint(0, 0) << Qt::ScrollBegin << 1.0f;
    QTest::newRow("touchpad scroll end is no step") << QPoint(0, 0) << Qt::ScrollEnd << 1.0f;
}

void TestCompareGeometry::wheelFactor()
{
    QFETCH(QPoint, angleDelta);
    QFETCH(Qt::ScrollPhase, phase);
    QFETCH(float, factor);
    // An event at (10, 10) with no pixel delta, the row's angle delta and phase, and no inversion.
    const QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), angleDelta, Qt::NoButton,
                            Qt::NoModifier, phase, false);
    QCOMPARE(compareWheelFactor(event), factor);
}

QTEST_MAIN(TestCompareGeometry)
#include "tst_comparegeometry.moc"
