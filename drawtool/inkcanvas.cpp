/*
 * Keeps one screen's ink in a cached image and shows it either through an X11 bounding shape or as
 * a translucent window. showPage and addFinished paint finished strokes into m_cache and call
 * inkChanged. inkChanged repaints the changed rectangle and, when shaped, merges it into
 * m_shapeDirty and starts a single-shot timer. reshape then composes the cache and the overlay
 * strokes for the dirty rows and hands them to ShapeMask, while paintEvent draws the same
 * composition on screen. The live and fading lists are read through the pointers given to
 * setOverlays, so they must outlive any paint. Mouse, tablet and touch input become inputBegan,
 * inputMoved and inputEnded with global positions and an InputId.
 */
#include "drawtool/inkcanvas.h"

#include "drawtool/inkpage.h"
#include "drawtool/inputids.h"
#include "drawtool/x11desktop.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>
#include <QTouchEvent>

namespace {
// The timer is started only when idle, so every change within 33 ms of the first is merged into
// one reshape.
constexpr int kReshapeIntervalMs = 33; // about 30 times a second
} // namespace

InkCanvas::InkCanvas(const QRect& area, bool shaped)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
      m_area(area), m_shaped(shaped)
{
    setWindowTitle(QStringLiteral("DrawTool ink"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Only the unshaped window uses per-pixel alpha; a shaped one is cut down to its ink instead.
    if (!shaped) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    setCursor(Qt::CrossCursor);
    setGeometry(area);
    // The cache is in window-local pixels and starts fully transparent.
    m_cache = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    m_cache.fill(Qt::transparent);
    m_reshapeTimer.setSingleShot(true);
    m_reshapeTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_reshapeTimer, &QTimer::timeout, this, &InkCanvas::reshape);
    if (shaped) {
        // Shaped before it is first mapped: the window must never flash over
        // the whole screen.
        ShapeMask::clear(winId());
        // A shaped window never takes input itself, here and again in showEvent; setPassThrough
        // then only records the value.
        setInputPassThrough(winId(), true);
    }
}

InkStyle InkCanvas::style() const
{
    InkStyle style;
    // Ink is opaque exactly when the window is shaped; without a page the background stays
    // InkStyle's default.
    style.opaque = m_shaped;
    if (m_page)
        style.pageBackground = m_page->background();
    return style;
}

void InkCanvas::showPage(const InkPage* page)
{
    m_page = page;
    const InkStyle inkStyle = style();
    // The background goes down first; for a Screen page it is transparent, so only the strokes
    // remain.
    m_cache.fill(inkStyle.pageBackground);
    if (page) {
        QPainter painter(&m_cache);
        // Strokes are in virtual-desktop pixels, so the painter is shifted by the area's top-left;
        // strokes wholly on other screens are skipped.
        painter.translate(-m_area.topLeft());
        const QRectF visible(m_area);
        for (const auto& stroke : page->strokes())
            if (stroke->bounds().intersects(visible))
                paintStroke(painter, *stroke, inkStyle);
    }
    // The whole screen may have changed, so the whole area is repainted and, when shaped,
    // reshaped.
    inkChanged(m_area);
}

void InkCanvas::addFinished(const Stroke& stroke)
{
    const QRectF bounds = stroke.bounds();
    // A stroke entirely on another screen leaves this cache untouched.
    if (!bounds.intersects(QRectF(m_area)))
        return;
    QPainter painter(&m_cache);
    painter.translate(-m_area.topLeft());
    paintStroke(painter, stroke, style());
    // The painter is ended so the cache writes are finished before the change is announced.
    painter.end();
    inkChanged(bounds);
}

void InkCanvas::setOverlays(const QHash<int, Stroke>* live, const QList<Stroke>* fading)
{
    m_live = live;
    m_fading = fading;
}

void InkCanvas::inkChanged(const QRectF& rect)
{
    // Global rect to local: with area (1920,0,1920,1080), a change at (1900,10,40,20) is cut to
    // (1920,10,20,20) and becomes local (0,10,20,20); a change wholly off this screen ends here.
    const QRect local = rect.toAlignedRect().intersected(m_area).translated(-m_area.topLeft());
    if (local.isEmpty())
        return;
    update(local);
    if (!m_shaped)
        return;
    // The union is one bounding rectangle, so two small changes far apart make a single tall band.
    m_shapeDirty |= local;
    if (!m_reshapeTimer.isActive())
        m_reshapeTimer.start(kReshapeIntervalMs);
}

void InkCanvas::setPassThrough(bool passThrough)
{
    m_passThrough = passThrough;
    // Shaped, the pointer catcher takes the input while drawing.
    if (!m_shaped)
        setInputPassThrough(winId(), passThrough);
}

void InkCanvas::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shaped) {
        // The whole window is reshaped at once instead of after the timer, so the shape matches
        // the cache as soon as the window is mapped.
        setInputPassThrough(winId(), true);
        m_shapeDirty = rect();
        reshape();
    } else {
        // The stored pass-through value is applied again each time the window is shown.
        setInputPassThrough(winId(), m_passThrough);
    }
}

