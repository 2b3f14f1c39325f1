/*
 * Draws the toolbar and shared icon glyphs as vector shapes through an IconPainter, each glyph a
 * plain function that paints glyph-coloured shapes with accent, red or tile-coloured details.
 * Small building blocks take positions and sizes and are reused by the per-icon g-functions:
 * pencil, eraser, camera, padlock, gear, and dashed and dotted lines. Most g-functions lay their
 * shapes out around (32, 32). Helpers that translate, rotate or scale the QPainter wrap their
 * drawing in save and restore, so the next shape is drawn in the caller's coordinates. Later fills
 * paint over earlier ones, which is how tile-coloured strokes cut gaps. toolbarGlyphs returns the
 * table that maps names to these functions.
 */
#include "tools/icongen/glyphs.h"

#include "tools/icongen/iconpainter.h"

#include <QtMath>

namespace {

using P = IconPainter;

const QColor kWhite = P::kGlyph;
// Painting in the tile colour over a glyph-coloured shape reads as a cut into it. The glyphs use
// this where a thin line or ring must be cleared, instead of subtracting paths.
const QColor kHole = P::kTile;

// The colour is taken by value, so the caller's constant keeps its own alpha. Alpha runs from 0 to
// 255, as in QColor.
QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// ---------------------------------------------------------------- building blocks

// A pencil whose point is at `tip`; `angle` is the direction from the point to
// the back end (-45 gives the usual pencil leaning to the upper right).
void pencil(P& p, QPointF tip, qreal angle, qreal length = 32, qreal width = 10)
{
    // After the translate and rotate, the pencil lies along +x: the point at 0, the body out to
    // `length`, and half the width above and below the axis.
    QPainter& q = p.painter();
    q.save();
    q.translate(tip);
    q.rotate(angle);
    // With the default width of 10 the cone is 12 long and the body starts at 11.5, half a unit
    // into the cone, so the united outline has no seam between them.
    const qreal cone = width * 1.2;
    const qreal h = width / 2;
    QPainterPath body;
    body.addRoundedRect(QRectF(cone - 0.5, -h, length - cone + 0.5, width), 2, 2);
    QPainterPath point;
    point.moveTo(0, 0);
    point.lineTo(cone, -h);
    point.lineTo(cone, h);
    point.closeSubpath();
    p.fillPath(body.united(point), kWhite);
    QPainterPath lead;
    lead.moveTo(0, 0);
    // The lead is the first 42 % of the cone, the same triangle shrunk toward the tip and painted
    // over the glyph-coloured point.
    lead.lineTo(cone * 0.42, -h * 0.42);
    lead.lineTo(cone * 0.42, h * 0.42);
    lead.closeSubpath();
    p.fillPath(lead, P::kAccent);
    p.line(QPointF(cone, -h + 1), QPointF(cone, h - 1), 1.6, kHole);
    // Two tile-coloured cross lines are drawn: one at the cone's base and one 0.7 × width from the
    // back end (25 for length 32 and width 10). Both stop one unit short of each side, so the
    // outline stays closed.
    p.line(QPointF(length - width * 0.7, -h + 1), QPointF(length - width * 0.7, h - 1), 1.6, kHole);
    q.restore();
}

// The pencil hovering over a stroke sample along the bottom of the box.
void penAboveSample(P& p)
{
    // A negative rotation turns anticlockwise on screen, so −45 sends the back end up and to the
    // right. With length 30 it ends near (49.2, 18.8), well above the sample lines drawn at y 51
    // to 52.
    pencil(p, QPointF(28, 40), -45, 30, 10);
}

// A two-tone block eraser centred at `centre`, leaning to the upper right.
void eraserBlock(P& p, QPointF centre, qreal length = 34, qreal width = 16)
{
    QPainter& q = p.painter();
    q.save();
    q.translate(centre);
    // The block is centred on the origin and turned −45 degrees, so its −x end, which carries the
    // rubber, ends up at the lower left.
    q.rotate(-45);
    const QRectF block(-length / 2, -width / 2, length, width);
    p.fillRect(block, 3, kWhite);
    // The rubber end in the accent colour shows which side erases.
    QPainterPath rubber;
    // The rubber covers 40 % of the length. A rounded rect gives it round outer corners, and a
    // plain rect starting 4 in squares off the corners where it meets the body. WindingFill makes
    // the overlap of the two rects fill once, where QPainterPath's default odd-even rule would
    // leave it empty.
    rubber.addRoundedRect(QRectF(-length / 2, -width / 2, length * 0.4, width), 3, 3);
    rubber.addRect(QRectF(-length / 2 + 4, -width / 2, length * 0.4 - 4, width));
    rubber.setFillRule(Qt::WindingFill);
    p.fillPath(rubber, P::kAccent);
    q.restore();
}

void magnifier(P& p)
{
    p.strokeCircle(QPointF(28, 28), 14, 5);
    // The handle starts 10.5 × √2 ≈ 14.8 from the lens centre, inside the 5-wide ring of radius
    // 14, so the handle and the ring join.
    p.line(QPointF(38.5, 38.5), QPointF(50, 50), 8);
}

void pictureFrame(P& p, const QRectF& r, qreal stroke = 4)
{
    p.strokeRect(r, 4, stroke);
    // A mountain and a sun: the universal sign for "a picture".
    const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
    QPainterPath mountain;
    mountain.moveTo(x + w * 0.12, y + h * 0.84);
    mountain.lineTo(x + w * 0.40, y + h * 0.42);
    mountain.lineTo(x + w * 0.60, y + h * 0.68);
    mountain.lineTo(x + w * 0.72, y + h * 0.55);
    mountain.lineTo(x + w * 0.88, y + h * 0.84);
    mountain.closeSubpath();
    p.fillPath(mountain, kWhite);
    p.fillCircle(QPointF(x + w * 0.74, y + h * 0.30), qMin(w, h) * 0.11, P::kAccent);
}

void cellGrid(P& p, int columns, int rows)
{
    const QRectF area(12, 15, 40, 34);
    // More than four cells get the narrow gap and the smaller corner radius. The cells fill the 40
    // × 34 area exactly. For 4 × 4 they are (40 − 3 × 2.5) / 4 = 8.125 wide and (34 − 7.5) / 4 =
    // 6.625 high; for 2 × 1 they are (40 − 3.5) / 2 = 18.25 wide by the full 34.
    const qreal gap = columns * rows > 4 ? 2.5 : 3.5;
    const qreal cw = (area.width() - gap * (columns - 1)) / columns;
    const qreal ch = (area.height() - gap * (rows - 1)) / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            p.fillRect(QRectF(area.x() + c * (cw + gap), area.y() + r * (ch + gap), cw, ch),
                       columns * rows > 4 ? 1.5 : 3, kWhite);
}

void cameraBody(P& p, QPointF centre, qreal scale)
{
    QPainter& q = p.painter();
    q.save();
    q.translate(centre);
    q.scale(scale, scale);
    QPainterPath body;
    // The camera is drawn in units around `centre` and multiplied by `scale`: a 44 × 30 body with
    // an 18 × 9 hump on top, joined by WindingFill so their overlap stays filled.
    body.addRoundedRect(QRectF(-22, -13, 44, 30), 6, 6);
    body.addRoundedRect(QRectF(-9, -19, 18, 9), 3, 3);
    body.setFillRule(Qt::WindingFill);
    QPainterPath lens;
    lens.addEllipse(QPointF(0, 2), 11, 11);
    // The lens hole has radius 11 and the accent lens inside it radius 7, which leaves a 4-unit
    // empty ring between the lens and the body.
    p.fillPath(body.subtracted(lens), kWhite);
    p.fillCircle(QPointF(0, 2), 7, P::kAccent);
    p.fillCircle(QPointF(-2.5, -0.5), 2.2, kWhite);
    p.fillCircle(QPointF(15, -7), 2.2, kHole);
    q.restore();
}

void videoCamera(P& p, const QRectF& body)
{
    p.fillRect(body, 5, kWhite);
    QPainterPath lens;
    const qreal x = body.right() + 2;
    // The lens trapezoid starts 2 right of the body, with its narrow end 0.32 × height tall around
    // the body's middle. It widens over 0.55 × height to full height, less one unit at each side.
    // For gVideoprop's 29 × 20 body it runs from x 42 to x 53.
    lens.moveTo(x, body.center().y() - body.height() * 0.16);
    lens.lineTo(x + body.height() * 0.55, body.top() + 1);
    lens.lineTo(x + body.height() * 0.55, body.bottom() - 1);
    lens.lineTo(x, body.center().y() + body.height() * 0.16);
    lens.closeSubpath();
    p.fillPath(lens, kWhite);
}

void padlockBody(P& p, const QRectF& body, qreal shackleWidth, bool open)
{
    // The shackle legs sit 20 % of the width in from each side, and the arc peaks 0.62 × height
    // above the body. For gLock's 30 × 24 body this puts the legs at x 23 and x 41, the radius at
    // 9 and the top at 29 − 14.88 = 14.12.
    const qreal inset = body.width() * 0.2;
    const qreal top = body.top() - body.height() * 0.62;
    QPainterPath shackle;
    const qreal left = body.left() + inset;
    const qreal right = body.right() - inset;
    const qreal radius = (right - left) / 2;
    // Closed, the left leg starts one unit inside the body so it joins without a gap. Open, it
    // stops 0.25 × height above the body. The right leg ends inside the body in both cases.
    shackle.moveTo(left, open ? body.top() - body.height() * 0.25 : body.top() + 1);
    shackle.lineTo(left, top + radius);
    // The arc starts at the left, at 180 degrees, and sweeps −180 clockwise over the top to the
    // right leg.
    shackle.arcTo(QRectF(left, top, 2 * radius, 2 * radius), 180, -180);
    shackle.lineTo(right, body.top() + 1);
    p.strokePath(shackle, shackleWidth, kWhite);
    QPainterPath b;
    b.addRoundedRect(body, body.width() * 0.14, body.width() * 0.14);
    QPainterPath hole;
    // The keyhole centre sits 8 % of the height above the body's centre. It is a circle whose
    // radius is 9 % of the width, with a slot 8 % of the width wide and 30 % of the height tall
    // hanging below it. The two are joined by WindingFill and cut out of the body.
    const QPointF c(body.center().x(), body.center().y() - body.height() * 0.08);
    hole.addEllipse(c, body.width() * 0.09, body.width() * 0.09);
    hole.addRoundedRect(
        QRectF(c.x() - body.width() * 0.04, c.y(), body.width() * 0.08, body.height() * 0.3), 1, 1);
    hole.setFillRule(Qt::WindingFill);
    p.fillPath(b.subtracted(hole), kWhite);
}

void wave(P& p, qreal y, qreal x0, qreal x1, qreal amplitude, qreal width, const QColor& c)
{
    QPainterPath path(QPointF(x0, y));
    const qreal step = (x1 - x0) / 4;
    // Each of the two cubic segments spans half the width; the first bends up and the second down,
    // so the stroke is one S-shaped wave. With both control points at ±amplitude, a segment's
    // midpoint reaches only 0.75 × amplitude, from (0 + 3 + 3 + 0) / 8.
    path.cubicTo(x0 + step * 0.6, y - amplitude, x0 + step * 1.4, y - amplitude, x0 + 2 * step, y);
    path.cubicTo(x0 + step * 2.6, y + amplitude, x0 + step * 3.4, y + amplitude, x1, y);
    p.strokePath(path, width, c);
}

void dashedLine(P& p, QPointF from, QPointF to, qreal width, qreal dash, qreal gap)
{
    QPainter& q = p.painter();
    q.save();
    QPen pen(kWhite, width, Qt::CustomDashLine, Qt::RoundCap);
    // Dash pattern units are multiples of the pen width.
    pen.setDashPattern({dash / width, (gap + width) / width});
    q.setPen(pen);
    q.drawLine(from, to);
    q.restore();
}

void dottedLine(P& p, QPointF from, QPointF to, qreal radius, int count)
{
    for (int i = 0; i < count; ++i) {
        // Dots are spread evenly with both ends included, so 7 dots from x 13 to x 51 are 38 / 6 ≈
        // 6.33 apart. A count of 1 puts a single dot on `from`, and a count of 0 draws nothing.
        const qreal t = count == 1 ? 0 : qreal(i) / (count - 1);
        p.fillCircle(from + (to - from) * t, radius);
    }
}

void returnArrow(P& p)
{
    // The line starts at x 24, leaving room from x 12 for the arrow head. It runs right to 38,
    // turns down through a cubic to y 46 and comes back left to 20.
    QPainterPath path(QPointF(24, 24));
    path.lineTo(38, 24);
    path.cubicTo(52, 24, 52, 46, 38, 46);
    path.lineTo(20, 46);
    p.strokePath(path, 5.5);
    p.arrowHead(QPointF(12, 24), 180, 14);
}

void triangleShape(P& p, bool filled)
{
    QPainterPath t;
    t.moveTo(32, 13);
    t.lineTo(52, 49);
    t.lineTo(12, 49);
    t.closeSubpath();
    if (filled)
        p.fillPath(t);
    else
        p.strokePath(t, 5);
}

void squareAndCircle(P& p, bool filled)
{
    const QRectF square(12, 12, 26, 26);
    if (filled) {
        p.fillRect(square, 3);
        // Cut a thin gap around the circle so the overlap still reads as two shapes.
        p.fillCircle(QPointF(38, 38), 16, kHole);
        p.fillCircle(QPointF(38, 38), 13.5);
    } else {
        p.strokeRect(square, 3, 4);
        // In the outline form, the same tile disc clears the square's stroke where the circle
        // crosses it. That leaves 16 − 13.5 − 2 = 0.5 between the cut and the ring's outer edge.
        p.fillCircle(QPointF(38, 38), 16, kHole);
        p.strokeCircle(QPointF(38, 38), 13.5, 4);
    }
}

QPainterPath gearPath(QPointF c, qreal outer, qreal inner, qreal hole, int teeth)
{
    QPainterPath gear;
    gear.addEllipse(c, inner, inner);
    // Each tooth is half as wide as its share of the inner circumference. For gSettings that share
    // is 2π × 15 / 8 ≈ 11.78, so a tooth is about 5.89 wide.
    const qreal toothWidth = 2 * M_PI * inner / teeth * 0.5;
    for (int i = 0; i < teeth; ++i) {
        QTransform t;
        t.translate(c.x(), c.y());
        // Translating before rotating turns each tooth about c, with the teeth 360 / teeth degrees
        // apart.
        t.rotate(360.0 * i / teeth);
        QPainterPath tooth;
        // A tooth reaches from the outer radius to two units inside the inner circle, so the union
        // leaves no gap at its root.
        tooth.addRoundedRect(QRectF(-toothWidth / 2, -outer, toothWidth, outer - inner + 2), 1.5,
                             1.5);
        gear = gear.united(t.map(tooth));
    }
    QPainterPath h;
    h.addEllipse(c, hole, hole);
    return gear.subtracted(h);
}

void finderPattern(P& p, QPointF topLeft)
{
    // The 3.5-wide stroke is centred 1.75 in, so its outer edge sits on topLeft. The pattern spans
    // 15 × 15, with a 5 × 5 square in the middle.
    p.strokeRect(QRectF(topLeft.x() + 1.75, topLeft.y() + 1.75, 11.5, 11.5), 1.5, 3.5);
    p.fillRect(QRectF(topLeft.x() + 5, topLeft.y() + 5, 5, 5), 1);
}

// ---------------------------------------------------------------- toolbar icons

void g11(P& p)
{
    p.strokeRect(QRectF(11, 15, 42, 34), 5, 4);
    p.text(QRectF(11, 15, 42, 33), QStringLiteral("1:1"), 21);
}

void g16cell(P& p)
{
    cellGrid(p, 4, 4);
}
void g1cell(P& p)
{
    cellGrid(p, 1, 1);
}
void g2cell(P& p)
{
    cellGrid(p, 2, 1);
}
void g3cell(P& p)
{
    cellGrid(p, 3, 1);
}
void g4cell(P& p)
{
    cellGrid(p, 2, 2);
}

void gP(P& p)
{
    pictureFrame(p, QRectF(11, 14, 42, 36));
}

void gT(P& p)
{
    p.strokeRect(QRectF(14, 11, 36, 42), 4, 4);
    p.text(QRectF(14, 10, 36, 28), QStringLiteral("T"), 26);
    p.line(QPointF(22, 39), QPointF(42, 39), 3.5);
    p.line(QPointF(22, 46), QPointF(36, 46), 3.5);
}

void gAdd(P& p)
{
    p.line(QPointF(32, 14), QPointF(32, 50), 8);
    p.line(QPointF(14, 32), QPointF(50, 32), 8);
}

void gMinus(P& p)
{
    p.line(QPointF(14, 32), QPointF(50, 32), 8);
}

void gAf(P& p)
{
    // a and b are the box's corners and l the arm length of each L-shaped bracket. The four
    // polylines draw one bracket per corner around the text.
    const qreal a = 12, b = 52, l = 9, w = 4;
    p.polyline({{a, a + l}, {a, a}, {a + l, a}}, w);
    p.polyline({{b - l, a}, {b, a}, {b, a + l}}, w);
    p.polyline({{a, b - l}, {a, b}, {a + l, b}}, w);
    p.polyline({{b - l, b}, {b, b}, {b, b - l}}, w);
    p.text(QRectF(12, 12, 40, 39), QStringLiteral("AF"), 18);
}

void gArrowpen(P& p)
{
    p.arrow(QPointF(12, 52), QPointF(52, 52), 4, 11);
    penAboveSample(p);
}

void gCurvepen(P& p)
{
    wave(p, 51, 10, 54, 5, 4, kWhite);
    penAboveSample(p);
}

void gDashpen(P& p)
{
    dashedLine(p, QPointF(12, 52), QPointF(52, 52), 4, 6, 4);
    penAboveSample(p);
}

void gStlinepen(P& p)
{
    p.line(QPointF(12, 52), QPointF(52, 52), 4);
    penAboveSample(p);
}

void gNitepen(P& p)
{
    // A highlighter: a broad see-through stroke under a chisel-tipped marker.
    p.line(QPointF(14, 51), QPointF(50, 51), 9, withAlpha(P::kAccent, 200));
    QPainter& q = p.painter();
    q.save();
    // The marker is built like the pencil. Along +x after the −45 turn, its chisel tip runs from 0
    // to 8, the body starts at 8.5, and a tile-coloured line crosses the body at 14.
    q.translate(27, 40);
    q.rotate(-45);
    QPainterPath marker;
    marker.moveTo(0, -3);
    marker.lineTo(8, -6);
    marker.lineTo(8, 6);
    marker.lineTo(0, 3);
    marker.closeSubpath();
    p.fillPath(marker, P::kAccent);
    p.fillRect(QRectF(8.5, -7, 26, 14), 3);
    p.line(QPointF(14, -6), QPointF(14, 6), 1.6, kHole);
    q.restore();
}

void gStline(P& p)
{
    p.line(QPointF(16, 48), QPointF(48, 16), 4.5);
    p.fillCircle(QPointF(16, 48), 5);
    p.fillCircle(QPointF(48, 16), 5);
}

void gDashline(P& p)
{
    dashedLine(p, QPointF(14, 50), QPointF(50, 14), 4.5, 7, 5);
}

void gBarcode(P& p)
{
    finderPattern(p, QPointF(12, 12));
    finderPattern(p, QPointF(37, 12));
    finderPattern(p, QPointF(12, 37));
    // Each module is a 5.5 square. The three finder patterns fill the corners from 12 to 27 and
    // from 37 to 52, which leaves the bottom-right area for modules.
    const QList<QPointF> modules = {{30, 12}, {30, 19}, {12, 30}, {19, 30}, {30, 30}, {37, 30},
                                    {45, 30}, {30, 38}, {38, 38}, {45, 45}, {30, 45}, {38, 45}};
    for (const QPointF& m : modules)
        p.fillRect(QRectF(m.x(), m.y(), 5.5, 5.5), 1);
}

void gCap(P& p)
{
    cameraBody(p, QPointF(32, 33), 1.0);
}

void gClean(P& p)
{
    // A waste bin: clears everything drawn.
    p.line(QPointF(13, 19), QPointF(51, 19), 4.5);
    QPainterPath handle(QPointF(25, 18));
    handle.lineTo(26, 12);
    handle.lineTo(38, 12);
    handle.lineTo(39, 18);
    p.strokePath(handle, 4);
    QPainterPath bin;
    bin.moveTo(17, 24);
    bin.lineTo(47, 24);
    bin.lineTo(44, 53);
    bin.lineTo(20, 53);
    bin.closeSubpath();
    p.fillPath(bin);
    // Three tile-coloured lines cut ribs into the filled bin; the outer two slant with its
    // tapering sides.
    p.line(QPointF(26, 30), QPointF(27, 47), 3, kHole);
    p.line(QPointF(32, 30), QPointF(32, 47), 3, kHole);
    p.line(QPointF(38, 30), QPointF(37, 47), 3, kHole);
}

void gClose(P& p)
{
    p.line(QPointF(18, 18), QPointF(46, 46), 7);
    p.line(QPointF(46, 18), QPointF(18, 46), 7);
}

void gEraser(P& p)
{
    eraserBlock(p, QPointF(34, 30), 36, 17);
    p.line(QPointF(14, 51), QPointF(50, 51), 3.5, withAlpha(kWhite, 170));
}

void gEraser1(P& p)
{
    // Erase along the stroke.
    wave(p, 48, 10, 54, 5, 4, withAlpha(kWhite, 170));
    eraserBlock(p, QPointF(36, 27), 30, 14);
}

void gEraser2(P& p)
{
    // Erase an area.
    QPainter& q = p.painter();
    q.save();
    // The dashed rectangle goes straight through the QPainter with its own pen. It sits inside
    // save and restore, so the pen does not carry over to the eraser drawn next.
    QPen pen(withAlpha(kWhite, 200), 3, Qt::DashLine, Qt::FlatCap);
    q.setPen(pen);
    q.drawRect(QRectF(11, 27, 30, 25));
    q.restore();
    eraserBlock(p, QPointF(38, 25), 28, 13);
}

void gEraser3(P& p)
{
    // Clear the whole page.
    p.strokeRect(QRectF(11, 20, 30, 33), 3, 3.5);
    p.line(QPointF(18, 29), QPointF(34, 45), 3.5);
    p.line(QPointF(34, 29), QPointF(18, 45), 3.5);
    eraserBlock(p, QPointF(41, 22), 26, 12);
}

// The disc radius sets the size shown: gEraserb, gEraserm and gErasers pass 10, 7 and 4.
void eraserWithSize(P& p, qreal radius)
{
    eraserBlock(p, QPointF(38, 24), 28, 13);
    p.fillCircle(QPointF(22, 44), radius);
}

void gEraserb(P& p)
{
    eraserWithSize(p, 10);
}
void gEraserm(P& p)
{
    eraserWithSize(p, 7);
}
void gErasers(P& p)
{
    eraserWithSize(p, 4);
}

void gErasertype(P& p)
{
    eraserBlock(p, QPointF(28, 28), 32, 15);
    QPainterPath caret;
    caret.moveTo(40, 44);
    caret.lineTo(52, 44);
    caret.lineTo(46, 51);
    caret.closeSubpath();
    p.fillPath(caret);
}

void gFitsrn(P& p)
{
    // A picture stretched to its frame.
    p.strokeRect(QRectF(10, 14, 44, 36), 4, 4);
    p.arrow(QPointF(32, 32), QPointF(18, 21), 3.5, 9);
    p.arrow(QPointF(32, 32), QPointF(46, 43), 3.5, 9);
}

void gFull(P& p)
{
    // A maximised window.
    p.strokeRect(QRectF(11, 13, 42, 38), 4, 4);
    p.fillRect(QRectF(11, 13, 42, 10), 3);
}

void gFullsrn(P& p)
{
    // The same corner brackets as gAf, a little larger and thicker, with an accent square in the
    // middle.
    const qreal a = 13, b = 51, l = 11, w = 5;
    p.polyline({{a, a + l}, {a, a}, {a + l, a}}, w);
    p.polyline({{b - l, a}, {b, a}, {b, a + l}}, w);
    p.polyline({{a, b - l}, {a, b}, {a + l, b}}, w);
    p.polyline({{b - l, b}, {b, b}, {b, b - l}}, w);
    p.fillRect(QRectF(24, 24, 16, 16), 2, P::kAccent);
}

void gFocus(P& p)
{
    // A lens above the zoom slider of the optical zoom panel.
    p.strokeCircle(QPointF(32, 25), 13, 4.5);
    p.fillCircle(QPointF(32, 25), 6, P::kAccent);
    p.line(QPointF(12, 50), QPointF(52, 50), 3.5);
    p.fillCircle(QPointF(38, 50), 5.5);
}

void gHollow(P& p)
{
    squareAndCircle(p, false);
}
void gSolid(P& p)
{
    squareAndCircle(p, true);
}

void gLinetype(P& p)
{
    p.line(QPointF(12, 18), QPointF(52, 18), 4);
    dashedLine(p, QPointF(12, 32), QPointF(52, 32), 4, 7, 4);
    dottedLine(p, QPointF(13, 46), QPointF(51, 46), 2.4, 7);
}

void gLinewidth(P& p)
{
    p.line(QPointF(13, 17), QPointF(51, 17), 2);
    p.line(QPointF(13, 30), QPointF(51, 30), 4.5);
    p.line(QPointF(13, 46), QPointF(51, 46), 8);
}

void gLock(P& p)
{
    padlockBody(p, QRectF(17, 29, 30, 24), 5, false);
}

void gMin(P& p)
{
    p.strokeRect(QRectF(11, 13, 42, 38), 4, 4);
    p.line(QPointF(21, 41), QPointF(43, 41), 5);
}

void gMouse(P& p)
{
    QPainterPath cursor;
    cursor.moveTo(20, 11);
    cursor.lineTo(20, 47);
    cursor.lineTo(28.5, 39);
    cursor.lineTo(34.5, 53);
    cursor.lineTo(40.5, 50.5);
    cursor.lineTo(34.5, 37);
    cursor.lineTo(46, 36.5);
    cursor.closeSubpath();
    p.fillPath(cursor);
}

void gNegative(P& p)
{
    const QPointF c(32, 32);
    p.strokeCircle(c, 18, 4);
    QPainterPath half;
    half.moveTo(c);
    // The arc starts at the top, at 90 degrees, and sweeps 180 anticlockwise to the bottom. The
    // line in from the centre and the closing line back to it make the fill cover the left half.
    half.arcTo(QRectF(14, 14, 36, 36), 90, 180);
    half.closeSubpath();
    p.fillPath(half);
}

void gOpcity(P& p)
{
    // A checkerboard seen through a translucent disc.
    const qreal s = 7;
    // Cells where row + column is even are filled: eight of the sixteen 7-unit squares, with a
    // corner radius of 0.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if ((r + c) % 2 == 0)
                p.fillRect(QRectF(11 + c * s, 11 + r * s, s, s), 0);
    p.strokeRect(QRectF(11, 11, 4 * s, 4 * s), 1, 2);
    p.fillCircle(QPointF(39, 39), 14, withAlpha(P::kAccent, 190));
    p.strokeCircle(QPointF(39, 39), 14, 2.5);
}

void gOpen(P& p)
{
    QPainterPath back;
    back.moveTo(10, 48);
    back.lineTo(10, 16);
    back.lineTo(24, 16);
    back.lineTo(28, 21);
    back.lineTo(46, 21);
    back.lineTo(46, 27);
    p.strokePath(back, 4);
    QPainterPath front;
    front.moveTo(10, 49);
    front.lineTo(18, 29);
    front.lineTo(55, 29);
    front.lineTo(47, 49);
    front.closeSubpath();
    p.fillPath(front);
}

void gPallette(P& p)
{
    QPainterPath palette;
    palette.addEllipse(QPointF(32, 32), 21, 19);
    QPainterPath thumb;
    thumb.addEllipse(QPointF(40, 42), 5, 5);
    p.fillPath(palette.subtracted(thumb));
    p.fillCircle(QPointF(21, 30), 4.2, QColor(236, 76, 71));
    p.fillCircle(QPointF(27, 20.5), 4.2, QColor(246, 190, 40));
    p.fillCircle(QPointF(38.5, 20.5), 4.2, P::kAccent);
    p.fillCircle(QPointF(45, 30), 4.2, QColor(40, 170, 90));
    p.fillCircle(QPointF(25, 42), 4.2, QColor(150, 90, 200));
}

void gPulldown(P& p)
{
    p.polyline({{16, 20}, {32, 34}, {48, 20}}, 6);
    p.polyline({{16, 34}, {32, 48}, {48, 34}}, 6);
}

void gPullup(P& p)
{
    p.polyline({{16, 44}, {32, 30}, {48, 44}}, 6);
    p.polyline({{16, 30}, {32, 16}, {48, 30}}, 6);
}

void gRecord(P& p)
{
    p.strokeCircle(QPointF(32, 32), 19, 4.5);
    p.fillCircle(QPointF(32, 32), 11, P::kRed);
}

void gRet(P& p)
{
    returnArrow(p);
}

void gRotleft(P& p)
{
    p.arcArrow(QPointF(32, 34), 16, -60, 250, 5, 13);
    p.fillRect(QRectF(27, 29, 10, 10), 2, P::kAccent);
}

void gRotright(P& p)
{
    // This mirrors gRotleft across the vertical axis. A start angle θ becomes 180 − θ, so −60
    // becomes 240, and the sweep changes sign.
    p.arcArrow(QPointF(32, 34), 16, 240, -250, 5, 13);
    p.fillRect(QRectF(27, 29, 10, 10), 2, P::kAccent);
}

void gRound(P& p)
{
    p.strokeCircle(QPointF(32, 32), 19, 5);
}
void gSolidround(P& p)
{
    p.fillCircle(QPointF(32, 32), 20);
}
void gSquare(P& p)
{
    p.strokeRect(QRectF(14, 14, 36, 36), 3, 5);
}
void gSolidrect(P& p)
{
    p.fillRect(QRectF(12, 12, 40, 40), 3);
}
void gTriangle(P& p)
{
    triangleShape(p, false);
}
void gSolidtriangle(P& p)
{
    triangleShape(p, true);
}

void gSavesrn(P& p)
{
    QPainterPath disk;
    disk.moveTo(12, 15);
    disk.quadTo(12, 12, 15, 12);
    disk.lineTo(44, 12);
    disk.lineTo(52, 20);
    disk.lineTo(52, 49);
    disk.quadTo(52, 52, 49, 52);
    disk.lineTo(15, 52);
    disk.quadTo(12, 52, 12, 49);
    disk.closeSubpath();
    QPainterPath cut;
    // WindingFill lets both cut-outs, the slot at the top and the lower panel, be subtracted
    // together. The accent rect and the two lines are then drawn inside those cuts.
    cut.addRoundedRect(QRectF(20, 12, 20, 12), 1.5, 1.5);
    cut.addRoundedRect(QRectF(19, 32, 26, 20), 2, 2);
    cut.setFillRule(Qt::WindingFill);
    p.fillPath(disk.subtracted(cut));
    p.fillRect(QRectF(33, 14, 4, 8), 1, P::kAccent);
    p.line(QPointF(24, 39), QPointF(40, 39), 2.5, withAlpha(kWhite, 200));
    p.line(QPointF(24, 45), QPointF(40, 45), 2.5, withAlpha(kWhite, 200));
}

void gSc(P& p)
{
    // A dashed selection on the screen with the cross-hair that draws it.
    QPainter& q = p.painter();
    q.save();
    q.setPen(QPen(kWhite, 3.5, Qt::DashLine, Qt::FlatCap));
    q.drawRect(QRectF(11, 11, 32, 27));
    q.restore();
    const QPointF c(45, 45);
    p.line(c - QPointF(9, 0), c + QPointF(9, 0), 4, P::kAccent);
    p.line(c - QPointF(0, 9), c + QPointF(0, 9), 4, P::kAccent);
}

void gSettings(P& p)
{
    // Eight teeth reach from radius 15 to 21 around a hole of radius 6.5.
    p.fillPath(gearPath(QPointF(32, 32), 21, 15, 6.5, 8));
}

void gSnap1(P& p)
{
    // gSnap1 and gLogo draw the same glyph; in the table, only logo gets the accent tile backdrop.
    drawVisualizerGlyph(p);
}

void gSpotlight(P& p)
{
    p.fillRect(QRectF(10, 12, 44, 40), 5, QColor(0, 0, 0, 150));
    p.fillCircle(QPointF(34, 31), 12, QColor(255, 244, 200));
    p.strokeCircle(QPointF(34, 31), 14.5, 2.5, P::kAccent);
}

void gSub(P& p)
{
    // The second camera head: a webcam with a "2" badge.
    p.strokeCircle(QPointF(28, 26), 13, 4.5);
    p.fillCircle(QPointF(28, 26), 5.5, P::kAccent);
    p.line(QPointF(28, 40), QPointF(28, 47), 5);
    p.line(QPointF(17, 50), QPointF(39, 50), 5);
    p.fillCircle(QPointF(46, 44), 10, P::kAccent);
    p.text(QRectF(36, 34, 20, 20), QStringLiteral("2"), 15);
}

void gSwich(P& p)
{
    p.arrow(QPointF(14, 23), QPointF(52, 23), 5, 13);
    p.arrow(QPointF(50, 41), QPointF(12, 41), 5, 13);
}

void gText(P& p)
{
    p.text(QRectF(8, 6, 40, 46), QStringLiteral("A"), 38);
    // The text cursor beside the letter.
    p.line(QPointF(49, 16), QPointF(49, 48), 3.5, P::kAccent);
    p.line(QPointF(45, 16), QPointF(53, 16), 3, P::kAccent);
    p.line(QPointF(45, 48), QPointF(53, 48), 3, P::kAccent);
}

void gVideoprop(P& p)
{
    videoCamera(p, QRectF(11, 12, 29, 20));
    // Sliders: the video's adjustable properties.
    p.line(QPointF(12, 42), QPointF(52, 42), 3);
    p.line(QPointF(12, 51), QPointF(52, 51), 3);
    p.fillCircle(QPointF(22, 42), 4.5, P::kAccent);
    p.fillCircle(QPointF(42, 51), 4.5, P::kAccent);
}

void gZoomin(P& p)
{
    magnifier(p);
    p.line(QPointF(21, 28), QPointF(35, 28), 4.5, P::kAccent);
    p.line(QPointF(28, 21), QPointF(28, 35), 4.5, P::kAccent);
}

void gZoomout(P& p)
{
    magnifier(p);
    p.line(QPointF(21, 28), QPointF(35, 28), 4.5, P::kAccent);
}

void gLogo(P& p)
{
    drawVisualizerGlyph(p);
}

void gRet2(P& p)
{
    // The same arrow as gRet; the table gives ret2 the disc backdrop.
    returnArrow(p);
}

} // namespace

