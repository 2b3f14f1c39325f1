#pragma once

#include <QGraphicsView>

class QImageItem;
class QTouchEvent;

// The zoomable view of a comparison cell and of the full-screen viewer: the
// wheel zooms the registered picture item, two fingers zoom and turn it on
// every move, with no step thresholds. Gestures act on the registered item,
// never on whatever lies under the pointer.
class QCompView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit QCompView(QWidget* parent = nullptr);
    ~QCompView() override;

    // The item that wheel and touch gestures scale and rotate; may be null.
    // The owner keeps it alive for as long as it is registered.
    void setImageItem(QImageItem* item) { m_pItem = item; }
    QImageItem* imageItem() const { return m_pItem; }

    // Product of the distance ratios of all finished pinches on this view (for the log).
    double touchScale() const { return m_dTouchScale; }

    // The part of the running pinch's ratio already applied to an item. One
    // value for every comparison view: a finger lifting on any of them starts
    // the next pinch afresh.
    static double gestureAppliedScale() { return s_dGestureScale; }

signals:
    // The registered item was zoomed by a wheel turn or a pinch.
    void itemZoomed();

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void handleTouch(QTouchEvent* event);

    QImageItem* m_pItem = nullptr;
    double m_dTouchScale = 1.0;

    static double s_dGestureScale;
};