void InkCanvas::reshape()
{
    // While hidden, nothing happens and m_shapeDirty is kept; showEvent marks the whole window
    // anyway.
    if (!m_shaped || m_shapeDirty.isEmpty() || !isVisible())
        return;
    const QRect dirty = m_shapeDirty.intersected(rect());
    m_shapeDirty = QRect();
    // The scratch image is reused between reshapes and only reallocated when the cache size
    // changes.
    if (m_shapeScratch.size() != m_cache.size())
        m_shapeScratch = QImage(m_cache.size(), QImage::Format_ARGB32_Premultiplied);
    // The rows as they will be shown: the cache with the strokes on top.
    const QRect band(0, dirty.top(), width(), dirty.height());
    // The band spans full rows because ShapeMask::update replaces whole rows of the shape: a dirty
    // rect (40,100,20,10) becomes the band (0,100,width,10).
    QPainter painter(&m_shapeScratch);
    // Source copies the cache's alpha as it is, so ink erased from the cache also vanishes from
    // the scratch; the overlays are then blended on top.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(band.topLeft(), m_cache, band);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintOverlays(painter, band);
    painter.end();
    ShapeMask::update(winId(), m_shapeScratch, band);
}

void InkCanvas::paintOverlays(QPainter& painter, const QRect& clip) const
{
    const InkStyle inkStyle = style();
    painter.save();
    painter.setClipRect(clip);
    // clip is window-local while strokes are global, so clip is moved by the area's top-left to
    // test bounds; fading strokes are drawn first, live ones end on top.
    painter.translate(-m_area.topLeft());
    const QRectF global = QRectF(clip.translated(m_area.topLeft()));
    if (m_fading)
        for (const Stroke& stroke : *m_fading)
            if (stroke.bounds().intersects(global))
                paintStroke(painter, stroke, inkStyle);
    if (m_live)
        for (const Stroke& stroke : *m_live)
            if (stroke.bounds().intersects(global))
                paintStroke(painter, stroke, inkStyle);
    painter.restore();
}

void InkCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect clip = event->rect();
    // Source makes transparent cache pixels replace the window's pixels, so erased ink disappears
    // on a translucent window.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(clip.topLeft(), m_cache, clip);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintOverlays(painter, clip);
}

void InkCanvas::mousePressEvent(QMouseEvent* event)
{
    emit inputBegan(InputId::Mouse, event->globalPosition(), 1.0f, event->button());
}

void InkCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // Moves with no button held are hover and are not reported.
    if (event->buttons() != Qt::NoButton)
        emit inputMoved(InputId::Mouse, event->globalPosition(), 1.0f);
}

void InkCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    emit inputEnded(InputId::Mouse, event->globalPosition());
}

void InkCanvas::tabletEvent(QTabletEvent* event)
{
    // Pressure is clamped to 0.05..1: a reported 0 becomes 0.05.
    const float pressure = float(qBound(0.05, event->pressure(), 1.0));
    switch (event->type()) {
    case QEvent::TabletPress:
        // A pen press is always reported as the left button.
        emit inputBegan(InputId::Pen, event->globalPosition(), pressure, Qt::LeftButton);
        break;
    case QEvent::TabletMove:
        if (event->buttons() != Qt::NoButton)
            emit inputMoved(InputId::Pen, event->globalPosition(), pressure);
        break;
    case QEvent::TabletRelease:
        emit inputEnded(InputId::Pen, event->globalPosition());
        break;
    default:
        break;
    }
    // Accepting keeps Qt from making a mouse event out of this tablet event, which would report
    // the same input twice.
    event->accept();
}

bool InkCanvas::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        // Every finger draws its own stroke. Fingers on a touchpad steer the
        // pointer, which draws by itself: taken here so that no mouse is made
        // up from them as well.
        auto* touch = static_cast<QTouchEvent*>(event);
        if (touch->device() && touch->device()->type() == QInputDevice::DeviceType::TouchPad) {
            event->accept();
            return true;
        }
        for (const QEventPoint& point : touch->points()) {
            // Each touch point's number becomes its own id, so several fingers draw at once.
            const int id = InputId::touch(point.id());
            switch (point.state()) {
            case QEventPoint::Pressed:
                emit inputBegan(id, point.globalPosition(), 1.0f, Qt::LeftButton);
                break;
            case QEventPoint::Updated:
                emit inputMoved(id, point.globalPosition(), 1.0f);
                break;
            case QEventPoint::Released:
                emit inputEnded(id, point.globalPosition());
                break;
            default:
                break;
            }
        }
        // A cancel ends every point it carries, so no stroke is left waiting for a release.
        if (event->type() == QEvent::TouchCancel)
            for (const QEventPoint& point : touch->points())
                emit inputEnded(InputId::touch(point.id()), point.globalPosition());
        event->accept();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}
