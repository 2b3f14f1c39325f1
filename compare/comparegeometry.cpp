/*
 * Pure layout and zoom numbers for the comparison window. They cover the cell rectangles for the
 * supported counts, how a first live frame is fitted and turned, whether a fit can be applied, and
 * one wheel step's factor.
 */
#include "compare/comparegeometry.h"

#include <QWheelEvent>

QList<QRect> compareCellRects(int count, QSize area)
{
    // 132 is the 60-pixel left start plus the 72 pixels kept free on the right; an area of
    // 1332x600 with count 2 gives two 600x600 cells at x 60 and 660.
    const int W = area.width() - 132;
    const int H = area.height();
    int columns = 0;
    int rows = 0;
    switch (count) {
    case 1:
    case 2:
    case 3:
        columns = count;
        rows = 1;
        break;
    case 4:
        columns = rows = 2;
        break;
    case 16:
        columns = rows = 4;
        break;
    default:
        return {};
    }
    // A window narrower than the margins leaves its cells empty rather than
    // handing Qt negative sizes.
    const int w = qMax(0, W / columns);
    const int h = qMax(0, H / rows);
    QList<QRect> rects;
    rects.reserve(count);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            rects.append(QRect(60 + c * w, r * h, w, h));
    return rects;
}

CellLiveFit cellLiveFit(QSize frame, const QRect& cell, int presenterRotation)
{
    CellLiveFit live;
    live.fit = aspectFit(frame, cell);
    // Only 90 and 270 turn the frame; 0, 180 and any other value leave quarterTurn at 0.
    if (presenterRotation == 90)
        live.quarterTurn = 1;
    else if (presenterRotation == 270)
        live.quarterTurn = -1;
    if (live.quarterTurn != 0)
        live.turnZoom = 1.2f;
    return live;
}

bool isUsableFit(QSize picture, const AspectFit& fit)
{
    return picture.width() > 0 && picture.height() > 0 && fit.right >= fit.left &&
           fit.bottom >= fit.top;
}

float compareWheelFactor(const QWheelEvent& event)
{
    const QPoint angle = event.angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    // Touchpad begin/end events carry no delta and must not zoom; any other zero delta falls
    // through to a zoom-out step.
    if (delta == 0 && (event.phase() == Qt::ScrollBegin || event.phase() == Qt::ScrollEnd))
        return 1.0f;
    return delta > 0 ? 1.2f : 0.8333333f;
}
