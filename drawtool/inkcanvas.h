#pragma once

#include "drawtool/shapemask.h"
#include "drawtool/stroke.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QTimer>
#include <QWidget>

class InkPage;

// The ink of one screen: a frameless window over the whole screen. Finished
// strokes are painted once into a cached image; a paint only copies the
// cache and draws the strokes still being drawn. Shaped, the window shows
// only its ink (X11 shape) and is reshaped at most 30 times a second;
// translucent, a compositor blends it over the live picture.
class InkCanvas : public QWidget
{
    Q_OBJECT

public:
    // area: the screen's geometry in virtual-desktop pixels.
    InkCanvas(const QRect& area, bool shaped);

    QRect area() const { return m_area; }
    bool shaped() const { return m_shaped; }

    // The page to show, with its strokes; the cache is rebuilt.
    void showPage(const InkPage* page);
    // A stroke just finished on the current page: painted into the cache.
    void addFinished(const Stroke& stroke);
    // Strokes drawn on top of the cache: growing strokes and fading traces.
    void setOverlays(const QHash<int, Stroke>* live, const QList<Stroke>* fading);
    // Something changed within rect (virtual-desktop pixels): repaint and reshape.
    void inkChanged(const QRectF& rect);
    // Input reaches the window (drawing) or passes through to what lies beneath.
    void setPassThrough(bool passThrough);

    InkStyle style() const;
    const QImage& cache() const { return m_cache; }

signals:
    // Input over the window, in virtual-desktop pixels. id tells strokes
    // drawn at once apart (InputId).
    void inputBegan(int id, QPointF position, float pressure, Qt::MouseButton button);
    void inputMoved(int id, QPointF position, float pressure);
    void inputEnded(int id, QPointF position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    bool event(QEvent* event) override;

private:
    void paintOverlays(QPainter& painter, const QRect& clip) const;
    void reshape();

    QRect m_area;
    bool m_shaped;
    bool m_passThrough = true;
    const InkPage* m_page = nullptr;
    const QHash<int, Stroke>* m_live = nullptr;
    const QList<Stroke>* m_fading = nullptr;
    QImage m_cache;
    QImage m_shapeScratch;
    QRect m_shapeDirty;
    QTimer m_reshapeTimer;
};
