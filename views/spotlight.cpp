/*
 * Mouse rules for the spotlight: press arms a drag on the grip-widened bounding box, move slides
 * the edge under the pointer or shifts the whole box, release disarms it, and spotlightCursor
 * picks a shape without changing any state.
 */
#include "views/spotlight.h"

#include <cstdlib>

void Spotlight::press(const QPoint& pos)
{
    if (pos.x() >= left - grip && pos.x() <= right + grip && pos.y() >= top - grip &&
        pos.y() <= bottom + grip) {
        dragging = true;
        lastX = pos.x();
        lastY = pos.y();
    }
}

bool Spotlight::move(const QPoint& pos)
{
    if (!dragging)
        return false;
    const int x = pos.x();
    const int y = pos.y();
    const bool withinHeight = top <= y && y <= bottom;
    const bool withinWidth = left <= x && x <= right;
    // Edges are tried left, right, top, bottom with the spotlight's own grip: with the default
    // box, a pointer at (110, 150) sets left to 110.
    if (std::abs(left - x) <= grip && withinHeight) {
        left = x;
    } else if (std::abs(right - x) <= grip && withinHeight) {
        right = x;
    } else if (withinWidth && std::abs(top - y) <= grip) {
        top = y;
    } else if (withinWidth && std::abs(bottom - y) <= grip) {
        bottom = y;
    } else {
        const int dx = x - lastX;
        const int dy = y - lastY;
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        lastX = x;
        lastY = y;
    }
    return true;
}

Qt::CursorShape spotlightCursor(const Spotlight& spot, const QPoint& pos, int grip)
{
    const int x = pos.x();
    const int y = pos.y();
    const int l = spot.left;
    const int t = spot.top;
    const int r = spot.right;
    const int b = spot.bottom;
    // The box shrunk by grip on every side is the move area; for the default box with grip 15 that
    // is x 115 to 285 and y 115 to 185.
    if (x >= l + grip && x <= r - grip && y >= t + grip && y <= b - grip)
        return Qt::SizeAllCursor;
    // The side edges stop one pixel short of the bottom, so the bottom corners
    // belong to the bottom edge.
    if (std::abs(l - x) <= grip && t <= y && y < b)
        return Qt::SizeHorCursor;
    if (std::abs(r - x) <= grip && t <= y && y < b)
        return Qt::SizeHorCursor;
    // Left of the box, the top and bottom edges are never offered.
    if (x < l)
        return Qt::ArrowCursor;
    if (x <= r && std::abs(t - y) <= grip)
        return Qt::SizeVerCursor;
    if (x <= r && std::abs(b - y) <= grip)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}
