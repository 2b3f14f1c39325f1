/*
 * Implements IconPainter's helpers on a borrowed QPainter. Most shapes become a QPainterPath
 * handed to strokePath or fillPath, which save the painter, set a round-capped pen or a penless
 * brush, draw, then restore, so no helper leaves pen or brush changes behind for the next call.
 * Arrows combine a stroked line or arc with an arrowHead triangle, and text gets its font from
 * font().
 */
#include "tools/icongen/iconpainter.h"

#include <QtMath>

const QColor IconPainter::kTile(22, 128, 80);
const QColor IconPainter::kTileDark(9, 96, 57);
const QColor IconPainter::kGlyph(255, 255, 255);
const QColor IconPainter::kAccent(0x5C, 0xAC, 0xEE);
const QColor IconPainter::kRed(236, 76, 71);

IconPainter::IconPainter(QPainter& painter, const QString& fontFamily)
    : m_painter(painter), m_fontFamily(fontFamily)
{
    // Set once here, outside any save/restore pair, so these hints stay on the caller's painter
    // after this object is gone.
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

void IconPainter::tile(const QRectF& rect, qreal radius, const QColor& color)
{
    fillRect(rect, radius, color);
}

void IconPainter::line(QPointF from, QPointF to, qreal width, const QColor& color)
{
    QPainterPath path(from);
    path.lineTo(to);
    strokePath(path, width, color);
}

void IconPainter::polyline(const QList<QPointF>& points, qreal width, const QColor& color)
{
    // An empty list draws nothing, since points.first() needs at least one element.
    if (points.isEmpty())
        return;
    QPainterPath path(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points.at(i));
    strokePath(path, width, color);
}

void IconPainter::strokePath(const QPainterPath& path, qreal width, const QColor& color)
{
    // The pen and brush changes are undone by restore, so callers see the painter as it was
    // before.
    m_painter.save();
    m_painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPath(path);
    m_painter.restore();
}

void IconPainter::fillPath(const QPainterPath& path, const QColor& color)
{
    m_painter.save();
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(color);
    m_painter.drawPath(path);
    m_painter.restore();
}

void IconPainter::strokeRect(const QRectF& rect, qreal radius, qreal width, const QColor& color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    strokePath(path, width, color);
}

void IconPainter::fillRect(const QRectF& rect, qreal radius, const QColor& color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    fillPath(path, color);
}

void IconPainter::strokeCircle(QPointF centre, qreal radius, qreal width, const QColor& color)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    strokePath(path, width, color);
}

void IconPainter::fillCircle(QPointF centre, qreal radius, const QColor& color)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    fillPath(path, color);
}

void IconPainter::arrowHead(QPointF tip, qreal angle, qreal size, const QColor& color)
{
    // Example with angle 0 and size 12: back is (-12, 0) and side is (0, 7.44), giving a triangle
    // from the tip to points 12 to its left and 7.44 above and below. At angle 90, back is (0,
    // -12), so the base sits above a tip that points down.
    const qreal a = qDegreesToRadians(angle);
    const QPointF back(-qCos(a) * size, -qSin(a) * size);
    const QPointF side(-qSin(a) * size * 0.62, qCos(a) * size * 0.62);
    QPainterPath path(tip);
    path.lineTo(tip + back + side);
    path.lineTo(tip + back - side);
    path.closeSubpath();
    m_painter.save();
    // A thin round outline keeps the corners of small heads from looking sharp.
    m_painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    m_painter.setBrush(color);
    m_painter.drawPath(path);
    m_painter.restore();
}

void IconPainter::arrow(QPointF from, QPointF to, qreal width, qreal headSize, const QColor& color)
{
    // Example from (10, 32) to (54, 32) with headSize 12: the unit direction is (1, 0), so the
    // shaft ends at x = 45.6, 3.6 past the head's base at x = 42.
    const QPointF d = to - from;
    const qreal length = qSqrt(d.x() * d.x() + d.y() * d.y());
    const qreal angle = qRadiansToDegrees(qAtan2(d.y(), d.x()));
    // Stop the shaft inside the head so its round cap does not poke through the tip.
    const QPointF shaftEnd = to - d / length * (headSize * 0.7);
    line(from, shaftEnd, width, color);
    arrowHead(to, angle, headSize, color);
}

void IconPainter::arcArrow(QPointF centre, qreal radius, qreal startAngle, qreal spanAngle,
                           qreal width, qreal headSize, const QColor& color)
{
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Shorten the arc by the head's length so that the head carries on the curve.
    const qreal headSpan = qRadiansToDegrees(headSize * 0.75 / radius) * (spanAngle < 0 ? -1 : 1);
    QPainterPath path;
    path.arcMoveTo(box, startAngle);
    path.arcTo(box, startAngle, spanAngle - headSpan);
    strokePath(path, width, color);

    const qreal end = qDegreesToRadians(startAngle + spanAngle);
    // y is subtracted because arcTo's angles run counter-clockwise on a screen whose y grows
    // downward.
    const QPointF tip(centre.x() + radius * qCos(end), centre.y() - radius * qSin(end));
    // Tangent of a counter-clockwise (on screen) motion at the end point.
    const qreal sign = spanAngle < 0 ? -1 : 1;
    // Example: a positive span ending at 90 degrees, the top of the circle, gives tangent (-1, 0),
    // so the head points left.
    const QPointF tangent(-qSin(end) * sign, -qCos(end) * sign);
    arrowHead(tip, qRadiansToDegrees(qAtan2(tangent.y(), tangent.x())), headSize, color);
}

QFont IconPainter::font(qreal pixelSize, bool bold) const
{
    QFont f(m_fontFamily);
    // The pixel size is rounded, so 10.4 becomes 10. Turning hinting off keeps outlines from
    // snapping to the pixel grid at different target sizes.
    f.setPixelSize(qRound(pixelSize));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void IconPainter::text(const QRectF& rect, const QString& text, qreal pixelSize, bool bold,
                       const QColor& color, int flags)
{
    m_painter.save();
    m_painter.setFont(font(pixelSize, bold));
    // A plain colour pen sets the text colour. The font and pen are restored afterwards.
    m_painter.setPen(color);
    m_painter.drawText(rect, flags, text);
    m_painter.restore();
}
