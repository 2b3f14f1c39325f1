/*
 * Each public call forwards to the CameraSessionPrivate the session owns, which holds the stream,
 * the frames, the observers and the preview. Frame-to-widget geometry is built here from
 * frameSize(), pictureState() and the preview widget's size. The two free functions reach sessions
 * through the CameraRegistry singleton.
 */
#include "cameralib/session/camerasession.h"

#include "cameralib/session/cameraregistry.h"
#include "cameralib/session/camerasessionprivate.h"

#include <QtWidgets/qwidget.h>

CameraSession::CameraSession(int index) : m_d(std::make_unique<CameraSessionPrivate>(this, index))
{}

CameraSession::~CameraSession() = default;

int CameraSession::index() const
{
    return m_d->index();
}

bool CameraSession::isOpen() const
{
    return m_d->isStreaming();
}

bool CameraSession::isStalled() const
{
    // The stall flag is cleared only when a stream starts or a frame arrives, so the streaming
    // check stops a flag left over after a stop from reading true.
    return m_d->isStreaming() && m_d->isStalled();
}

QByteArray CameraSession::latestCompressedFrame() const
{
    return m_d->latestCompressedFrame();
}

QImage CameraSession::latestFrame() const
{
    return m_d->latestFrame();
}

QSize CameraSession::frameSize() const
{
    return m_d->frameSize();
}

PictureState CameraSession::pictureState() const
{
    return m_d->pictureState();
}

QImage CameraSession::presentedFrame() const
{
    return applyPictureState(latestFrame(), pictureState());
}

int CameraSession::addFrameObserver(FrameObserver observer)
{
    return m_d->addFrameObserver(std::move(observer));
}

void CameraSession::removeFrameObserver(int id)
{
    m_d->removeFrameObserver(id);
}

int CameraSession::addStreamStoppedObserver(StreamStoppedObserver observer)
{
    return m_d->addStreamStoppedObserver(std::move(observer));
}

void CameraSession::removeStreamStoppedObserver(int id)
{
    m_d->removeStreamStoppedObserver(id);
}

QWidget* CameraSession::previewWidget() const
{
    return m_d->previewWidget();
}

void CameraSession::setPreviewOverlay(PreviewOverlay overlay)
{
    m_d->setPreviewOverlay(std::move(overlay));
}

void CameraSession::updatePreview()
{
    m_d->requestPreviewUpdate();
}

std::optional<QTransform> CameraSession::frameToWidget() const
{
    const QWidget* widget = m_d->previewWidget();
    const QSize frame = frameSize();
    if (!widget || frame.isEmpty())
        return std::nullopt;
    const PictureState state = pictureState();
    // The transform runs right to left in effect: pictureStateTransform takes frame pixels into
    // the presented picture, the scale fits that picture to the target rectangle, and the
    // translation moves it to the rectangle's corner. If fitRect gives a 960x540 rectangle at
    // (0,210) for a 1920x1080 picture, the scale is 0.5 on both axes, and frame point (100,100)
    // lands at (50,260) with no mirror or turn.
    const QSizeF shown(presentedSize(frame, state));
    const QRectF target = fitRect(shown, QSizeF(widget->size()));
    if (target.isEmpty())
        return std::nullopt;
    return pictureStateTransform(frame, state) *
           QTransform::fromScale(target.width() / shown.width(), target.height() / shown.height()) *
           QTransform::fromTranslate(target.left(), target.top());
}

std::optional<QPointF> CameraSession::widgetToFrame(const QPointF& widgetPos) const
{
    const std::optional<QTransform> t = frameToWidget();
    // QTransform::inverted() returns the identity for a singular matrix, so such a transform
    // yields nullopt instead.
    if (!t || !t->isInvertible())
        return std::nullopt;
    return t->inverted().map(widgetPos);
}

CameraSession* cameraSession(int index)
{
    return CameraRegistry::instance().session(index);
}

CameraSession* cameraSessionForWidget(const QWidget* widget)
{
    return CameraRegistry::instance().sessionForWidget(widget);
}
