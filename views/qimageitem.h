#pragma once

#include <QGraphicsPixmapItem>
#include <functional>

class QWidget;

// The picture item of every graphics view: bounded zoom about a point,
// rotation about its centre, two-finger touch for views that pass touch events
// to the scene, and the visible-part report to the thumbnail navigator.
// Not a QObject. Smooth transformation is on from construction: a pixmap item
// smooths only with its own transformation mode, whatever the view's hints say.
class QImageItem : public QGraphicsPixmapItem
{
public:
    // `companion` (may be null, not owned) is hidden when the item is pressed.
    explicit QImageItem(QWidget* companion = nullptr);
    ~QImageItem() override;

    using QGraphicsPixmapItem::scale;
    // Zooms by `factor` about (cx, cy) in item coordinates; (-1, -1) means the
    // centre of the bounding rectangle. The stored scale stays in [0.05, 20].
    void scale(float factor, double cx = -1, double cy = -1);
    // Turns about the centre of the bounding rectangle; positive is clockwise on screen.
    void rotate(float degrees);
    void rotateLeft() { rotate(-90); }
    void rotateRight() { rotate(90); }

    // Sends the visible part to the thumbnail navigator, if there is one.
    void reportVisiblePart() const;

    // Shows `pixmap` as a picture of `pictureSize` item units. A live frame
    // comes already scaled to its size on screen; the item keeps the camera
    // frame's geometry, so placement, zoom and the navigator don't notice.
    // An empty size means the pixmap's own.
    void setPicture(const QPixmap& pixmap, const QSize& pictureSize);
    QSizeF pictureSize() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Called after every paint of the item; unset by default.
    std::function<void()> paintedHook;

    // The factor most recently applied by scale(), after limiting.
    float m_fLastFactor = 1.0f;
    // The accumulated zoom. Owners that place the picture anew set it to 1
    // before they zoom; owners that only reset the transform leave it.
    float m_fScale = 1.0f;

protected:
    bool sceneEvent(QEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void reportVisiblePartAt(const QPointF& position) const;

    QWidget* m_pCompanion = nullptr;
    // Empty unless setPicture() gave a size other than the pixmap's.
    QSizeF m_pictureSize;
};
