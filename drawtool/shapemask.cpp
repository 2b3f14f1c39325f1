/*
 * Turns an image's alpha into an X11 Shape bounding region for a window, one band of rows at a
 * time. update packs the chosen rows into a 1-bit pixmap with bitmapRows, cuts those rows out of
 * the current shape and adds the pixmap's set bits back, leaving other rows as they were. clear
 * empties the shape so the window shows nothing.
 */
#include "drawtool/shapemask.h"

#include "drawtool/x11desktop.h"

#include <xcb/shape.h>

QByteArray ShapeMask::bitmapRows(const QImage& image, int top, int bottom, bool lsbFirst)
{
    const int width = image.width();
    // Each row is padded to 32 bits: width 1920 gives 240 bytes, width 33 gives 8.
    const int stride = ((width + 31) / 32) * 4;
    QByteArray bits(stride * (bottom - top + 1), '\0');
    for (int y = top; y <= bottom; ++y) {
        // Pixels are read as 32-bit words, so the image needs a 32-bit format; any nonzero alpha
        // sets the pixel's bit.
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        auto* out = reinterpret_cast<uchar*>(bits.data()) + (y - top) * stride;
        for (int x = 0; x < width; ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            // The server's bit order decides whether pixel 0 is the byte's lowest or highest bit.
            out[x >> 3] |= lsbFirst ? uchar(1u << (x & 7)) : uchar(0x80u >> (x & 7));
        }
    }
    return bits;
}

void ShapeMask::update(WId window, const QImage& image, const QRect& rows)
{
    xcb_connection_t* c = x11Connection();
    if (!c || !window || image.isNull())
        return;
    int top = 0, bottom = image.height() - 1;
    // An empty rows rect means the whole image; otherwise it is clamped to the image's rows.
    if (!rows.isEmpty()) {
        top = qMax(0, rows.top());
        bottom = qMin(image.height() - 1, rows.bottom());
    }
    if (top > bottom)
        return;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool lsbFirst = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
    const int width = image.width();
    const int height = bottom - top + 1;

    // Only the changed rows are sent and replaced: the server turns just
    // this band into a region, not the whole screen's bitmap.
    const xcb_pixmap_t band = xcb_generate_id(c);
    xcb_create_pixmap(c, 1, band, xcb_window_t(window), quint16(width), quint16(height));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, band, 0, nullptr);
    // One request may carry only so much; large bands go in pieces.
    const int stride = ((width + 31) / 32) * 4;
    // The maximum request length counts 4-byte units and 64 bytes are kept for the request's own
    // fields: at 65535 units a piece carries 262076 bytes, which at stride 240 is 1091 rows.
    const quint64 maxBytes = quint64(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int pieceRows = int(qMax<quint64>(1, maxBytes / quint64(stride)));
    for (int y = top; y <= bottom; y += pieceRows) {
        const int last = qMin(bottom, y + pieceRows - 1);
        const QByteArray bits = bitmapRows(image, y, last, lsbFirst);
        xcb_put_image(c, XCB_IMAGE_FORMAT_XY_PIXMAP, band, gc, quint16(width),
                      quint16(last - y + 1), 0, qint16(y - top), 0, 1, quint32(bits.size()),
                      reinterpret_cast<const uint8_t*>(bits.constData()));
    }
    const xcb_rectangle_t rect{0, qint16(top), quint16(width), quint16(height)};
    // Subtracting the band's full-width rectangle and then uniting the mask at its top replaces
    // exactly those rows of the bounding shape.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SUBTRACT, XCB_SHAPE_SK_BOUNDING,
                         XCB_CLIP_ORDERING_UNSORTED, xcb_window_t(window), 0, 0, 1, &rect);
    xcb_shape_mask(c, XCB_SHAPE_SO_UNION, XCB_SHAPE_SK_BOUNDING, xcb_window_t(window), 0,
                   qint16(top), band);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, band);
    xcb_flush(c);
}

void ShapeMask::clear(WId window)
{
    xcb_connection_t* c = x11Connection();
    if (!c || !window)
        return;
    // Setting zero rectangles makes the bounding shape empty.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                         xcb_window_t(window), 0, 0, 0, nullptr);
    xcb_flush(c);
}
