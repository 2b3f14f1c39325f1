/*
 * Geometry and painting of one ink stroke. The Stroke methods sort tools into shapes and freehand,
 * measure the painted area and test whether an eraser circle touches a stroke; touches uses bounds
 * as a quick reject before its per-tool distance checks. paintStroke draws one stroke per call
 * inside a painter save/restore, picking colour, blending and pen from the tool and the InkStyle.
 * Shapes use only the first and last points, while freehand tools draw a smoothed path through
 * every point.
 */
#include "drawtool/stroke.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>

namespace {

// Projects p onto the line through a and b and clamps the parameter to [0,1], so the nearest point
// stays on the segment. For a=(0,0), b=(10,0), p=(15,3): t=1.5 clamps to 1, giving the distance to
// (10,0), about 5.83.
qreal distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    const qreal length2 = QPointF::dotProduct(ab, ab);
    // A zero-length segment would divide by zero, so it is measured as a single point.
    if (length2 <= 0)
        return QLineF(p, a).length();
    const qreal t = std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0);
    return QLineF(p, a + t * ab).length();
}

QFont textFont(const Stroke& stroke)
{
    QFont font;
    // The text size follows the stroke width: width 4 gives 24 px, and widths below 2 stay at 12
    // px.
    font.setPixelSize(qMax(12, qRound(stroke.width * 6)));
    return font;
}

QRectF shapeRect(const Stroke& stroke)
{
    // Needs at least one point. normalized() keeps width and height positive when the drag went up
    // or to the left.
    return QRectF(stroke.points.first().position, stroke.points.last().position).normalized();
}

// A smooth path through the points: quadratic curves between the midpoints
// of neighbouring points, so fast moves give curves instead of corners.
QPainterPath smoothPath(const QVector<InkPoint>& points, int from, int to)
{
    // Each inner point is a control point, and each curve ends at the midpoint to the next point.
    // The final curve ends exactly on the last point. For from=0, to=3 this gives a curve through
    // p1 to mid(p1,p2), then one through p2 to p3.
    QPainterPath path(points[from].position);
    // Two points have no inner control point and become a straight line; paintStroke's per-piece
    // pressure drawing always takes this branch.
    if (to - from == 1) {
        path.lineTo(points[to].position);
        return path;
    }
    for (int i = from + 1; i < to; ++i) {
        const QPointF mid = (points[i].position + points[i + 1].position) / 2;
        path.quadTo(points[i].position, i + 1 == to ? points[to].position : mid);
    }
    return path;
}

QPolygonF arrowHead(const QPointF& from, const QPointF& to, qreal width)
{
    // The line runs from the tip back towards the tail. QLineF::angle is counter-clockwise with y
    // up, hence the negated sine in screen coordinates.
    const QLineF line(to, from);
    // The head's sides are 4 pen widths long, never under 12 px; spread sets the angle of each
    // side from the shaft.
    const qreal length = qMax(12.0, width * 4);
    const qreal angle = qDegreesToRadians(line.angle());
    const qreal spread = M_PI / 7;
    auto corner = [&](qreal a) {
        return to + QPointF(std::cos(a) * length, -std::sin(a) * length);
    };
    return QPolygonF({to, corner(angle + spread), corner(angle - spread)});
}

bool pressureVaries(const QVector<InkPoint>& points)
{
    // Points from a mouse keep the default pressure of 1, so any lower value means a tablet
    // supplied pressure.
    return std::any_of(points.begin(), points.end(),
                       [](const InkPoint& p) { return p.pressure < 0.999f; });
}

} // namespace

qreal Stroke::paintedWidth() const
{
    // A highlighter of width 4 paints 16 px wide.
    return tool == InkTool::Highlighter ? width * kHighlighterWidthFactor : width;
}

bool Stroke::isShape() const
{
    return tool == InkTool::Line || tool == InkTool::Arrow || tool == InkTool::Rectangle ||
           tool == InkTool::Ellipse;
}

bool Stroke::isFreehand() const
{
    return tool == InkTool::Pen || tool == InkTool::Highlighter || tool == InkTool::Laser ||
           tool == InkTool::AreaEraser;
}

QRectF Stroke::bounds() const
{
    if (points.isEmpty())
        return {};
    // Text is measured as laid out from its first point in an unbounded box, plus 2 px on each
    // side.
    if (tool == InkTool::Text) {
        const QFontMetricsF metrics(textFont(*this));
        return metrics
            .boundingRect(QRectF(points.first().position, QSizeF(1e6, 1e6)),
                          Qt::AlignLeft | Qt::AlignTop, text)
            .adjusted(-2, -2, 2, 2);
    }
    qreal left = points.first().position.x(), right = left;
    qreal top = points.first().position.y(), bottom = top;
    for (const InkPoint& p : points) {
        left = qMin(left, p.position.x());
        right = qMax(right, p.position.x());
        top = qMin(top, p.position.y());
        bottom = qMax(bottom, p.position.y());
    }
    // For a pen of width 4 the margin is 4 px. An arrow of width 4 adds 16 px more, because its
    // head's corners reach past the tip.
    qreal margin = paintedWidth() / 2 + 2;
    if (tool == InkTool::Arrow)
        margin += qMax(12.0, width * 4);
    return QRectF(QPointF(left, top), QPointF(right, bottom))
        .adjusted(-margin, -margin, margin, margin);
}

