#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QString>

// Drawing kit shared by every picture of the icon set. Glyphs are drawn in a
// 64 x 64 box whatever the size of the target, so one glyph serves the toolbar
// icon, the launcher picture and the logo alike.
class IconPainter
{
public:
    static const QColor kTile;
    static const QColor kTileDark;
    static const QColor kGlyph;
    static const QColor kAccent;
    static const QColor kRed;

    IconPainter(QPainter& painter, const QString& fontFamily);

    QPainter& painter() { return m_painter; }
    const QString& fontFamily() const { return m_fontFamily; }

    // The rounded square behind every toolbar glyph.
    void tile(const QRectF& rect, qreal radius, const QColor& color = kTile);

    void line(QPointF from, QPointF to, qreal width = kStroke, const QColor& color = kGlyph);
    void polyline(const QList<QPointF>& points, qreal width = kStroke,
                  const QColor& color = kGlyph);
    void strokePath(const QPainterPath& path, qreal width = kStroke, const QColor& color = kGlyph);
    void fillPath(const QPainterPath& path, const QColor& color = kGlyph);
    void strokeRect(const QRectF& rect, qreal radius, qreal width = kStroke,
                    const QColor& color = kGlyph);
    void fillRect(const QRectF& rect, qreal radius, const QColor& color = kGlyph);
    void strokeCircle(QPointF centre, qreal radius, qreal width = kStroke,
                      const QColor& color = kGlyph);
    void fillCircle(QPointF centre, qreal radius, const QColor& color = kGlyph);

    // A solid triangular head with its tip at `tip`, pointing along `angle`
    // (degrees, screen coordinates: 0 right, 90 down).
    void arrowHead(QPointF tip, qreal angle, qreal size, const QColor& color = kGlyph);
    // A straight arrow with its head at `to`.
    void arrow(QPointF from, QPointF to, qreal width = kStroke, qreal headSize = 12,
               const QColor& color = kGlyph);
    // A circular arc with a head at its end. Angles are counter-clockwise on
    // screen, 0 pointing right, as in QPainterPath::arcTo.
    void arcArrow(QPointF centre, qreal radius, qreal startAngle, qreal spanAngle,
                  qreal width = kStroke, qreal headSize = 13, const QColor& color = kGlyph);

    void text(const QRectF& rect, const QString& text, qreal pixelSize, bool bold = true,
              const QColor& color = kGlyph, int flags = Qt::AlignCenter);
    QFont font(qreal pixelSize, bool bold) const;

    static constexpr qreal kStroke = 4.5;

private:
    QPainter& m_painter;
    QString m_fontFamily;
};
