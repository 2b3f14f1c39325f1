#pragma once

#include "cameralib/cameralib.h"
#include "cameralib/devices/cameradevice.h"
#include "cameralib/session/camerasession.h"
#include "cameralib/session/previewsurface.h"

#include <QPointer>
// Only for QPointer and inline reads: the library's core never links Qt Widgets.
#include <QtWidgets/qwidget.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QSocketNotifier;

// The working parts of a CameraSession: the device, the capture thread, the
// frame hand-over to callback, observers and preview.
//
// Threads: the capture thread reads frames and delivers them; everything else
// runs on the GUI thread. m_deliveryMutex is held while the frame callback and
// the frame observers run, so that replacing or removing them from another
// thread waits for a running call to end.
class CameraSessionPrivate
{
public:
    CameraSessionPrivate(CameraSession* session, int index);
    ~CameraSessionPrivate();

    int index() const { return m_index; }

    // Device (GUI thread).
    void attach(std::unique_ptr<CameraDevice> device);
    // Closes the stream and drops the device.
    void detach();
    CameraDevice* device() const { return m_device.get(); }
    // Attached and not unplugged.
    bool isPresent() const;
    QString deviceKey() const;

    // Stream (GUI thread).
    bool open(QWidget* window, QString* error);
    void close();
    bool isStreaming() const { return m_streaming; }
    bool isStalled() const { return m_stalled; }
    // What stands between the camera and a live picture now (any thread for
    // the session's part; the device's part is read on the GUI thread).
    CameraFaultReport fault() const;
    // Frames a second delivered over the last second; 0 while not streaming.
    double deliveredFps() const { return m_streaming ? m_fpsTenths / 10.0 : 0.0; }
    void setDefaultResolution(int n) { m_defaultResolution = n; }
    bool setResolution(int n, QString* error);
    int currentResolution() const { return m_resolution; }

    // Frame callback: any thread; from inside the callback itself it takes
    // effect at once without waiting.
    void setCallback(CameraFrameCallback callback);
    void setPictureCallback(CameraPictureCallback callback);

    // Preview (GUI thread).
    void setPreviewWidget(QWidget* widget);
    QWidget* previewWidget() const { return m_target.data(); }
    QWidget* previewChild() const { return m_preview ? m_preview->widget() : nullptr; }
    void setPreviewVisible(bool visible);
    void setPreviewOverlay(CameraSession::PreviewOverlay overlay);
    CameraSession::PreviewOverlay previewOverlay() const;
    void requestPreviewUpdate();
    // Called by the preview widget.
    void previewGeometryChanged(const QSize& devicePixels, bool shown);
    void previewDestroyed(PreviewSurface* preview);
    struct PreviewPicture
    {
        QImage image;
        QSize frameSize;
        PictureState state;
    };
    // A copy, for tests.
    PreviewPicture previewPicture() const;
    // Runs use with the picture under the preview lock (GUI thread: painting).
    void withPreviewPicture(const std::function<void(const PreviewPicture&)>& use) const;

    // Picture state: read on any thread, changed on the GUI thread.
    PictureState pictureState() const;
    void changePictureState(const std::function<void(PictureState&)>& change);

    // Size of the session's own callback block; 0 while the device lends its
    // block or no callback ran. For tests.
    std::size_t callbackBufferBytes();

    // At the camera's own size: a frame decoded smaller is decoded again whole.
    QImage latestFrame() const;
    QSize frameSize() const;
    // The latest frame as the camera sent it when that was a JPEG; empty otherwise.
    QByteArray latestCompressedFrame() const;

    // Any thread. Frame-callback pixels per camera pixel at which its frames
    // are shown (1: whole frames); below 1 a camera that decodes its frames
    // may hand them over smaller, down to that scale.
    void setCallbackScale(double scale) { m_callbackScale.store(scale); }

