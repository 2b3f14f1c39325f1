/*
 * Checks two free functions. pinchMove turns two tracked fingers into a distance ratio, a turn
 * angle and a press centre. uncoveredParts splits a rectangle into the pieces a cover leaves free.
 * The pinch rows build their fingers with the finger helper. The part rows check how many pieces
 * come back and then prove that the pieces tile the rest of the rectangle.
 */
#include "views/viewmath.h"

#include <QtMath>
#include <QtTest>

namespace {

// A finger at `at` in the viewport and the scene alike, which went down at
// `press` and was at `last` at the event before.
PinchFinger finger(QPointF press, QPointF at, QPointF last)
{
    return {press, at, at, last};
}

// A point `length` from `from` turned clockwise on screen by `degrees`.
QPointF turned(QPointF from, double length, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    // As on screen, y points down, so positive degrees turn clockwise.
    return from + QPointF(std::cos(a) * length, std::sin(a) * length);
}

} // namespace

class TestViewMath : public QObject
{
    Q_OBJECT

private slots:
    void pinchMove_data();
    void pinchMove();
    void uncoveredParts_data();
    void uncoveredParts();
};

void TestViewMath::pinchMove_data()
{
    QTest::addColumn<PinchFinger>("a");
    QTest::addColumn<PinchFinger>("b");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<float>("angle");
    QTest::addColumn<QPoint>("pressCentre");

    const QPointF o(100, 100);
    const QPointF r(300, 100);
    QTest::newRow("still") << finger(o, o, o) << finger(r, r, r) << 1.0 << 0.0f << QPoint(200, 100);
    // The ratio is the fingers' current distance over their distance at the press: 400 / 200 = 2
    // and 100 / 200 = 0.5.
    QTest::newRow("spread to double")
        << finger(o, o - QPointF(100, 0), o) << finger(r, r + QPointF(100, 0), r) << 2.0 << 0.0f
        << QPoint(200, 100);
    QTest::newRow("pinch to half")
        << finger(o, o + QPointF(50, 0), o) << finger(r, r - QPointF(50, 0), r) << 0.5 << 0.0f
        << QPoint(200, 100);
    // Fingers that went down on one spot: no infinite factor.
    QTest::newRow("went down on one spot")
        << finger(o, o, o) << finger(o, r, o) << 1.0 << 0.0f << QPoint(100, 100);
    // The turn is measured since the last event, not since the fingers went down.
    QTest::newRow("10 degrees clockwise")
        << finger(o, o, o) << finger(r, turned(o, 200, 20), turned(o, 200, 10)) << 1.0 << 10.0f
        << QPoint(200, 100);
    // A turn of −10 degrees comes out as 350, wrapped into the positive range, so values near 360
    // are small anticlockwise turns.
    QTest::newRow("10 degrees back wraps to 350")
        << finger(o, o, o) << finger(r, turned(o, 200, -10), r) << 1.0 << 350.0f
        << QPoint(200, 100);
    // The presses' midpoint is (11.75, −3.5). Both coordinates are cut toward zero, so y gives −3
    // where flooring would give −4.
    QTest::newRow("press centre is cut to whole pixels")
        << finger(QPointF(10.5, -3), QPointF(10.5, -3), QPointF(10.5, -3))
        << finger(QPointF(13, -4), QPointF(13, -4), QPointF(13, -4)) << 1.0 << 0.0f
        << QPoint(11, -3);
}

void TestViewMath::pinchMove()
{
    QFETCH(PinchFinger, a);
    QFETCH(PinchFinger, b);
    QFETCH(double, ratio);
    QFETCH(float, angle);
    QFETCH(QPoint, pressCentre);

    const PinchMove move = ::pinchMove(a, b);
    QVERIFY2(qAbs(move.distanceRatio - ratio) < 1e-9,
             qPrintable(QString::number(move.distanceRatio)));
    QVERIFY2(qAbs(move.angle - angle) < 1e-3f, qPrintable(QString::number(move.angle)));
    QCOMPARE(move.pressCentre, pressCentre);
}

void TestViewMath::uncoveredParts_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QRectF>("covered");
    QTest::addColumn<int>("parts");

    const QRectF screen(0, 0, 100, 60);
    // A cover inside the screen leaves four bars; one that fills the whole height leaves two.
    QTest::newRow("picture inside, bars all round") << screen << QRectF(10, 5, 80, 50) << 4;
    QTest::newRow("fitted, bars left and right") << screen << QRectF(10, 0, 80, 60) << 2;
    // A cover reaching past every side leaves nothing. A cover that misses the screen, or is
    // empty, returns the whole screen as one part.
    QTest::newRow("covered whole") << screen << QRectF(-5, -5, 200, 200) << 0;
    QTest::newRow("apart") << screen << QRectF(200, 200, 10, 10) << 1;
    // The cover takes the corner from (50, 30) to (100, 60) and leaves two parts.
    QTest::newRow("overlaps a corner") << screen << QRectF(50, 30, 100, 100) << 2;
    QTest::newRow("empty cover") << screen << QRectF(10, 10, 0, 0) << 1;
}

// The parts and the cover tile the rectangle: no pixel twice, none left out.
void TestViewMath::uncoveredParts()
{
    QFETCH(QRectF, rect);
    QFETCH(QRectF, covered);
    QFETCH(int, parts);
    const QList<QRectF> result = ::uncoveredParts(rect, covered);
    QCOMPARE(result.size(), parts);
    double area = 0;
    for (int i = 0; i < result.size(); ++i) {
        const QRectF& part = result[i];
        QVERIFY(!part.isEmpty());
        QVERIFY(rect.contains(part));
        // QRectF::intersects is false for rectangles that only share an edge, so parts may touch
        // the cover and each other, but not overlap them.
        QVERIFY(!part.intersects(covered));
        for (int j = i + 1; j < result.size(); ++j)
            QVERIFY(!part.intersects(result[j]));
        area += part.width() * part.height();
    }
    const QRectF inside = rect.intersected(covered);
    // With no overlaps, the parts plus the covered area add up to the whole rectangle only when
    // nothing is left out.
    QCOMPARE(area + inside.width() * inside.height(), rect.width() * rect.height());
}

QTEST_GUILESS_MAIN(TestViewMath)
#include "tst_viewmath.moc"
