#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <functional>
#include <optional>

// The manual crop frame: dragged with the mouse over the preview, kept in
// camera-frame pixels so that it stays on the same part of the desk when the
// preview is turned or zoomed later. Used on the GUI thread only.
class CropFrame
{
public:
    // A press and release closer than this (widget pixels) is a click, which
    // clears the frame.
    static constexpr double kClickDistance = 3.0;

    using WidgetToFrame = std::function<std::optional<QPointF>(const QPointF& widgetPos)>;

    void press(const QPointF& widgetPos);
    void move(const QPointF& widgetPos);
    // Ends the drag: the dragged rectangle, mapped to frame pixels and cut to
    // the frame, becomes the crop; a click, or a rectangle that misses the
    // frame, clears it.
    void release(const QPointF& widgetPos, const WidgetToFrame& widgetToFrame,
                 const QSize& frameSize);
    void clear();

    bool isDragging() const { return m_dragging; }
    // The rectangle being dragged, in widget coordinates.
    QRectF dragRect() const { return QRectF(m_pressPos, m_currentPos).normalized(); }
    // The crop in pixels of the frame it was drawn on.
    std::optional<QRectF> frameRect() const { return m_frameRect; }
    // The crop in pixels of a frame of frameSize: after a change of
    // resolution it covers the same part of the camera's view.
    std::optional<QRectF> frameRectFor(const QSize& frameSize) const;

    // The crop in the presented picture's pixels (whole pixels, inside the
    // picture); empty when nothing of it is left.
    static QRect presentedRect(const QRectF& frameRect, const QTransform& frameToPresented,
                               const QSize& presentedSize);

private:
    bool m_dragging = false;
    QPointF m_pressPos;
    QPointF m_currentPos;
    std::optional<QRectF> m_frameRect;
    QSize m_frameSize;
};
