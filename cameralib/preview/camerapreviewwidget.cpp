/*
 * Keeps a see-through child laid over the target widget, reports its device-pixel size and
 * visibility to the session, and paints the session's ready-made preview picture. An event filter
 * on the target keeps the child's geometry equal to the target's rect, and the child's own resize,
 * show and hide events then report to the session. A paint draws the picture fitted and centred
 * under the session's preview lock. It then gives the session's overlay callback a transform from
 * camera-frame pixels to widget coordinates.
 */
#include "cameralib/preview/camerapreviewwidget.h"

#include "cameralib/picturestate.h"
#include "cameralib/session/camerasessionprivate.h"

#include <QEvent>
#include <QPainter>

CameraPreviewWidget::CameraPreviewWidget(CameraSessionPrivate* session, QWidget* target)
    : QWidget(target), m_session(session)
{
    setObjectName(QStringLiteral("cameraLibPreview"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Matches the target at once; later target resizes arrive through eventFilter.
    setGeometry(target->rect());
    // Lowered so the target's other children stay drawn on top of the preview.
    lower();
    target->installEventFilter(this);
}

CameraPreviewWidget::~CameraPreviewWidget()
{
    m_session->previewDestroyed(this);
}

bool CameraPreviewWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Returns false so the target still handles its own resize.
    return false;
}

void CameraPreviewWidget::reportGeometry()
{
    // Reported in device pixels: a 400x300 widget at ratio 1.5 reports 600x450.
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
    QPainter p(this);
    QSize frameSize;
    PictureState state;
    QRectF target;
    // Drawn under the preview lock: the capture thread replaces the picture
    // only between paints.
    m_session->withPreviewPicture([&](const CameraSessionPrivate::PreviewPicture& picture) {
        if (picture.image.isNull())
            return;
        target = fitRect(QSizeF(presentedSize(picture.frameSize, picture.state)), QSizeF(size()));
        if (target.isEmpty())
            return;
        // The picture was made for this size; only a resize in progress scales it.
        p.drawImage(target, picture.image);
        // Copied out so the overlay, drawn after the lock is released, uses the same frame size
        // and state as the picture just drawn.
        frameSize = picture.frameSize;
        state = picture.state;
    });
    const CameraSession::PreviewOverlay overlay = m_session->previewOverlay();
    // Nothing drawn means no overlay, which also keeps the scale below from dividing by an empty
    // size.
    if (target.isEmpty() || !overlay)
        return;
    const QSizeF shown(presentedSize(frameSize, state));
    // Frame pixels map to presented pixels, are scaled to the drawn rectangle, then moved to its
    // corner: a 640x480 presentation drawn into 320x240 at (40,0) sends presented (100,100) to
    // (90,50).
    const QTransform frameToWidget =
        pictureStateTransform(frameSize, state) *
        QTransform::fromScale(target.width() / shown.width(), target.height() / shown.height()) *
        QTransform::fromTranslate(target.left(), target.top());
    p.setRenderHint(QPainter::Antialiasing);
    overlay(p, frameToWidget);
}
