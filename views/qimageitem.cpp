/*
 * A pixmap item that can show a pixmap scaled to a different logical size. When a size is stored,
 * its geometry overrides and paint use that size; otherwise they defer to the base item. Zoom and
 * rotation compose onto the item's transform about a chosen point. Every zoom and position change
 * reports the on-screen part to the thumbnail navigator through the view context. Two-finger touch
 * zooms once on release and rotates on every event.
 */
#include "views/qimageitem.h"

#include "platform/diagnosticlog.h"
#include "views/qthumbwidget.h"
#include "views/viewcontext.h"
#include "views/viewmath.h"

#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>
#include <QWidget>
#include <cmath>

// Item changes fire on every drag step; they are traced only when asked for
// (QT_LOGGING_RULES="divazu.views.item.debug=true").
Q_LOGGING_CATEGORY(lcImageItem, "divazu.views.item", QtInfoMsg)

QImageItem::QImageItem(QWidget* companion) : m_pCompanion(companion)
{
    setAcceptTouchEvents(true);
    setTransformationMode(Qt::SmoothTransformation);
}

QImageItem::~QImageItem() = default;

void QImageItem::scale(float factor, double cx, double cy)
{
    // When the step is not applied, nothing changes, including m_fLastFactor and the navigator.
    const ZoomStep step = limitZoom(m_fScale, factor);
    if (!step.apply)
        return;
    m_fScale = step.scale;

    QPointF centre(cx, cy);
    if (isDefaultCentre(cx, cy))
        centre = boundingRect().center();
    // Moving to the centre, scaling and moving back keeps that point fixed: a factor of 2 about
    // (50, 50) sends (60, 50) to (70, 50).
    QTransform t = transform();
    t.translate(centre.x(), centre.y());
    t.scale(step.factor, step.factor);
    t.translate(-centre.x(), -centre.y());
    setTransform(t);

    // A zoom also shows an item that was hidden.
    setVisible(true);
    m_fLastFactor = step.factor;
    reportVisiblePart();
    viewContext().showZoom(m_fScale);
}

void QImageItem::rotate(float degrees)
{
    const QPointF centre = boundingRect().center();
    QTransform t = transform();
    t.translate(centre.x(), centre.y());
    t.rotate(degrees);
    t.translate(-centre.x(), -centre.y());
    setTransform(t);
}

void QImageItem::setPicture(const QPixmap& pixmap, const QSize& pictureSize)
{
    // A size that is empty or equal to the pixmap's own is stored as empty, so the overrides below
    // fall back to the base item.
    const QSizeF size =
        pictureSize.isEmpty() || pictureSize == pixmap.size() ? QSizeF() : QSizeF(pictureSize);
    if (size != m_pictureSize) {
        // Must come before boundingRect starts returning something different, so that the scene
        // drops the old area.
        prepareGeometryChange();
        m_pictureSize = size;
    }
    setPixmap(pixmap);
}

QSizeF QImageItem::pictureSize() const
{
    // For example, a 960 x 540 pixmap set with a 1920 x 1080 picture size reports 1920 x 1080.
    return m_pictureSize.isEmpty() ? pixmap().deviceIndependentSize() : m_pictureSize;
}

QRectF QImageItem::boundingRect() const
{
    if (m_pictureSize.isEmpty())
        return QGraphicsPixmapItem::boundingRect();
    // Without a pixmap there is nothing to bound, even with a stored size.
    if (pixmap().isNull())
        return QRectF();
    return QRectF(offset(), m_pictureSize);
}

QPainterPath QImageItem::shape() const
{
    if (m_pictureSize.isEmpty())
        return QGraphicsPixmapItem::shape();
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

bool QImageItem::contains(const QPointF& point) const
{
    if (m_pictureSize.isEmpty())
        return QGraphicsPixmapItem::contains(point);
    return boundingRect().contains(point);
}

void QImageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    const QPixmap picture = pixmap();
    if (m_pictureSize.isEmpty() || picture.isNull()) {
        QGraphicsPixmapItem::paint(painter, option, widget);
    } else {
        // For example, a 960 x 540 pixmap whose 1920 x 1080 target is shown at scale 0.5 covers
        // 960 x 540 device pixels and is copied as is.
        const QRectF target(offset(), m_pictureSize);
        const QTransform& t = painter->worldTransform();
        const QRectF onDevice = t.mapRect(target);
        // Upright, not mirrored, and the pixmap already has the size it takes
        // on screen: copy it pixel for pixel rather than resample it.
        const bool asIs = t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() > 0 &&
                          painter->device()->devicePixelRatio() == 1 &&
                          std::abs(onDevice.width() - picture.width()) < 1.0 &&
                          std::abs(onDevice.height() - picture.height()) < 1.0;
        if (asIs) {
            painter->save();
            // The copy is placed in device pixels at the rounded top-left, so the transform is
            // cleared for that draw only.
            painter->resetTransform();
            painter->drawPixmap(onDevice.topLeft().toPoint(), picture);
            painter->restore();
        } else {
            // Otherwise the pixmap is stretched onto the target and smoothed only in smooth mode,
            // which the constructor turns on.
            painter->setRenderHint(QPainter::SmoothPixmapTransform,
                                   transformationMode() == Qt::SmoothTransformation);
            painter->drawPixmap(target, picture, QRectF(picture.rect()));
        }
    }
    if (paintedHook)
        paintedHook();
}

