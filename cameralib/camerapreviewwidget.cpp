/*
 * A child widget laid over a target window paints the session's current preview picture and
 * overlay. An event filter keeps it at the target's size. On every resize, show and hide it
 * reports its size in device pixels and its visibility to the session. It passes mouse input
 * through and sits below the target's other children. Its destructor tells the session that it is
 * gone.
 */
#include "cameralib/camerapreviewwidget.h"

#include "cameralib/camerasessionprivate.h"
#include "cameralib/picturestate.h"

#include <QEvent>
#include <QPainter>

CameraPreviewWidget::CameraPreviewWidget(CameraSessionPrivate* session, QWidget* target)
    : QWidget(target), m_session(session)
{
    setObjectName(QStringLiteral("cameraLibPreview"));
    // Mouse events reach the target, which runs the manual crop.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(target->rect());
    // Below its siblings, so the window's own widgets stay in front of the picture.
    lower();
    target->installEventFilter(this);
}

CameraPreviewWidget::~CameraPreviewWidget()
{
    m_session->previewDestroyed(this);
}

bool CameraPreviewWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Returns false, so the target still handles its own resize.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void CameraPreviewWidget::reportGeometry()
{
    // Reports device pixels: a 400x300 widget at ratio 1.5 reports 600x450.
    const qreal dpr = devicePixelRatioF();
    m_session->previewGeometryChanged(QSize(qRound(width() * dpr), qRound(height() * dpr)),
                                      isVisible());
}

void CameraPreviewWidget::resizeEvent(QResizeEvent*)
{
    reportGeometry();
}

void CameraPreviewWidget::showEvent(QShowEvent*)
{
    reportGeometry();
}

void CameraPreviewWidget::hideEvent(QHideEvent*)
{
    reportGeometry();
}

void CameraPreviewWidget::paintEvent(QPaintEvent*)
{
    const CameraSessionPrivate::PreviewPicture picture = m_session->previewPicture();
    if (picture.image.isNull())
        return;
    // The picture is placed by its turned and zoomed size, fitted inside the widget.
    const QSizeF shown(presentedSize(picture.frameSize, picture.state));
    const QRectF target = fitRect(shown, QSizeF(size()));
    if (target.isEmpty())
        return;
    QPainter p(this);
    // The picture was made for this size; only a resize in progress scales it.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, picture.image);
    if (const CameraSession::PreviewOverlay overlay = m_session->previewOverlay()) {
        // The overlay's frame coordinates go through the picture state first, then are scaled to
        // the fitted rectangle and moved to its corner.
        const QTransform frameToWidget = pictureStateTransform(picture.frameSize, picture.state) *
                                         QTransform::fromScale(target.width() / shown.width(),
                                                               target.height() / shown.height()) *
                                         QTransform::fromTranslate(target.left(), target.top());
        p.setRenderHint(QPainter::Antialiasing);
        overlay(p, frameToWidget);
    }
}
