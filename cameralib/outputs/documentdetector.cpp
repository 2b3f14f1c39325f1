#include "cameralib/outputs/documentdetector.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A page must cover this share of the picture.
constexpr double kMinPageShare = 0.2;

cv::Mat wrap(const QImage& image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()),
                   size_t(image.bytesPerLine()));
}

QImage asBgr(const QImage& image)
{
    return image.format() == QImage::Format_BGR888 ? image
                                                   : image.convertToFormat(QImage::Format_BGR888);
}

// Corners clockwise (in picture coordinates, y down) from the top-left one.
QPolygonF ordered(const std::vector<cv::Point2f>& quad)
{
    cv::Point2f centre(0, 0);
    for (const cv::Point2f& p : quad)
        centre += p * 0.25f;
    std::vector<cv::Point2f> sorted = quad;
    std::sort(sorted.begin(), sorted.end(), [&](const cv::Point2f& a, const cv::Point2f& b) {
        return std::atan2(a.y - centre.y, a.x - centre.x) <
               std::atan2(b.y - centre.y, b.x - centre.x);
    });
    // atan2 ascending with y down runs clockwise on screen, starting near the left.
    const auto first = std::min_element(
        sorted.begin(), sorted.end(),
        [](const cv::Point2f& a, const cv::Point2f& b) { return a.x + a.y < b.x + b.y; });
    std::rotate(sorted.begin(), first, sorted.end());
    QPolygonF corners;
    for (const cv::Point2f& p : sorted)
        corners << QPointF(p.x, p.y);
    return corners;
}

// Keeps the largest convex quadrilateral among the outlines in *best. One
// that reaches the picture's edge is not a page lying on the desk but the
// edge itself, or a page the camera does not see whole.
void collectQuads(const std::vector<std::vector<cv::Point>>& contours, const cv::Size& picture,
                  double minArea, double minSide, std::vector<cv::Point>* best, double* bestArea)
{
    const int margin = 2;
    const auto inside = [&](const cv::Point& p) {
        return p.x >= margin && p.y >= margin && p.x < picture.width - margin &&
               p.y < picture.height - margin;
    };
    for (const std::vector<cv::Point>& contour : contours) {
        if (std::fabs(cv::contourArea(contour)) < minArea)
            continue;
        std::vector<cv::Point> approx;
        cv::approxPolyDP(contour, approx, 0.02 * cv::arcLength(contour, true), true);
        if (approx.size() != 4 || !cv::isContourConvex(approx) ||
            !std::all_of(approx.begin(), approx.end(), inside))
            continue;
        const double area = std::fabs(cv::contourArea(approx));
        if (area < minArea || area <= *bestArea)
            continue;
        bool sidesLongEnough = true;
        for (int i = 0; i < 4; ++i)
            sidesLongEnough &= cv::norm(approx[size_t(i)] - approx[size_t((i + 1) % 4)]) >= minSide;
        if (!sidesLongEnough)
            continue;
        *best = approx;
        *bestArea = area;
    }
}

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

struct Vec3
{
    double x, y, z;
};

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

