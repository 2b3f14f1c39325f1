/*
 * Turns a mouse drag over the preview into a crop rectangle in camera-frame pixels. press starts
 * the drag, move follows it, and release maps the dragged rectangle through the caller's
 * widget-to-frame function and keeps the result together with the frame size it was drawn on.
 * frameRectFor rescales that rectangle for another resolution, and presentedRect maps it to whole
 * pixels of a presented picture. clear drops both the drag and the crop.
 */
#include "cameralib/outputs/cropframe.h"

#include <QLineF>
#include <QPolygonF>

#include <cmath>

void CropFrame::press(const QPointF& widgetPos)
{
    m_dragging = true;
    m_pressPos = widgetPos;
    m_currentPos = widgetPos;
}

void CropFrame::move(const QPointF& widgetPos)
{
    if (m_dragging)
        m_currentPos = widgetPos;
}

void CropFrame::release(const QPointF& widgetPos, const WidgetToFrame& widgetToFrame,
                        const QSize& frameSize)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    m_currentPos = widgetPos;
    // The old crop is dropped before any early return below. A click, a missing mapping or a
    // corner that cannot be mapped therefore all leave no crop.
    m_frameRect.reset();
    if (QLineF(m_pressPos, widgetPos).length() < kClickDistance || !widgetToFrame)
        return;
    // All four corners: a turned preview swaps which widget corner is which
    // frame corner.
    const QRectF dragged = dragRect();
    QPolygonF corners;
    for (const QPointF& p :
         {dragged.topLeft(), dragged.topRight(), dragged.bottomRight(), dragged.bottomLeft()}) {
        const std::optional<QPointF> mapped = widgetToFrame(p);
        if (!mapped)
            return;
        corners << *mapped;
    }
    // The bounding box of the four mapped corners is cut to the frame. A drag lying wholly outside
    // the frame leaves an empty rectangle, which is rejected just below.
    const QRectF inFrame = corners.boundingRect().intersected(QRectF(QPointF(), frameSize));
    if (inFrame.width() >= 1 && inFrame.height() >= 1) {
        m_frameRect = inFrame;
        m_frameSize = frameSize;
    }
}

std::optional<QRectF> CropFrame::frameRectFor(const QSize& frameSize) const
{
    // With no stored frame size there is nothing to scale from, so the rectangle is returned
    // unchanged.
    if (!m_frameRect || m_frameSize == frameSize || m_frameSize.isEmpty())
        return m_frameRect;
    // Example: a crop of (100, 50, 200, 100) drawn on a 1920x1080 frame and asked for at 3840x2160
    // gives sx = sy = 2, so the result is (200, 100, 400, 200).
    const double sx = double(frameSize.width()) / m_frameSize.width();
    const double sy = double(frameSize.height()) / m_frameSize.height();
    return QRectF(m_frameRect->x() * sx, m_frameRect->y() * sy, m_frameRect->width() * sx,
                  m_frameRect->height() * sy);
}

void CropFrame::clear()
{
    m_dragging = false;
    m_frameRect.reset();
}

QRect CropFrame::presentedRect(const QRectF& frameRect, const QTransform& frameToPresented,
                               const QSize& presentedSize)
{
    const QRectF mapped = frameToPresented.mapRect(frameRect);
    const int left = int(std::lround(mapped.left()));
    const int top = int(std::lround(mapped.top()));
    const int right = int(std::lround(mapped.right()));
    const int bottom = int(std::lround(mapped.bottom()));
    // QRect's corner constructor is inclusive, hence the minus one. Example: mapped edges 10.4 and
    // 20.6 round to 10 and 21, giving columns 10..20, which is a width of 11.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))
        .intersected(QRect(QPoint(), presentedSize));
}
