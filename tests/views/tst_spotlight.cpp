/*
 * Checks Spotlight's drag logic and the spotlightCursor choice without showing a widget. A drag is
 * a press, any number of moves, then a release. The test compares the four edges after the moves
 * and checks, for each move, whether it was taken as a drag. Both tests start from a default
 * Spotlight.
 */
#include "views/spotlight.h"

#include <QtTest>

class TestSpotlight : public QObject
{
    Q_OBJECT

private slots:
    void drag_data();
    void drag();
    void cursor_data();
    void cursor();
};

void TestSpotlight::drag_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<bool>("releaseFirst");
    QTest::addColumn<QRect>("edges"); // left, top, right, bottom as x, y, width, height

    // The spotlight starts at (100, 100)-(300, 200) with a grip of 15.
    QTest::newRow("far press starts no drag")
        << QPoint(400, 150) << QList<QPoint>{{420, 160}} << false << QRect(100, 100, 300, 200);
    // (85, 85) is the top-left corner pushed 15 out on both axes, the grip's outer limit. The move
    // of (10, 10) then shifts all four edges alike.
    QTest::newRow("press on the grip's outer line drags")
        << QPoint(85, 85) << QList<QPoint>{{95, 95}} << false << QRect(110, 110, 310, 210);
    QTest::newRow("move inside moves all four edges")
        << QPoint(200, 150) << QList<QPoint>{{250, 170}} << false << QRect(150, 120, 350, 220);
    // Inside the box each move adds its own step: +10 and then +20 across, and +10 down, move the
    // box from 100 to 130 and from 100 to 110.
    QTest::newRow("moves add up") << QPoint(200, 150) << QList<QPoint>{{210, 150}, {230, 160}}
                                  << false << QRect(130, 110, 330, 210);
    // An edge drag puts the edge on the pointer rather than adding the pointer's travel. Pressed
    // at 105, the left edge ends at the last x, 80, not at 100 − 25 = 75.
    QTest::newRow("left edge drag widens")
        << QPoint(105, 150) << QList<QPoint>{{90, 150}, {80, 150}} << false
        << QRect(80, 100, 300, 200);
    QTest::newRow("right edge drag")
        << QPoint(295, 150) << QList<QPoint>{{310, 150}} << false << QRect(100, 100, 310, 200);
    QTest::newRow("top edge drag")
        << QPoint(200, 95) << QList<QPoint>{{200, 90}} << false << QRect(100, 90, 300, 200);
    QTest::newRow("bottom edge drag")
        << QPoint(200, 205) << QList<QPoint>{{200, 212}} << false << QRect(100, 100, 300, 212);
    QList<QPoint> pastRight;
    for (int x = 110; x <= 320; x += 15)
        pastRight.append({x, 150});
    // The moves step from 110 to 320 by 15. The left edge follows them to 320, past the right edge
    // at 300, and the edges are neither swapped nor clamped.
    QTest::newRow("left edge past the right one")
        << QPoint(100, 150) << pastRight << false << QRect(320, 100, 300, 200);
    QTest::newRow("release ends the drag")
        << QPoint(200, 150) << QList<QPoint>{{250, 170}} << true << QRect(100, 100, 300, 200);
}

void TestSpotlight::drag()
{
    QFETCH(QPoint, press);
    QFETCH(QList<QPoint>, moves);
    QFETCH(bool, releaseFirst);
    QFETCH(QRect, edges);

    Spotlight spot;
    spot.press(press);
    if (releaseFirst)
        spot.release();
    for (const QPoint& pos : moves)
        QCOMPARE(spot.move(pos), !releaseFirst && spot.dragging);
    QCOMPARE(QRect(spot.left, spot.top, spot.right, spot.bottom), edges);
}

void TestSpotlight::cursor_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<Qt::CursorShape>("shape");

    QTest::newRow("inside") << QPoint(200, 150) << Qt::SizeAllCursor;
    // (115, 115) lies 15 inside the corner, on the grip's inner limit, and still counts as inside.
    QTest::newRow("inner rectangle's corner") << QPoint(115, 115) << Qt::SizeAllCursor;
    QTest::newRow("left edge") << QPoint(100, 150) << Qt::SizeHorCursor;
    QTest::newRow("just outside the left edge") << QPoint(85, 150) << Qt::SizeHorCursor;
    QTest::newRow("right edge") << QPoint(312, 150) << Qt::SizeHorCursor;
    // The rows fix the choice at the corners: top-left gives the horizontal cursor, both bottom
    // corners give the vertical one.
    QTest::newRow("top-left corner") << QPoint(100, 100) << Qt::SizeHorCursor;
    QTest::newRow("bottom-left corner") << QPoint(100, 200) << Qt::SizeVerCursor;
    QTest::newRow("bottom-right corner") << QPoint(300, 200) << Qt::SizeVerCursor;
    QTest::newRow("top edge") << QPoint(200, 100) << Qt::SizeVerCursor;
    QTest::newRow("bottom edge") << QPoint(200, 210) << Qt::SizeVerCursor;
    // (90, 90) gets an arrow, although a press at (85, 85) still starts a drag.
    QTest::newRow("left, above the box") << QPoint(90, 90) << Qt::ArrowCursor;
    QTest::newRow("far left") << QPoint(50, 150) << Qt::ArrowCursor;
    QTest::newRow("far right") << QPoint(400, 150) << Qt::ArrowCursor;
    QTest::newRow("far below") << QPoint(200, 260) << Qt::ArrowCursor;
}

void TestSpotlight::cursor()
{
    QFETCH(QPoint, pos);
    QFETCH(Qt::CursorShape, shape);
    QCOMPARE(spotlightCursor(Spotlight{}, pos, 15), shape);
}

QTEST_GUILESS_MAIN(TestSpotlight)
#include "tst_spotlight.moc"
