#pragma once

#include <QImage>
#include <QPolygonF>
#include <QSize>

#include <optional>

// Finds the document on the desk: the largest convex quadrilateral covering
// at least a fifth of the picture, and warps it to an upright rectangle with
// the page's own aspect ratio.
class DocumentDetector
{
public:
    // Long side of the copy the search works on; corners are found to about
    // one part in this many, which full-resolution work would not improve
    // enough to pay for at 4K.
    static constexpr int kSearchSide = 800;

    // Corners in picture pixels, clockwise from the top-left one.
    static std::optional<QPolygonF> findPage(const QImage& picture);
    // The page's width over its height, undoing the camera's perspective
    // (principal point at the picture's centre, focal length estimated from
    // the corners where they allow it).
    static double pageAspect(const QPolygonF& corners, const QSize& pictureSize);
    static QImage warpPage(const QImage& picture, const QPolygonF& corners);
    // The page upright, or the whole picture when no page is found.
    static QImage deskew(const QImage& picture);
};
