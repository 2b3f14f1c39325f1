#pragma once

#include <QGraphicsView>

class QImageItem;
class QTouchEvent;

// The presenter's live view: zoom by wheel, zoom and turn by two fingers, and
// screen lock by double-click. Every gesture acts on the registered live item,
// never on whatever lies under the pointer.
class QVideoView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit QVideoView(QWidget* parent = nullptr);

    // The item that wheel and touch gestures scale and rotate; may be null.
    // The item must outlive the view or be unregistered first.
    void setLiveItem(QImageItem* item) { m_pLiveItem = item; }
    QImageItem* liveItem() const { return m_pLiveItem; }

    // Product of the distance ratios of all finished pinches (for the log).
    double touchScale() const { return m_dTouchScale; }
    // The part of the running pinch's ratio already applied to the live item.
    double appliedScale() const { return m_dAppliedScale; }

    // Set by a double-click; the view never clears it.
    bool m_bLock = false;

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void handleTouch(QTouchEvent* event);

    QImageItem* m_pLiveItem = nullptr;
    double m_dTouchScale = 1.0;
    double m_dAppliedScale = 1.0;
};