    int addFrameObserver(CameraSession::FrameObserver observer);
    void removeFrameObserver(int id);
    int addStreamStoppedObserver(CameraSession::StreamStoppedObserver observer);
    void removeStreamStoppedObserver(int id);

private:
    void startThread();
    // Stops and starts the stream again at the same size (a stream that
    // gave no first frame).
    void restartStream();
    // Stops the capture thread; false when called on it (it ends by itself).
    bool stopThread();
    void captureLoop();
    // device: the one that read frame, as the capture thread holds it.
    void deliver(CameraDevice* device, const QImage& frame, const QSize& sentSize,
                 const QByteArray& sent, qint64 timeUs);
    // The size the next frames are needed at (empty: whole). Capture thread.
    QSize neededDecodeSize();
    // sentSize: the frame's size as the camera sent it.
    void renderPreview(const QImage& frame, const QSize& sentSize);
    void renderPreviewNow();
    void streamEnded();
    void finishAfterUnplug();
    bool onCaptureThread() const;
    // Any thread: have the GUI thread run onWake().
    void wakeGuiThread();
    void onWake();

    CameraSession* const m_session;
    const int m_index;
    std::unique_ptr<CameraDevice> m_device;
    QString m_lastKey;
    int m_defaultResolution = 0;
    int m_resolution = 0;

    std::thread m_thread;
    std::atomic<std::thread::id> m_captureThreadId{};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_streaming{false};
    // Set while the device restarts a stream that stopped giving frames.
    std::atomic<bool> m_stalled{false};
    // Set while a stream gave no frame since it started, NoFrameTimeoutMs on.
    std::atomic<bool> m_noFrame{false};
    std::atomic<bool> m_restartPending{false};
    std::atomic<int> m_fpsTenths{0};
    // Set once the stream-stopped observers ran for the current stream.
    std::atomic<bool> m_stopReported{true};

    mutable std::mutex m_frameMutex;
    // Decoded smaller than the camera sent it (m_latestSize) when no one
    // needed it whole; m_latestSent then holds the JPEG it came from.
    mutable QImage m_latest;
    QSize m_latestSize;
    QByteArray m_latestSent;
    std::atomic<double> m_callbackScale{1.0};
    // Frame observers want whole frames.
    std::atomic<int> m_observerCount{0};

    mutable std::mutex m_stateMutex;
    PictureState m_state;

    std::mutex m_deliveryMutex;
    CameraFrameCallback m_callback = nullptr;
    CameraPictureCallback m_pictureCallback = nullptr;
    // Written whole for every frame before the callback sees it: no need to
    // clear 25 MB of a 4K frame first. Not kept while the device lends its
    // own bottom-up block, which takes the same memory.
    std::unique_ptr<unsigned char[]> m_callbackBuffer;
    std::size_t m_callbackBufferBytes = 0;
    std::map<int, CameraSession::FrameObserver> m_frameObservers;
    std::atomic<int> m_nextObserverId{1};

    // Recursive: a stopped-observer may remove itself.
    std::recursive_mutex m_stopObserverMutex;
    std::map<int, CameraSession::StreamStoppedObserver> m_stopObservers;

    // The capture thread's requests to the GUI thread: flags, and an eventfd
    // that wakes the GUI thread's event loop to look at them (no allocation
    // per frame, and a hand-over that ThreadSanitizer can follow).
    int m_wakeFd = -1;
    std::unique_ptr<QSocketNotifier> m_wakeNotifier;
    std::atomic<bool> m_updatePending{false};
    std::atomic<bool> m_closePending{false};
    std::atomic<bool> m_unplugPending{false};
    QPointer<QWidget> m_target;
    // Made by the preview library's maker; a child of m_target, so it may go
    // with it (previewDestroyed).
    PreviewSurface* m_preview = nullptr;
    bool m_previewVisible = true;
    CameraSession::PreviewOverlay m_overlay;

    mutable std::mutex m_previewMutex;
    // Where the capture thread renders to: size in device pixels, 0 = no preview.
    QSize m_previewBounds;
    PreviewPicture m_previewPicture;
};