// ---------------------------------------------------------------- shared glyphs

void drawCompareGlyph(IconPainter& p)
{
    // The left panel is a framed picture. The right one is a filled panel, so its mountain is
    // drawn in the accent colour instead of the glyph colour.
    pictureFrame(p, QRectF(8, 17, 22, 30), 3.5);
    p.fillRect(QRectF(34, 17, 22, 30), 4);
    QPainterPath mountain;
    mountain.moveTo(37, 43);
    mountain.lineTo(43, 31);
    mountain.lineTo(48, 38);
    mountain.lineTo(50.5, 35);
    mountain.lineTo(54, 43);
    mountain.closeSubpath();
    p.fillPath(mountain, P::kAccent);
}

void drawRecordScreenGlyph(IconPainter& p)
{
    videoCamera(p, QRectF(9, 19, 34, 26));
    p.fillCircle(QPointF(20, 32), 6, P::kRed);
}

void drawPresentationGlyph(IconPainter& p)
{
    // A projection screen with a chart on it.
    p.line(QPointF(32, 8), QPointF(32, 13), 4);
    // The screen is a filled slab with bars drawn over it in tile colour, except the third, which
    // is in accent. All four bars stand on the line y 37.
    p.fillRect(QRectF(9, 12, 46, 30), 3);
    p.fillRect(QRectF(16, 29, 6, 8), 1, P::kTile);
    p.fillRect(QRectF(25, 23, 6, 14), 1, P::kTile);
    p.fillRect(QRectF(34, 18, 6, 19), 1, P::kAccent);
    p.fillRect(QRectF(43, 25, 6, 12), 1, P::kTile);
    p.line(QPointF(26, 44), QPointF(19, 55), 4);
    p.line(QPointF(38, 44), QPointF(45, 55), 4);
}

