#include "compare/qcompview.h"

#include "compare/comparegeometry.h"
#include "platform/diagnosticlog.h"
#include "views/qimageitem.h"
#include "views/viewmath.h"

#include <QTouchEvent>
#include <QWheelEvent>

double QCompView::s_dGestureScale = 1.0;

QCompView::QCompView(QWidget* parent) : QGraphicsView(parent)
{
    setDragMode(ScrollHandDrag);
    setRenderHint(QPainter::Antialiasing);
    // Touch reaches the viewport only when it asks for it.
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
}

QCompView::~QCompView() = default;

void QCompView::wheelEvent(QWheelEvent* event)
{
    // Accepted and not passed on: the view never scrolls by wheel, and the
    // cell's own wheel handler must not zoom a second time.
    event->accept();
    const float factor = compareWheelFactor(*event);
    if (m_pItem && factor != 1.0f) {
        m_pItem->scale(factor, -1, -1);
        emit itemZoomed();
    }
}

bool QCompView::viewportEvent(QEvent* event)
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
        s_dGestureScale = 1.0;
        event->accept();
        return true;
    default:
        return QGraphicsView::viewportEvent(event);
    }
}

void QCompView::handleTouch(QTouchEvent* event)
{
    const QList<QEventPoint>& points = event->points();
    if (points.size() != 2)
        return;
    const PinchMove move = pinchMove(pinchFinger(points.first()), pinchFinger(points.last()));
    const double ratio = move.distanceRatio;

    if ((event->touchPointStates() & QEventPoint::Updated) && m_pItem) {
        const float zoom = float(ratio / s_dGestureScale);
        WriteLog("qcompview current zoom = %.02f, angle = %.02f", zoom, move.angle);
        // The spot between the fingers, taken into the item's own coordinates
        // so that the picture grows about it, however it is placed and zoomed.
        const QPointF centre = m_pItem->mapFromScene(mapToScene(move.pressCentre));
        m_pItem->scale(zoom, centre.x(), centre.y());
        s_dGestureScale = ratio;
        m_pItem->rotate(move.angle);
        emit itemZoomed();
    }

    if (event->touchPointStates() & QEventPoint::Released) {
        m_dTouchScale *= ratio;
        s_dGestureScale = 1.0;
        WriteLog("qcompview 缩放比率为:%.02f", m_dTouchScale);
    }
}
