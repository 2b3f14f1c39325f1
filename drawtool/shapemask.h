#pragma once

#include <QImage>
#include <QRect>
#include <QWindow>
#include <xcb/xcb.h>

// The visible shape of a window, made of the pixels of an image that are not
// fully transparent. A one-bit copy lives in the X server; an update sends
// only the rows that changed.
class ShapeMask
{
public:
    ShapeMask() = default;
    ~ShapeMask();
    ShapeMask(const ShapeMask&) = delete;
    ShapeMask& operator=(const ShapeMask&) = delete;

    // Shapes window to image's non-transparent pixels within rows (all rows
    // when rows is empty). image is ARGB32_Premultiplied, the window's size.
    void update(WId window, const QImage& image, const QRect& rows = QRect());
    // Shows nothing of the window.
    void clear(WId window);

    // The rows of image as X11 expects a one-bit image: 32-bit padded lines,
    // leftmost pixel in the lowest bit when lsbFirst. Exposed for tests.
    static QByteArray bitmapRows(const QImage& image, int top, int bottom, bool lsbFirst);

private:
    void release();

    xcb_connection_t* m_connection = nullptr;
    xcb_pixmap_t m_pixmap = 0;
    xcb_gcontext_t m_gc = 0;
    QSize m_size;
    WId m_window = 0;
};