void drawEditGlyph(IconPainter& p)
{
    // A document page being written on.
    QPainterPath page;
    page.moveTo(12, 10);
    page.lineTo(34, 10);
    page.lineTo(44, 20);
    page.lineTo(44, 54);
    page.lineTo(12, 54);
    page.closeSubpath();
    p.strokePath(page, 4);
    p.line(QPointF(19, 24), QPointF(31, 24), 3);
    p.line(QPointF(19, 32), QPointF(34, 32), 3);
    p.line(QPointF(19, 40), QPointF(28, 40), 3);
    pencil(p, QPointF(31, 50), -55, 32, 10);
}

void drawSnapGlyph(IconPainter& p)
{
    // A photo pulled out of the live picture.
    pictureFrame(p, QRectF(9, 10, 34, 28), 3.5);
    p.arrow(QPointF(34, 34), QPointF(54, 54), 5, 14, P::kAccent);
}

void drawVisualizerGlyph(IconPainter& p)
{
    // A document camera: its head on a jointed arm, looking down at a page.
    QPainterPath light;
    light.moveTo(40, 21);
    light.lineTo(48, 21);
    light.lineTo(55, 46);
    light.lineTo(31, 46);
    light.closeSubpath();
    // The translucent trapezoid is the light between the head and the page. It is drawn first, so
    // the page, the base and the arm paint over it.
    p.fillPath(light, withAlpha(P::kAccent, 120));
    p.fillRect(QRectF(30, 41, 26, 6), 1.5, withAlpha(kWhite, 230));
    p.fillRect(QRectF(8, 48, 48, 7), 3);
    p.polyline({{16, 48}, {16, 27}, {29, 15}}, 5);
    p.fillCircle(QPointF(16, 27), 4.5);
    p.fillRect(QRectF(25, 9, 29, 11), 4);
    p.fillCircle(QPointF(44, 20), 4.5, P::kAccent);
}

