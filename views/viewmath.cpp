/*
 * Stateless geometry behind the views: limitZoom clamps zoom steps, visiblePart and thumbFrame map
 * the shown window onto the navigator, pinchFinger and pinchMove reduce two touch points to a
 * ratio, angle and centre that livePinchStep turns into zoom or rotation, and uncoveredParts
 * splits a rectangle around a covered one.
 */
#include "views/viewmath.h"

#include <QEventPoint>
#include <QLineF>
#include <cmath>

ZoomStep limitZoom(float scale, float factor)
{
    // A request that pushes further past a limit already reached is a no-op.
    if ((scale <= kMinZoom && factor < 1) || (scale >= kMaxZoom && factor > 1))
        return {};
    // Both limits are tested on the same hundredfold figure, so a step that
    // reaches or crosses either one lands exactly on it.
    const float percent = factor * scale * 100.0f;
    // Scale 16, factor 1.5: 2400 is at least 2000, so the factor becomes 1.25 and the scale 20.
    if (factor > 1 && percent >= kMaxZoom * 100.0f)
        return {true, kMaxZoom / scale, kMaxZoom};
    if (factor < 1 && percent <= kMinZoom * 100.0f)
        return {true, kMinZoom / scale, kMinZoom};
    return {true, factor, scale * factor};
}

bool isDefaultCentre(double x, double y)
{
    return std::fabs(x + 1.0) <= 1e-12 && std::fabs(y + 1.0) <= 1e-12;
}

std::optional<VisiblePart> visiblePart(const QRect& scene, const QRect& window)
{
    const int w = scene.width();
    const int h = scene.height();
    if (w <= 0 || h <= 0)
        return std::nullopt;
    const QRect shown = window.intersected(scene);
    if (shown.isEmpty())
        return std::nullopt;
    // A 200 by 100 scene at the origin, fully shown, gives right 199/200, just under 1.
    return VisiblePart{float(shown.left() - scene.left()) / w, float(shown.top() - scene.top()) / h,
                       float(shown.right() - scene.left()) / w,
                       float(shown.bottom() - scene.top()) / h};
}

QRect thumbFrame(const QSize& size, const VisiblePart& part)
{
    // The products are truncated toward zero by int.
    return QRect(QPoint(int(size.width() * part.left), int(size.height() * part.top)),
                 QPoint(int(size.width() * part.right), int(size.height() * part.bottom)));
}

PinchFinger pinchFinger(const QEventPoint& point)
{
    return {point.pressPosition(), point.position(), point.scenePosition(),
            point.sceneLastPosition()};
}

PinchMove pinchMove(const PinchFinger& a, const PinchFinger& b)
{
    PinchMove move;
    // A zero start distance would feed an infinite factor into the transform;
    // it counts as no change instead.
    const double startLength = QLineF(a.press, b.press).length();
    if (startLength > 0)
        move.distanceRatio = QLineF(a.position, b.position).length() / startLength;
    move.angle = float(QLineF(a.scene, b.scene).angleTo(QLineF(a.lastScene, b.lastScene)));
    move.pressCentre =
        QPoint(int((a.press.x() + b.press.x()) * 0.5), int((a.press.y() + b.press.y()) * 0.5));
    return move;
}

PinchStep livePinchStep(double distanceRatio, double appliedScale, float angle)
{
    PinchStep step;
    // The factor is the step beyond what is already applied: ratio 1.5 over applied 1.2 gives
    // 1.25, which zooms.
    step.zoomFactor = float(distanceRatio / appliedScale);
    step.zoom = step.zoomFactor > 1.2f || step.zoomFactor < 0.88f;
    step.angle = angle;
    // Rotation tests the whole pinch ratio, not the step, so a pinch that has grown or shrunk by
    // 10 % or more no longer rotates.
    step.rotate = std::fabs(distanceRatio - 1.0) < 0.1 && angle > 3 && angle < 357;
    return step;
}

QList<QRectF> uncoveredParts(const QRectF& rect, const QRectF& covered)
{
    const QRectF inside = rect.intersected(covered);
    if (inside.isEmpty())
        return rect.isEmpty() ? QList<QRectF>() : QList<QRectF>{rect};
    // Above and below span the full width, the side bands only the covered height, so no two parts
    // overlap.
    const QRectF parts[] = {
        QRectF(rect.left(), rect.top(), rect.width(), inside.top() - rect.top()),
        QRectF(rect.left(), inside.bottom(), rect.width(), rect.bottom() - inside.bottom()),
        QRectF(rect.left(), inside.top(), inside.left() - rect.left(), inside.height()),
        QRectF(inside.right(), inside.top(), rect.right() - inside.right(), inside.height()),
    };
    QList<QRectF> result;
    for (const QRectF& part : parts)
        if (!part.isEmpty())
            result.append(part);
    return result;
}
