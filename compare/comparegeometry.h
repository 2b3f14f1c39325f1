#pragma once

#include "camera/placement.h"

#include <QList>
#include <QRect>
#include <QSize>

class QWheelEvent;

// Where the comparison window puts `count` cells in a cell area of `area`:
// rows left to right, top to bottom, starting 60 pixels in, with the last 72
// pixels on the right left free. Counts other than 1, 2, 3, 4 and 16 get no
// places.
QList<QRect> compareCellRects(int count, QSize area);

// How a camera cell places the first live frame after it entered camera
// mode: the frame fitted into the cell, then, when the presenter shows its
// picture turned a quarter, the same turn and a 1.2 zoom about the centre.
struct CellLiveFit
{
    AspectFit fit;
    // +1 turn right, -1 turn left, 0 stay.
    int quarterTurn = 0;
    // Zoom about the item centre after the turn; 1 when there is no turn.
    float turnZoom = 1.0f;
};

CellLiveFit cellLiveFit(QSize frame, const QRect& cell, int presenterRotation);

// A fit that can be applied: a picture and an area of at least one pixel each
// way. An empty picture (cancelled dialog, unreadable file) has none.
bool isUsableFit(QSize picture, const AspectFit& fit);

// One wheel event's zoom factor for the comparison views and cells: 1.2 up,
// 1/1.2 down or for a plain event without delta, and 1 (no step) for the empty
// events that open and close a touchpad scroll.
float compareWheelFactor(const QWheelEvent& event);
