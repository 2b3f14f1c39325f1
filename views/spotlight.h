#pragma once

#include <QPoint>
#include <QRect>
#include <Qt>

// The spotlight's ellipse and the rules by which the mouse moves and resizes it.
// Nothing keeps left below right or top below bottom: an edge dragged past the
// opposite one stays there, and the ellipse is drawn from the rectangle as it is.
struct Spotlight
{
    // Bounding box of the ellipse, inclusive edges, in layer coordinates.
    int left = 100;
    int top = 100;
    int right = 300;
    int bottom = 200;
    // Pixels either side of an edge that still count as on the edge.
    int grip = 15;
    bool dragging = false;
    int lastX = 0;
    int lastY = 0;

    // A press on or within the grip of the bounding box starts a drag.
    void press(const QPoint& pos);
    // While dragging: moves the edge under the pointer, or else the whole
    // spotlight. Returns whether anything was handled (then repaint).
    bool move(const QPoint& pos);
    void release() { dragging = false; }

    // The ellipse's bounding rectangle for painting.
    QRect ellipseRect() const { return QRect(left, top, right - left + 1, bottom - top + 1); }
};

// The cursor over `pos` for a spotlight, with the grip `grip` of the choosing layer.
Qt::CursorShape spotlightCursor(const Spotlight& spot, const QPoint& pos, int grip);
