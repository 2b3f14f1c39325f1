/*
 * Exercises Stroke hit testing, paintStroke and Stroke::bounds. The helpers build strokes from
 * bare points, paint one onto a transparent 200×200 canvas with InkStyle::opaque on or off, and
 * collect the alpha values that result. Opaque painting must give only fully clear or fully
 * covered pixels. The highlighter must look different in the two styles, and every painted pixel
 * must lie within bounds(). boundsHoldThePaint reuses the rows of opaqueInkHasNoFringe_data.
 */
#include "drawtool/stroke.h"

#include <QPainter>
#include <QtTest>

namespace {

// Gives each InkPoint a second value of 1, so the strokes differ only by tool, points and width.
Stroke make(InkTool tool, QList<QPointF> points, qreal width = 4)
{
    Stroke s;
    s.tool = tool;
    s.width = width;
    for (const QPointF& p : points)
        s.points << InkPoint{p, 1};
    return s;
}

// The canvas starts fully transparent, so any nonzero alpha afterwards came from the stroke.
QImage painted(const Stroke& stroke, bool opaque)
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    InkStyle style;
    style.opaque = opaque;
    paintStroke(painter, stroke, style);
    return image;
}

// Distinct alpha values over every pixel; {0, 255} means no pixel was painted partly.
QSet<int> alphas(const QImage& image)
{
    QSet<int> set;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            set.insert(qAlpha(image.pixel(x, y)));
    return set;
}

} // namespace

class TestStroke : public QObject
{
    Q_OBJECT

private slots:
    void touches_data();
    void touches();
    void opaqueInkHasNoFringe_data();
    void opaqueInkHasNoFringe();
    void highlighter();
    void boundsHoldThePaint_data();
    void boundsHoldThePaint();
};

void TestStroke::touches_data()
{
    QTest::addColumn<Stroke>("stroke");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("expected");

    // An L of two segments: (50, 12) lies 2 from the first and (103, 60) lies 3 from the second.
    // (50, 60) sits in the corner, far from both, so the pen is not filled.
    const Stroke pen = make(InkTool::Pen, {{10, 10}, {100, 10}, {100, 100}});
    QTest::newRow("pen, on the line") << pen << QPointF(50, 12) << true;
    QTest::newRow("pen, inside the corner, off the line") << pen << QPointF(50, 60) << false;
    QTest::newRow("pen, second piece") << pen << QPointF(103, 60) << true;
    // Corners given bottom-right first must still give the square 20..100; (60, 21) is 1 from its
    // top edge, and its inside does not count.
    const Stroke rect = make(InkTool::Rectangle, {{100, 100}, {20, 20}}); // drawn up-left
    QTest::newRow("rectangle edge") << rect << QPointF(60, 21) << true;
    QTest::newRow("rectangle inside") << rect << QPointF(60, 60) << false;
    // The ellipse in the box 0,0 to 100,50 has its top at (50, 0), 1 from (50, 1); its centre is
    // 25 from the curve and is not hit.
    const Stroke ellipse = make(InkTool::Ellipse, {{0, 0}, {100, 50}});
    QTest::newRow("ellipse edge") << ellipse << QPointF(50, 1) << true;
    QTest::newRow("ellipse centre") << ellipse << QPointF(50, 25) << false;
    // (52, 50) is about 1.4 from the diagonal y = x, while (80, 20) is about 42 away.
    const Stroke line = make(InkTool::Line, {{0, 0}, {100, 100}});
    QTest::newRow("line") << line << QPointF(52, 50) << true;
    QTest::newRow("line, far") << line << QPointF(80, 20) << false;
    // A single point counts as a dot: (7, 7) is about 2.8 from it.
    QTest::newRow("dot") << make(InkTool::Pen, {{5, 5}}) << QPointF(7, 7) << true;
}

void TestStroke::touches()
{
    QFETCH(Stroke, stroke);
    QFETCH(QPointF, point);
    QFETCH(bool, expected);
    QCOMPARE(stroke.touches(point, 3), expected);
}

void TestStroke::opaqueInkHasNoFringe_data()
{
    QTest::addColumn<Stroke>("stroke");
    QTest::newRow("pen curve") << make(InkTool::Pen, {{10, 10}, {80, 30}, {120, 150}, {190, 20}});
    QTest::newRow("highlighter") << make(InkTool::Highlighter, {{10, 10}, {190, 190}});
    QTest::newRow("arrow") << make(InkTool::Arrow, {{10, 190}, {150, 20}}, 6);
    QTest::newRow("ellipse") << make(InkTool::Ellipse, {{20, 20}, {180, 120}});
    Stroke text = make(InkTool::Text, {{10, 10}});
    text.text = QStringLiteral("Ab 画");
    QTest::newRow("text") << text;
}

// A shaped window shows each pixel it paints at full strength: a half
// transparent edge pixel would show the black the window was cleared to.
void TestStroke::opaqueInkHasNoFringe()
{
    QFETCH(Stroke, stroke);
    QCOMPARE(alphas(painted(stroke, true)), (QSet<int>{0, 255}));
    // With a compositor the same stroke is smoothed.
    QVERIFY(alphas(painted(stroke, false)).size() > 2);
}

void TestStroke::highlighter()
{
    Stroke stroke = make(InkTool::Highlighter, {{10, 100}, {190, 100}});
    stroke.colour = QColor(230, 0, 0);
    // Wider than the pen, translucent over a live picture...
    const QImage translucent = painted(stroke, false);
    // Six pixels below the centre line is still painted, although the stroke's width is 4.
    QVERIFY(qAlpha(translucent.pixel(100, 100 + 6)) > 0);
    QVERIFY(qAlpha(translucent.pixel(100, 100)) < 128);
    // ...and where nothing can be translucent, a lighter colour on every
    // other pixel, so the text beneath stays readable between them.
    const QImage opaque = painted(stroke, true);
    QVERIFY(opaqueHighlighterColour(stroke.colour).lightness() > stroke.colour.lightness());
    // From here on this counter hides the painted() helper, so any further painting in this
    // function must come before it.
    int painted = 0;
    // The 8×8 block around (100, 100) lies well inside the band. Exactly 32 of its 64 pixels
    // painted, each in the lighter colour, is the every-other-pixel pattern.
    for (int y = 96; y < 104; ++y) {
        for (int x = 96; x < 104; ++x) {
            const QRgb pixel = opaque.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            ++painted;
            QCOMPARE(QColor(pixel), opaqueHighlighterColour(stroke.colour));
        }
    }
    QCOMPARE(painted, 32);
}

void TestStroke::boundsHoldThePaint_data()
{
    opaqueInkHasNoFringe_data();
}

// The cache is repainted only within a stroke's bounds.
void TestStroke::boundsHoldThePaint()
{
    QFETCH(Stroke, stroke);
    const QImage image = painted(stroke, false);
    // toAlignedRect rounds outward to whole pixels, so a pixel only partly inside the bounds still
    // counts; the smoothed style is painted here, with its partly covered edge pixels.
    const QRect bounds = stroke.bounds().toAlignedRect();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                QVERIFY2(bounds.contains(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

QTEST_MAIN(TestStroke)
#include "tst_stroke.moc"