void QImageItem::reportVisiblePart() const
{
    reportVisiblePartAt(pos());
}

void QImageItem::reportVisiblePartAt(const QPointF& position) const
{
    const ViewContext& context = viewContext();
    QWidget* presenter = context.presenter();
    QThumbWidget* thumb = context.thumbWidget();
    if (!presenter || !thumb)
        return;
    // For a position not yet taken, shift the current scene rectangle by the
    // move it would make.
    const QPointF shift = parentItem()
                              ? parentItem()->mapToScene(position) - parentItem()->mapToScene(pos())
                              : position - pos();
    const QRect bounds = boundingRect().toRect();
    const QRect scene = mapRectToScene(QRectF(bounds)).translated(shift).toRect();
    const QRect window = presenter->rect();
    qCDebug(lcImageItem) << "bounding rect: " << bounds << "item to scene rect" << scene
                         << "main rect: " << window << "intersect: " << window.intersected(scene);
    // When no part is returned, the navigator keeps its previous frame.
    if (const auto part = visiblePart(scene, window))
        thumb->setVisiblePart(part->left, part->top, part->right, part->bottom);
}

bool QImageItem::sceneEvent(QEvent* event)
{
    if (event->type() != QEvent::TouchBegin && event->type() != QEvent::TouchUpdate &&
        event->type() != QEvent::TouchEnd)
        return QGraphicsPixmapItem::sceneEvent(event);

    auto* touch = static_cast<QTouchEvent*>(event);
    touch->accept();
    const QList<QEventPoint>& points = touch->points();
    // Other finger counts are accepted and ignored, so the touch still goes no further.
    if (points.size() != 2)
        return true;
    const QEventPoint& p0 = points.first();
    const QEventPoint& p1 = points.last();

    // Fingers that went down on one spot give no ratio; treat it as unchanged
    // rather than feed an infinite factor into the transform.
    const double startLength = QLineF(p0.scenePressPosition(), p1.scenePressPosition()).length();
    const double ratio = startLength > 0
                             ? QLineF(p0.scenePosition(), p1.scenePosition()).length() / startLength
                             : 1.0;

    // The zoom happens once, on release, about the midpoint of the press positions truncated to
    // whole item units. Spreading from 100 to 150 apart after a last factor of 1 scales by 1.5.
    if (touch->touchPointStates() & QEventPoint::Released) {
        m_fLastFactor = float(m_fLastFactor * ratio);
        const QPointF start0 = mapFromScene(p0.scenePressPosition());
        const QPointF start1 = mapFromScene(p1.scenePressPosition());
        const double cx = int((start0.x() + start1.x()) * 0.5);
        const double cy = int((start0.y() + start1.y()) * 0.5);
        scale(m_fLastFactor, cx, cy);
        WriteLog("sceneEvent 缩放比率为:%.02f", m_fLastFactor);
    }

    // The rotation runs on every touch event, by the angle between the current finger line and the
    // one before it, so small turns add up.
    const float angle = float(QLineF(p0.scenePosition(), p1.scenePosition())
                                  .angleTo(QLineF(p0.sceneLastPosition(), p1.sceneLastPosition())));
    WriteLog("sceneEvent 旋转角度为: %.02f", angle);
    rotate(angle);
    return true;
}

void QImageItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_pCompanion)
        m_pCompanion->hide();
    // Accepting without the base handling still makes the item the grabber,
    // so a movable item is dragged by Qt's own move handling.
    event->accept();
}

QVariant QImageItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    qCDebug(lcImageItem) << "itemChange  " << change;
    // Before a move the proposed position is reported; after a scene position change, the actual
    // one is.
    if (change == ItemPositionChange)
        reportVisiblePartAt(value.toPointF());
    else if (change == ItemScenePositionHasChanged)
        reportVisiblePart();
    return QGraphicsPixmapItem::itemChange(change, value);
}
