#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;

// Kept pages store the tool by its number: new tools go at the end.
enum class InkTool : quint8
{
    Pen,
    Highlighter,
    Line,
    Arrow,
    Rectangle,
    Ellipse,
    Text,
    Laser,
    StrokeEraser, // removes whole strokes it touches; never stored
    AreaEraser,   // paints the page's background; stored like a stroke
};

struct InkPoint
{
    QPointF position; // virtual-desktop pixels
    float pressure = 1.0f;
};

// One finished or growing mark on a page. Shapes (line, arrow, rectangle,
// ellipse) keep their first and last points; freehand tools keep every point.
struct Stroke
{
    InkTool tool = InkTool::Pen;
    QColor colour = Qt::red;
    qreal width = 4;
    QVector<InkPoint> points;
    QString text; // InkTool::Text: the text, placed at the first point

    // The pen's width on screen: the highlighter is much wider than its setting.
    qreal paintedWidth() const;
    bool isShape() const;
    bool isFreehand() const;
    // The area the stroke paints, pen width included.
    QRectF bounds() const;
    // Whether a circle of radius around point touches what the stroke paints.
    bool touches(const QPointF& point, qreal radius) const;
};

// How ink is painted on a surface.
struct InkStyle
{
    // Shaped windows show every pixel they paint at full strength: ink is then
    // painted without blending (no antialiasing, no translucency), so its
    // edges show no fringe of a background that is not there.
    bool opaque = false;
    QColor pageBackground = Qt::transparent; // what the area eraser paints
};

void paintStroke(QPainter& painter, const Stroke& stroke, const InkStyle& style);

// The highlighter's look where nothing translucent can be shown: the colour
// lightened towards white, painted on every other pixel so that what lies
// beneath shows between them.
QColor opaqueHighlighterColour(const QColor& colour);

constexpr qreal kHighlighterWidthFactor = 4;

// Freehand points are thinned out: a point closer than this to the last one
// adds nothing the eye can see.
constexpr qreal kMinPointDistance = 1.0;