void drawDesktopGlyph(IconPainter& p)
{
    p.strokeRect(QRectF(8, 10, 48, 33), 4, 4);
    p.fillRect(QRectF(14, 16, 12, 9), 1.5, P::kAccent);
    p.fillRect(QRectF(14, 28, 12, 9), 1.5, P::kAccent);
    p.line(QPointF(32, 44), QPointF(32, 51), 5);
    p.line(QPointF(20, 53), QPointF(44, 53), 5);
}

void drawExitGlyph(IconPainter& p)
{
    const QPointF c(32, 34);
    const qreal r = 18;
    QPainterPath arc;
    arc.arcMoveTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 62);
    // arcMoveTo puts the start on the circle at 62 degrees without drawing a line in from
    // elsewhere. The −304 sweep leaves a 56-degree gap centred on the top, where the red bar from
    // y 10 to y 32 stands.
    arc.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 62, -304);
    p.strokePath(arc, 5.5);
    p.line(QPointF(32, 10), QPointF(32, 32), 5.5, P::kRed);
}

void drawLockedPadlock(IconPainter& p, const QRectF& box)
{
    QPainter& q = p.painter();
    q.save();
    q.translate(box.topLeft());
    // The padlock is laid out in a 1107 × 1242 unit space and scaled separately in x and y to fill
    // `box`, so a box with a different aspect ratio stretches it.
    q.scale(box.width() / 1107.0, box.height() / 1242.0);
    // A shaded padlock that stays visible over any live picture: light
    // shackle with a dark rim, body in the presenter green with a white rim.
    const QRectF body(90, 560, 927, 640);
    QPainterPath shackle;
    shackle.moveTo(270, 600);
    shackle.lineTo(270, 420);
    shackle.arcTo(QRectF(270, 110, 567, 620), 180, -180);
    shackle.lineTo(837, 600);
    // The shackle is stroked twice, first 150 wide and dark, then 110 wide and light, which leaves
    // a 20-unit dark rim on each side. The body likewise sits on a white rect 14 units larger on
    // every side.
    p.strokePath(shackle, 150, QColor(20, 60, 40));
    p.strokePath(shackle, 110, QColor(228, 236, 240));
    p.fillRect(body.adjusted(-14, -14, 14, 14), 120, QColor(255, 255, 255));
    p.fillRect(body, 108, P::kTile);
    p.fillRect(QRectF(body.x() + 40, body.y() + 40, body.width() - 80, 90), 45,
               withAlpha(QColor(255, 255, 255), 45));
    QPainterPath keyhole;
    keyhole.addEllipse(QPointF(553, 820), 82, 82);
    QPainterPath slot;
    slot.moveTo(510, 860);
    slot.lineTo(596, 860);
    slot.lineTo(625, 1060);
    slot.lineTo(481, 1060);
    slot.closeSubpath();
    // The keyhole is a circle of radius 82 united with a trapezoid that widens downward from 86 to
    // 144 units.
    keyhole = keyhole.united(slot);
    p.fillPath(keyhole, QColor(255, 255, 255));
    q.restore();
}

