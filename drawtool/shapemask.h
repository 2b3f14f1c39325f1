#pragma once

#include <QImage>
#include <QRect>
#include <QWindow>
#include <xcb/xcb.h>

// The visible shape of a window, made of the pixels of an image that are not
// fully transparent. An update sends and replaces only the rows that changed.
class ShapeMask
{
public:
    // Shapes window to image's non-transparent pixels within rows (all rows
    // when rows is empty). image is ARGB32_Premultiplied, the window's size.
    static void update(WId window, const QImage& image, const QRect& rows = QRect());
    // Shows nothing of the window.
    static void clear(WId window);

    // The rows of image as X11 expects a one-bit image: 32-bit padded lines,
    // leftmost pixel in the lowest bit when lsbFirst. Exposed for tests.
    static QByteArray bitmapRows(const QImage& image, int top, int bottom, bool lsbFirst);
};