std::optional<QPolygonF> DocumentDetector::findPage(const QImage& picture)
{
    if (picture.isNull())
        return std::nullopt;
    const QImage bgr = asBgr(picture);
    const double scale = std::min(1.0, double(kSearchSide) / std::max(bgr.width(), bgr.height()));
    cv::Mat small;
    if (scale < 1.0)
        cv::resize(wrap(bgr), small, cv::Size(), scale, scale, cv::INTER_AREA);
    else
        small = wrap(bgr);
    cv::Mat grey;
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0);

    const double minArea = kMinPageShare * grey.cols * grey.rows;
    const double minSide = 0.05 * std::max(grey.cols, grey.rows);
    std::vector<cv::Point> best;
    double bestArea = 0;
    std::vector<std::vector<cv::Point>> contours;

    // A light page on a darker desk: the brightness split finds it whole
    // even where its edges are soft.
    cv::Mat mask;
    cv::threshold(grey, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    collectQuads(contours, grey.size(), minArea, minSide, &best, &bestArea);

    // Edges find a page that differs from the desk by its outline only.
    cv::Mat edges;
    cv::Canny(grey, edges, 50, 150);
    cv::dilate(edges, edges, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    contours.clear();
    cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    collectQuads(contours, grey.size(), minArea, minSide, &best, &bestArea);

    if (best.empty())
        return std::nullopt;
    std::vector<cv::Point2f> quad;
    for (const cv::Point& p : best)
        quad.emplace_back(float((p.x + 0.5) / scale - 0.5), float((p.y + 0.5) / scale - 0.5));
    return ordered(quad);
}

double DocumentDetector::pageAspect(const QPolygonF& corners, const QSize& pictureSize)
{
    const QPointF tl = corners.value(0), tr = corners.value(1), br = corners.value(2),
                  bl = corners.value(3);
    const double sideWidth = (distance(tl, tr) + distance(bl, br)) / 2;
    const double sideHeight = (distance(tl, bl) + distance(tr, br)) / 2;
    if (sideHeight <= 0)
        return 1.0;

    // The page's plane seen by a pinhole camera: m1..m4 are the images of
    // (0,0), (w,0), (0,h), (w,h), relative to the principal point; n2 and n3
    // are the page's edge directions in camera space up to the focal length.
    const QPointF centre(pictureSize.width() / 2.0, pictureSize.height() / 2.0);
    const auto point = [&](const QPointF& p) {
        return Vec3{p.x() - centre.x(), p.y() - centre.y(), 1.0};
    };
    const Vec3 m1 = point(tl), m2 = point(tr), m3 = point(bl), m4 = point(br);
    const double k2 = dot(cross(m1, m4), m3) / dot(cross(m2, m4), m3);
    const double k3 = dot(cross(m1, m4), m2) / dot(cross(m3, m4), m2);
    if (!std::isfinite(k2) || !std::isfinite(k3))
        return sideWidth / sideHeight;
    const Vec3 n2{k2 * m2.x - m1.x, k2 * m2.y - m1.y, k2 - 1};
    const Vec3 n3{k3 * m3.x - m1.x, k3 * m3.y - m1.y, k3 - 1};

    // The focal length follows from the corners when both pairs of edges
    // converge clearly; a page tilted about one axis only keeps one pair
    // parallel, and the estimate is then noise. A 70 degree field of view
    // across the long side stands in for it then, and for an estimate beyond
    // any desk camera.
    const double longSide = std::max(pictureSize.width(), pictureSize.height());
    const double assumedFocal = longSide / (2 * std::tan(35.0 * M_PI / 180));
    double f2 = assumedFocal * assumedFocal;
    const auto converges = [&](const Vec3& n) {
        return std::fabs(n.z) * assumedFocal > 0.1 * std::hypot(n.x, n.y);
    };
    if (converges(n2) && converges(n3)) {
        const double estimate = -(n2.x * n3.x + n2.y * n3.y) / (n2.z * n3.z);
        if (std::isfinite(estimate) && estimate > std::pow(0.3 * longSide, 2) &&
            estimate < std::pow(3 * longSide, 2))
            f2 = estimate;
    }
    const double widthSquared = n2.x * n2.x + n2.y * n2.y + f2 * n2.z * n2.z;
    const double heightSquared = n3.x * n3.x + n3.y * n3.y + f2 * n3.z * n3.z;
    if (!(widthSquared > 0) || !(heightSquared > 0))
        return sideWidth / sideHeight;
    return std::sqrt(widthSquared / heightSquared);
}

QImage DocumentDetector::warpPage(const QImage& picture, const QPolygonF& corners)
{
    const QImage bgr = asBgr(picture);
    const double aspect = pageAspect(corners, bgr.size());
    const double limit = 2.0 * std::max(bgr.width(), bgr.height());
    double height = std::max(distance(corners[0], corners[3]), distance(corners[1], corners[2]));
    double width = height * aspect;
    if (width > limit) {
        height *= limit / width;
        width = limit;
    }
    const int w = std::max(1, int(std::lround(width)));
    const int h = std::max(1, int(std::lround(std::min(height, limit))));

    const cv::Point2f from[4] = {
        {float(corners[0].x()), float(corners[0].y())},
        {float(corners[1].x()), float(corners[1].y())},
        {float(corners[2].x()), float(corners[2].y())},
        {float(corners[3].x()), float(corners[3].y())},
    };
    const cv::Point2f to[4] = {
        {0, 0}, {float(w - 1), 0}, {float(w - 1), float(h - 1)}, {0, float(h - 1)}};
    QImage page(w, h, QImage::Format_BGR888);
    cv::Mat out = wrap(page);
    cv::warpPerspective(wrap(bgr), out, cv::getPerspectiveTransform(from, to), out.size(),
                        cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return page;
}

QImage DocumentDetector::deskew(const QImage& picture)
{
    const std::optional<QPolygonF> corners = findPage(picture);
    if (!corners)
        return picture;
    return warpPage(picture, *corners);
}
