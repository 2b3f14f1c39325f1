#include "views/qvideoview.h"

#include "platform/diagnosticlog.h"
#include "views/qimageitem.h"
#include "views/viewcontext.h"
#include "views/viewmath.h"

#include <QMouseEvent>
#include <QTouchEvent>
#include <QWheelEvent>

QVideoView::QVideoView(QWidget* parent) : QGraphicsView(parent)
{
    setDragMode(ScrollHandDrag);
    setRenderHint(QPainter::Antialiasing);
    // Touch reaches the viewport only when it asks for it; the live item's own
    // acceptance would switch this on too, but only once it is in the scene.
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    // drawBackground() and the items paint every pixel of the viewport; its
    // own fill with the palette before each paint would be a whole screen of
    // writes per live frame for nothing.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
}

void QVideoView::drawBackground(QPainter* painter, const QRectF& rect)
{
    // A live frame repaints most of the view thirty times a second; the
    // background under the opaque picture would only be painted over.
    const QImageItem* item = m_pLiveItem;
    if (item && item->isVisible() && item->scene() == scene() && item->effectiveOpacity() >= 1.0 &&
        !item->pixmap().isNull() && !item->pixmap().hasAlphaChannel()) {
        const QTransform t = item->sceneTransform();
        const bool upright = t.type() <= QTransform::TxScale;
        const bool quarterTurn =
            t.type() <= QTransform::TxRotate && qFuzzyIsNull(t.m11()) && qFuzzyIsNull(t.m22());
        if (upright || quarterTurn) {
            // One pixel in from each edge, where the smoothed border may blend.
            const QRectF covered = t.mapRect(item->boundingRect()).adjusted(1, 1, -1, -1);
            for (const QRectF& part : uncoveredParts(rect, covered))
                QGraphicsView::drawBackground(painter, part);
            return;
        }
    }
    QGraphicsView::drawBackground(painter, rect);
}

void QVideoView::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_bLock = true;
    WriteLog("m_bLock = %d", 1);
    viewContext().lockScreen();
    event->accept();
}

void QVideoView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    // Touchpads open and close a scroll with empty events; they are no wheel step.
    if (delta == 0 && (event->phase() == Qt::ScrollBegin || event->phase() == Qt::ScrollEnd))
        return;
    if (m_pLiveItem)
        m_pLiveItem->scale(delta > 0 ? 1.2f : 0.8333333f, -1, -1);
}

bool QVideoView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        // Consumed whatever they carry: the scene never sees touch through this view.
        event->accept();
        handleTouch(static_cast<QTouchEvent*>(event));
        return true;
    case QEvent::TouchCancel:
        // A cancelled pinch must not leave its ratio behind for the next one.
        m_dAppliedScale = 1.0;
        event->accept();
        return true;
    default:
        return QGraphicsView::viewportEvent(event);
    }
}

void QVideoView::handleTouch(QTouchEvent* event)
{
    const QList<QEventPoint>& points = event->points();
    if (points.size() != 2)
        return;
    const PinchMove move = pinchMove(pinchFinger(points.first()), pinchFinger(points.last()));
    const double ratio = move.distanceRatio;

    if ((event->touchPointStates() & QEventPoint::Updated) && m_pLiveItem) {
        const PinchStep step = livePinchStep(ratio, m_dAppliedScale, move.angle);
        WriteLog("qvideoview current zoom = %.02f, angle = %.02f", step.zoomFactor, step.angle);
        if (step.zoom) {
            WriteLog("qvideoview current zoom = %.02f", step.zoomFactor);
            // The spot between the fingers, taken into the item's own
            // coordinates so that the picture grows about it, however it is
            // placed.
            const QPointF centre = m_pLiveItem->mapFromScene(mapToScene(move.pressCentre));
            m_pLiveItem->scale(step.zoomFactor, centre.x(), centre.y());
            m_dAppliedScale = ratio;
        }
        if (step.rotate) {
            WriteLog("qvideoview current angle = %.02f", step.angle);
            m_pLiveItem->rotate(step.angle);
        }
    }

    if (event->touchPointStates() & QEventPoint::Released) {
        m_dTouchScale *= ratio;
        m_dAppliedScale = 1.0;
        WriteLog("缩放比率为:%.02f", m_dTouchScale);
    }
}