const QList<Glyph>& toolbarGlyphs()
{
    // The function-local static is built once, on the first call, and every caller gets the same
    // list. The names are kept in byte order: digits before capitals, capitals before lower case.
    // Entries without a third value take Glyph's default backdrop; only logo and ret2 name one.
    static const QList<Glyph> glyphs = {
        {"11", g11},
        {"16cell", g16cell},
        {"1cell", g1cell},
        {"2cell", g2cell},
        {"3cell", g3cell},
        {"4cell", g4cell},
        {"P", gP},
        {"T", gT},
        {"add", gAdd},
        {"af", gAf},
        {"arrowpen", gArrowpen},
        {"barcode", gBarcode},
        {"cap", gCap},
        {"clean", gClean},
        {"close", gClose},
        {"comp", drawCompareGlyph},
        {"curvepen", gCurvepen},
        {"dashline", gDashline},
        {"dashpen", gDashpen},
        {"eraser", gEraser},
        {"eraser1", gEraser1},
        {"eraser2", gEraser2},
        {"eraser3", gEraser3},
        {"eraserb", gEraserb},
        {"eraserm", gEraserm},
        {"erasers", gErasers},
        {"erasertype", gErasertype},
        {"fitsrn", gFitsrn},
        {"focus", gFocus},
        {"full", gFull},
        {"fullsrn", gFullsrn},
        {"hollow", gHollow},
        {"linetype", gLinetype},
        {"linewidth", gLinewidth},
        {"lock", gLock},
        {"logo", gLogo, Backdrop::AccentTile},
        {"min", gMin},
        {"minus", gMinus},
        {"mouse", gMouse},
        {"negative", gNegative},
        {"nitepen", gNitepen},
        {"opcity", gOpcity},
        {"open", gOpen},
        {"pallette", gPallette},
        {"pulldown", gPulldown},
        {"pullup", gPullup},
        {"record", gRecord},
        {"ret", gRet},
        {"ret2", gRet2, Backdrop::Disc},
        {"rotleft", gRotleft},
        {"rotright", gRotright},
        {"round", gRound},
        {"savesrn", gSavesrn},
        {"sc", gSc},
        {"settings", gSettings},
        {"snap1", gSnap1},
        {"solid", gSolid},
        {"solidrect", gSolidrect},
        {"solidround", gSolidround},
        {"solidtriangle", gSolidtriangle},
        {"spotlight", gSpotlight},
        {"square", gSquare},
        {"stline", gStline},
        {"stlinepen", gStlinepen},
        {"sub", gSub},
        {"swich", gSwich},
        {"text", gText},
        {"triangle", gTriangle},
        {"videoprop", gVideoprop},
        {"zoomin", gZoomin},
        {"zoomout", gZoomout},
    };
    return glyphs;
}
