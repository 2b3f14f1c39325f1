#pragma once

#include <QImage>

// Conversions of camera pictures between 24-bit BGR and the 32-bit format
// that paints fastest, done in the calling thread. (QImage's own conversion
// of a large picture fans out to Qt's thread pool, which the capture thread
// has no business occupying.)
class BgrImage
{
public:
    // Any picture as top-down Format_BGR888.
    static QImage fromImage(const QImage& image);
    // A Format_BGR888 picture as Format_RGB32.
    static QImage toRgb32(const QImage& bgr);
};