bool Stroke::touches(const QPointF& point, qreal radius) const
{
    // Anything outside the bounds grown by radius cannot touch, so the per-tool checks below run
    // only near the stroke.
    if (points.isEmpty() || !bounds().adjusted(-radius, -radius, radius, radius).contains(point))
        return false;
    // The circle touches when its centre lies within radius plus half the pen width of the centre
    // line.
    const qreal reach = radius + paintedWidth() / 2;
    switch (tool) {
    case InkTool::Text:
        // Text counts as touched anywhere inside its padded box.
        return true;
    // Only the outline counts; a point deep inside the rectangle does not touch it.
    case InkTool::Rectangle: {
        const QRectF r = shapeRect(*this);
        const QPointF c[] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
        for (int i = 0; i < 4; ++i)
            if (distanceToSegment(point, c[i], c[(i + 1) % 4]) <= reach)
                return true;
        return false;
    }
    case InkTool::Ellipse: {
        const QRectF r = shapeRect(*this);
        const QPointF centre = r.center();
        const qreal a = r.width() / 2, b = r.height() / 2;
        // The ellipse is approximated by 64 chords, starting from its rightmost point at angle 0.
        constexpr int Steps = 64;
        QPointF last(centre.x() + a, centre.y());
        for (int i = 1; i <= Steps; ++i) {
            const qreal t = 2 * M_PI * i / Steps;
            const QPointF next(centre.x() + a * std::cos(t), centre.y() + b * std::sin(t));
            if (distanceToSegment(point, last, next) <= reach)
                return true;
            last = next;
        }
        return false;
    }
    default:
        // A single point paints a dot, so only the distance to it matters.
        if (points.size() == 1)
            return QLineF(point, points.first().position).length() <= reach;
        // Line and Arrow are tested as the one segment from first to last point; the arrow head's
        // extra width is not tested.
        if (isShape())
            return distanceToSegment(point, points.first().position, points.last().position) <=
                   reach;
        // Freehand strokes are tested against the straight polyline through their points, not the
        // smoothed curve that is painted.
        for (int i = 1; i < points.size(); ++i)
            if (distanceToSegment(point, points[i - 1].position, points[i].position) <= reach)
                return true;
        return false;
    }
}

QColor opaqueHighlighterColour(const QColor& colour)
{
    const QColor c = colour.toRgb();
    // Moves each channel three fifths of the way to 255 in integer arithmetic: 230 becomes 245 and
    // 0 becomes 153.
    auto lighten = [](int v) { return v + (255 - v) * 3 / 5; };
    return QColor(lighten(c.red()), lighten(c.green()), lighten(c.blue()));
}

void paintStroke(QPainter& painter, const Stroke& stroke, const InkStyle& style)
{
    // The stroke eraser removes strokes and never paints.
    if (stroke.points.isEmpty() || stroke.tool == InkTool::StrokeEraser)
        return;
    // The render hint, composition mode, pen and brush set below are undone by restore, so they do
    // not leak into the next stroke.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, !style.opaque);
    QColor colour = stroke.colour;
    const qreal width = stroke.paintedWidth();
    if (stroke.tool == InkTool::Highlighter) {
        if (style.opaque)
            colour = opaqueHighlighterColour(colour);
        else
            colour.setAlpha(96);
    } else if (stroke.tool == InkTool::AreaEraser) {
        // Source composition replaces pixels, alpha included, so a transparent page background
        // clears what lies beneath.
        colour = style.pageBackground;
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    }
    // Opaque surfaces force full alpha, even on a translucent chosen colour. The area eraser keeps
    // the background's alpha, which may be transparent.
    if (style.opaque && stroke.tool != InkTool::AreaEraser)
        colour.setAlpha(255);
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (stroke.tool == InkTool::Highlighter && style.opaque) {
        // Every other pixel: the text beneath stays readable through the
        // stroke, the nearest a shaped window comes to translucent ink.
        pen.setBrush(QBrush(colour, Qt::Dense4Pattern));
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    const QVector<InkPoint>& pts = stroke.points;
    const QPointF first = pts.first().position;
    const QPointF last = pts.last().position;
    switch (stroke.tool) {
    case InkTool::Line:
        painter.drawLine(first, last);
        break;
    case InkTool::Arrow:
        painter.drawLine(first, last);
        // A shaft of 1 px or less gives the head no usable direction, so none is drawn.
        if (QLineF(first, last).length() > 1) {
            painter.setBrush(colour);
            // The head is filled with a 1 px pen, so the pen width does not blunt its point.
            painter.setPen(QPen(colour, 1));
            painter.drawPolygon(arrowHead(first, last, width));
        }
        break;
    case InkTool::Rectangle:
        painter.drawRect(shapeRect(stroke));
        break;
    case InkTool::Ellipse:
        painter.drawEllipse(shapeRect(stroke));
        break;
    case InkTool::Text: {
        QFont font = textFont(stroke);
        if (style.opaque)
            font.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(font);
        painter.drawText(QRectF(first, QSizeF(1e6, 1e6)), Qt::AlignLeft | Qt::AlignTop,
                         stroke.text);
        break;
    }
    default:
        if (pts.size() == 1) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            // A lone freehand point is a dot of diameter width times pressure, never under 1 px
            // across.
            const qreal r = width * pts.first().pressure / 2;
            painter.drawEllipse(first, qMax(r, 0.5), qMax(r, 0.5));
        } else if (stroke.tool == InkTool::Pen && pressureVaries(pts)) {
            // A tablet's pressure: each piece takes the width of its end.
            for (int i = 1; i < pts.size(); ++i) {
                // Each piece is stroked at the width its end point's pressure gives, but never
                // thinner than 1 px.
                pen.setWidthF(qMax(1.0, width * pts[i].pressure));
                painter.setPen(pen);
                painter.drawPath(smoothPath(pts, i - 1, i));
            }
        } else {
            painter.drawPath(smoothPath(pts, 0, int(pts.size()) - 1));
        }
        break;
    }
    painter.restore();
}
