#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <optional>

class QEventPoint;

// Zoom limits shared by every image item: the stored scale stays in
// [kMinZoom, kMaxZoom], and a step that would cross a limit lands on it.
constexpr float kMinZoom = 0.05f;
constexpr float kMaxZoom = 20.0f;

struct ZoomStep
{
    bool apply = false;  // false: the item is left exactly as it is
    float factor = 1.0f; // what to apply to the transform
    float scale = 1.0f;  // the stored scale afterwards
};

// One zoom request on an item whose stored scale is `scale`.
ZoomStep limitZoom(float scale, float factor);

// (-1, -1), within 1e-12 in each coordinate, asks for the bounding-rectangle centre.
bool isDefaultCentre(double x, double y);

// The visible part of a picture as fractions of its scene rectangle `scene`
// (left, top, right, bottom; right and bottom are the inclusive last pixel),
// clipped to `window`. Nothing when `scene` is empty.
struct VisiblePart
{
    float left = 0, top = 0, right = 0, bottom = 0;
};
std::optional<VisiblePart> visiblePart(const QRect& scene, const QRect& window);

// The navigator's frame rectangle for a widget of `size` and a visible part.
QRect thumbFrame(const QSize& size, const VisiblePart& part);

// One finger of a two-finger gesture: where it went down and where it is, in
// viewport pixels, and where it is and was at the last event, in scene
// coordinates.
struct PinchFinger
{
    QPointF press;
    QPointF position;
    QPointF scene;
    QPointF lastScene;
};
PinchFinger pinchFinger(const QEventPoint& point);

// What two fingers have done. The distance ratio is against their distance
// when they went down; fingers that went down on one spot give 1. The angle,
// in degrees in [0, 360), is the turn from their line now back to their line
// at the last event. The press centre is the midpoint of where they went
// down, in whole viewport pixels: the spot a pinch zooms about.
struct PinchMove
{
    double distanceRatio = 1.0;
    float angle = 0.0f;
    QPoint pressCentre;
};
PinchMove pinchMove(const PinchFinger& a, const PinchFinger& b);

// What one two-finger move of the live view does: zoom when the step since the
// last applied ratio leaves [0.88, 1.2], rotate when the fingers kept their
// distance within 10 % and turned by more than 3 degrees either way.
struct PinchStep
{
    bool zoom = false;
    float zoomFactor = 1.0f;
    bool rotate = false;
    float angle = 0.0f;
};
PinchStep livePinchStep(double distanceRatio, double appliedScale, float angle);

// The parts of `rect` outside `covered`: at most four rectangles (above,
// below, left and right of it), none empty; `rect` itself when they don't meet.
QList<QRectF> uncoveredParts(const QRectF& rect, const QRectF& covered);
