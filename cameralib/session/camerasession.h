#pragma once

// Inside the camera library: the per-camera session that sits above the
// device layer and is shared by both device families. The outputs code
// (captures, crop, barcodes, recording) relies on everything public here;
// change it only in source-compatible ways.
//
// Threads: the public calls are made from the GUI thread unless a comment
// says otherwise. Frames arrive on the session's capture thread.

#include "cameralib/picturestate.h"

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QWidget;
class CameraSessionPrivate;

class CameraSession
{
public:
    // Frame observer: runs on the capture thread for every frame while the
    // camera streams, whether or not a frame callback is set. frame is the
    // camera frame of that moment (as latestFrame()), in a buffer of its own
    // that nothing changes afterwards, so a shallow copy may be kept and
    // handed to another thread. captureTimeUs is a steady clock in
    // microseconds (only differences mean something). The frame size changes
    // when the resolution does. Keep it short: it delays the next frame.
    using FrameObserver = std::function<void(const QImage& frame, qint64 captureTimeUs)>;
    // Runs once when the stream stops for good (fnCloseCamera, unplug,
    // fnUninit), after the last frame observer call has returned; on the GUI
    // thread for a close, on the capture thread for an unplug. A resolution
    // change is not a stop.
    using StreamStoppedObserver = std::function<void()>;
    // Painted over the preview on the GUI thread; frameToWidget maps pixel
    // coordinates of latestFrame() to the preview widget's coordinates.
    using PreviewOverlay = std::function<void(QPainter& painter, const QTransform& frameToWidget)>;

    explicit CameraSession(int index);
    ~CameraSession();
    CameraSession(const CameraSession&) = delete;
    CameraSession& operator=(const CameraSession&) = delete;

    int index() const;
    // True while the camera streams (opened and not unplugged).
    bool isOpen() const;
    // Thread-safe. True while an open camera gives no frames and its stream
    // is being restarted (a camera stalled after a USB error); false again
    // with the next frame.
    bool isStalled() const;

    // Thread-safe. The newest camera frame, top-down Format_BGR888, before
    // mirror, black-and-white and every other part of the picture state: a
    // shallow copy, whose pixels nothing changes. Null before the first
    // frame; the last frame stays after a stop.
    QImage latestFrame() const;
    // Thread-safe. latestFrame() as the camera sent it, when that was a JPEG;
    // empty otherwise. Shares the bytes.
    QByteArray latestCompressedFrame() const;
    // Thread-safe. Size of latestFrame() (empty before the first frame).
    QSize frameSize() const;
    // Thread-safe. The picture state in force now.
    PictureState pictureState() const;
    // Thread-safe. applyPictureState(latestFrame(), pictureState()): exactly
    // what the preview shows, at the frame's pixel density.
    QImage presentedFrame() const;

    // Returns an id > 0. Thread-safe.
    int addFrameObserver(FrameObserver observer);
    // Returns only when the observer is no longer running and never will be
    // again (unless called from within that observer). Thread-safe.
    void removeFrameObserver(int id);
    int addStreamStoppedObserver(StreamStoppedObserver observer);
    void removeStreamStoppedObserver(int id);

    // The widget the preview paints into (null: none).
    QWidget* previewWidget() const;
    // One overlay per session; an empty function removes it.
    void setPreviewOverlay(PreviewOverlay overlay);
    // Asks for a repaint of the preview. Thread-safe.
    void updatePreview();
    // Maps latestFrame() pixel coordinates to preview-widget coordinates
    // (fit, mirror, zoom, turn); nullopt without a preview widget or frame.
    std::optional<QTransform> frameToWidget() const;
    // Inverse of frameToWidget(): a preview-widget point in latestFrame()
    // pixel coordinates (may lie outside the frame).
    std::optional<QPointF> widgetToFrame(const QPointF& widgetPos) const;

    // For the library's own entry points.
    CameraSessionPrivate* d() const { return m_d.get(); }

private:
    std::unique_ptr<CameraSessionPrivate> m_d;
};

// The session of camera index: null outside 0 .. fnGetCameraCount()-1. A
// session lives until the process ends (indices are stable per camera), so a
// kept pointer stays valid across close, unplug and fnUninit; check isOpen()
// before acting on the camera.
CameraSession* cameraSession(int index);
// The session whose preview paints into widget, or null.
CameraSession* cameraSessionForWidget(const QWidget* widget);

// fnLastError() of the calling thread; an empty message marks a success.
void setCameraLibError(const QString& message);
