/*
 * Runs one camera's stream: a capture thread reads frames from the attached CameraDevice, keeps
 * the newest under m_frameMutex, hands it to the callbacks and frame observers under
 * m_deliveryMutex, and renders a fitted preview picture under m_previewMutex. Work the GUI thread
 * must do is requested from other threads by setting an atomic pending flag and writing to an
 * eventfd; its QSocketNotifier runs onWake on the thread that built the session. That work is
 * finishing a close begun inside a callback, joining after an unplug, restarting a stream that
 * gave no frame, and repainting. The decode size is chosen before every read, so a frame may be
 * decoded smaller than sent, and latestFrame and deliver decode the JPEG again when whole frames
 * are needed.
 */
#include "cameralib/session/camerasessionprivate.h"
#include "cameralib/image/bgrimage.h"

#include "cameralib/devices/v4l2/v4l2framedecoder.h"
#include "cameralib/picturestate.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <utility>

Q_LOGGING_CATEGORY(lcSession, "divazu.cameralib.session")

namespace {

// How long one wait for a frame may last: bounds how long a close waits.
constexpr int ReadTimeoutMs = 50;

// Monotonic, so only differences between readings mean something; it serves the fps window, the
// no-frame timeout and the capture time when the device gives none.
qint64 steadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The capture time of the frame whose callback runs on this thread.
thread_local qint64 t_callbackFrameTimeUs = 0;
// And its size as the camera sent it.
thread_local QSize t_callbackFrameSize;

// The size a frame of frame shows at when fitted into bounds, upright or
// turned, and zoomed by zoom.
QSize fittedSize(const QSize& frame, const QSize& bounds, double zoom)
{
    // The larger of the upright and quarter-turned scales is taken so the decode suffices in
    // either orientation, and a zoom below 1 never shrinks it. Example: frame 1920x1080 into
    // 800x1200 gives upright min(0.417, 1.111) = 0.417 and turned min(0.741, 0.625) = 0.625, so
    // the result is 1200x675.
    const double upright =
        std::min(double(bounds.width()) / frame.width(), double(bounds.height()) / frame.height());
    const double turned =
        std::min(double(bounds.width()) / frame.height(), double(bounds.height()) / frame.width());
    const double scale = std::max(upright, turned) * std::max(1.0, zoom);
    // Rounded up so the decoded frame is never a pixel short of the fitted picture.
    return QSize(int(std::ceil(frame.width() * scale)), int(std::ceil(frame.height() * scale)));
}

} // namespace

// Non-zero only while deliver runs a callback on this thread, because deliver sets it just before
// each call and zeroes it just after.
qint64 callbackFrameTimeUs()
{
    return t_callbackFrameTimeUs;
}

QSize callbackFrameSize()
{
    return t_callbackFrameSize;
}

CameraSessionPrivate::CameraSessionPrivate(CameraSession* session, int index)
    : m_session(session), m_index(index), m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    // If eventfd failed, m_wakeFd stays negative, no notifier is made and wakeGuiThread writes
    // nothing.
    if (m_wakeFd >= 0) {
        m_wakeNotifier = std::make_unique<QSocketNotifier>(m_wakeFd, QSocketNotifier::Read);
        // The notifier belongs to the constructing thread, so onWake runs there and never on the
        // capture thread.
        QObject::connect(m_wakeNotifier.get(), &QSocketNotifier::activated, [this] { onWake(); });
    }
}

CameraSessionPrivate::~CameraSessionPrivate()
{
    // At process end: stop the thread; widgets are their owners' business.
    if (m_thread.joinable() && !onCaptureThread()) {
        m_stop = true;
        m_thread.join();
    }
    if (m_device)
        m_device->stopStream();
    // The notifier goes before the descriptor is closed, so it never watches a closed fd.
    m_wakeNotifier.reset();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void CameraSessionPrivate::wakeGuiThread()
{
    // eventfd adds each written value to its counter, so several wakes before one read merge into
    // a single activation; that is why onWake checks every flag.
    const std::uint64_t one = 1;
    if (m_wakeFd >= 0 && ::write(m_wakeFd, &one, sizeof one) < 0) {
        // EAGAIN: the counter is full, so a wake is pending anyway.
    }
}

void CameraSessionPrivate::onWake()
{
    // Reading an eventfd without the semaphore flag returns the whole count and resets it to zero.
    std::uint64_t count = 0;
    if (::read(m_wakeFd, &count, sizeof count) < 0)
        return;
    // Each flag is cleared before its work runs, so a flag set again meanwhile causes a new write
    // and a new wake. The join after an unplug comes first, and the restart comes after the close,
    // so a close handled in the same wake leaves m_streaming false and the restart is skipped.
    if (m_unplugPending.exchange(false))
        finishAfterUnplug();
    if (m_closePending.exchange(false))
        close();
    if (m_restartPending.exchange(false) && m_streaming)
        restartStream();
    if (m_updatePending.exchange(false) && m_preview)
        m_preview->schedulePaint();
}

bool CameraSessionPrivate::onCaptureThread() const
{
    // m_captureThreadId is reset to a default id when the loop ends, which equals no running
    // thread, so this is false while no loop runs.
    return std::this_thread::get_id() == m_captureThreadId.load();
}

// Example: a camera with key A at resolution 2 is unplugged and plugged back; key A equals
// m_lastKey, so m_defaultResolution stays 2 for the next open. A camera with key B starts again at
// 0. m_resolution is zeroed in both cases, since no stream runs yet.
void CameraSessionPrivate::attach(std::unique_ptr<CameraDevice> device)
{
    // The same camera again keeps its chosen resolution; another starts anew.
    if (!device || device->info().key != m_lastKey)
        m_defaultResolution = 0;
    detach();
    m_device = std::move(device);
    m_lastKey = m_device ? m_device->info().key : QString();
    m_resolution = 0;
}

void CameraSessionPrivate::detach()
{
    // The close joins the capture thread first, so the device is never destroyed while that thread
    // still reads from it.
    close();
    m_device.reset();
}

bool CameraSessionPrivate::isPresent() const
{
    return m_device && !m_device->isGone();
}

QString CameraSessionPrivate::deviceKey() const
{
    return m_device ? m_device->info().key : QString();
}

// If the camera already streams, only the preview target changes. Otherwise the remembered default
// resolution is used when the new device has it, else 0; for example, a default of 3 on a device
// with two resolutions starts at 0.
bool CameraSessionPrivate::open(QWidget* window, QString* error)
{
    if (!isPresent()) {
        *error = QStringLiteral("camera %1 is not connected").arg(m_index);
        return false;
    }
    if (!m_streaming) {
        // A stream that ended by unplug leaves a finished thread behind.
        close();
        const int count = int(m_device->resolutions().size());
        const int n =
            m_defaultResolution >= 0 && m_defaultResolution < count ? m_defaultResolution : 0;
        // Cleared so that fault() does not report a no-frame state left from the previous stream.
        m_noFrame = false;
        if (!m_device->startStream(n, error))
            return false;
        m_resolution = n;
        startThread();
    }
    setPreviewWidget(window);
    return true;
}

void CameraSessionPrivate::close()
{
    // stopThread fails only on the capture thread, since a thread cannot join itself.
    if (!stopThread()) {
        // Called from the frame callback: the loop ends after it returns and
        // the GUI thread finishes the close.
        m_stop = true;
        m_closePending = true;
        wakeGuiThread();
        return;
    }
    // The device is stopped only after the join, so it never stops under a read still running.
    if (m_device)
        m_device->stopStream();
    m_streaming = false;
    m_noFrame = false;
    delete std::exchange(m_preview, nullptr);
    m_target = nullptr;
    // Runs after the join, so the stop observers run after the last frame observer call has
    // returned. m_stopReported keeps this to one report per stream, even when an unplug already
    // reported it.
    streamEnded();
}

// Called from onWake when the stream gave no frame; the stream restarts at the current
// m_resolution. If the start fails, stop observers are told and m_streaming stays false.
void CameraSessionPrivate::restartStream()
{
    if (!stopThread())
        return;
    m_device->stopStream();
    m_streaming = false;
    QString error;
    if (!m_device->startStream(m_resolution, &error)) {
        qCWarning(lcSession) << "camera" << m_index << "does not start again:" << error;
        streamEnded();
        return;
    }
    startThread();
}

CameraFaultReport CameraSessionPrivate::fault() const
{
    // An absent or unplugged camera reports a default report; otherwise the device's own fault
    // wins, and NoFrame is added only when the device reports none and a streaming camera is
    // silent or stalled.
    if (!m_device || m_device->isGone())
        return {};
    CameraFaultReport report = m_device->fault();
    if (report.fault == CameraFault::None && m_streaming && (m_noFrame || m_stalled))
        report.fault = CameraFault::NoFrame;
    return report;
}

bool CameraSessionPrivate::setResolution(int n, QString* error)
{
    if (!isPresent()) {
        *error = QStringLiteral("camera %1 is not connected").arg(m_index);
        return false;
    }
    if (n < 0 || n >= m_device->resolutions().size()) {
        *error = QStringLiteral("camera %1 has no resolution %2").arg(m_index).arg(n);
        return false;
    }
    // With no stream, the choice is only remembered: it becomes the resolution of the next open
    // and survives a re-attach of the same camera.
    if (!m_streaming) {
        m_defaultResolution = n;
        m_resolution = n;
        return true;
    }
    if (!stopThread()) {
        *error = QStringLiteral("the resolution cannot change from inside the frame callback");
        return false;
    }
    m_device->stopStream();
    m_streaming = false;
    // On a failed restart the stream stays stopped, stop observers are told, and m_resolution
    // keeps the previous value.
    if (!m_device->startStream(n, error)) {
        qCWarning(lcSession) << "camera" << m_index << "restart failed:" << *error;
        streamEnded();
        return false;
    }
    m_resolution = n;
    startThread();
    return true;
}

void CameraSessionPrivate::startThread()
{
    // All flags are reset before the thread exists, so the new loop never sees a stop request or a
    // stall left from the last stream, and its end is reported once again.
    m_stop = false;
    m_streaming = true;
    m_stopReported = false;
    m_stalled = false;
    m_thread = std::thread([this] { captureLoop(); });
}

bool CameraSessionPrivate::stopThread()
{
    if (!m_thread.joinable())
        return true;
    if (onCaptureThread())
        return false;
    m_stop = true;
    m_thread.join();
    // Cleared after the join so the stop request does not linger into later checks.
    m_stop = false;
    return true;
}

void CameraSessionPrivate::captureLoop()
{
    // Set first, so calls made from this thread's callbacks take the lock-free branches.
    m_captureThreadId = std::this_thread::get_id();
    CameraDevice* device = m_device.get();
    const qint64 startUs = steadyMicroseconds();
    bool hadFrame = false;
    qint64 fpsWindowStartUs = startUs;
    int fpsFrames = 0;
    m_fpsTenths = 0;
    while (!m_stop) {
        QImage frame;
        // Recomputed before every read, so a resized preview, a changed callback scale or a new
        // observer takes effect on the next frame.
        device->setDecodeSize(neededDecodeSize());
        const FrameReadResult r = device->readFrame(&frame, ReadTimeoutMs);
        const qint64 nowUs = steadyMicroseconds();
        fpsFrames += r == FrameReadResult::Frame;
        if (nowUs - fpsWindowStartUs >= 1000000) {
            // Frames per second in tenths over a window of at least one second; for example, 29
            // frames over 1,000,000 us gives 29 * 10,000,000 / 1,000,000 = 290, that is 29.0 fps.
            m_fpsTenths = int(fpsFrames * 10000000LL / (nowUs - fpsWindowStartUs));
            fpsWindowStartUs = nowUs;
            fpsFrames = 0;
        }
        // Only before the first frame and after NoFrameTimeoutMs. The m_restartPending check keeps
        // to one request until onWake takes it. The restart joins this thread and starts a new
        // loop, which takes a fresh startUs.
        if (!hadFrame && r != FrameReadResult::Frame && r != FrameReadResult::DeviceGone &&
            nowUs - startUs >= qint64(NoFrameTimeoutMs) * 1000 && !m_restartPending) {
            if (!m_noFrame.exchange(true))
                qCWarning(lcSession) << "camera" << m_index << "gave no frame within"
                                     << NoFrameTimeoutMs << "ms of starting; starting it again";
            // The GUI thread starts the stream again, and with it this loop.
            m_restartPending = true;
            wakeGuiThread();
        }
        // The stream end is reported here on the capture thread; the GUI thread later joins this
        // thread in finishAfterUnplug.
        if (r == FrameReadResult::DeviceGone) {
            qCInfo(lcSession) << "camera" << m_index << "unplugged while streaming";
            m_streaming = false;
            {
                // Observers may touch the callback or frame observers.
                std::lock_guard<std::mutex> lock(m_deliveryMutex);
                streamEnded();
            }
            m_unplugPending = true;
            wakeGuiThread();
            break;
        }
        if (r == FrameReadResult::Stalled) {
            // The warning is logged only on the change into the stall, and the flag is cleared
            // with the next frame.
            if (!m_stalled.exchange(true))
                qCWarning(lcSession)
                    << "camera" << m_index << "gives no frames; its stream is being restarted";
            continue;
        }
        if (r != FrameReadResult::Frame)
            continue;
        hadFrame = true;
        // The bitwise or makes both exchanges run; with || the second flag would stay set whenever
        // the first was true.
        if (m_stalled.exchange(false) | m_noFrame.exchange(false))
            qCInfo(lcSession) << "camera" << m_index << "gives frames again";
        // The device's own time of the frame where it has one.
        const qint64 deviceTime = device->frameTimeUs();
        // The device's own timestamp is used when it is positive, else the time of reading.
        const qint64 now = deviceTime > 0 ? deviceTime : steadyMicroseconds();
        const QSize sentSize = device->sentFrameSize(frame);
        const QByteArray sent = device->compressedFrame();
        {
            // Frame, sent size and JPEG are stored together under one lock, so readers never pair
            // one frame with another's size or bytes.
            std::lock_guard<std::mutex> lock(m_frameMutex);
            m_latest = frame;
            m_latestSize = sentSize;
            m_latestSent = sent;
        }
        // Callbacks and observers get the frame before the preview is rendered from it.
        deliver(device, frame, sentSize, sent, now);
        renderPreview(frame, sentSize);
    }
    m_captureThreadId = std::thread::id();
}

// Runs on the GUI thread after the loop broke on an unplug. A close already joined the thread (not
// joinable), or a new stream started (m_streaming true), and in either case there is nothing left
// to do.
void CameraSessionPrivate::finishAfterUnplug()
{
    // Unless a close or a new stream came first.
    if (m_streaming || !m_thread.joinable())
        return;
    m_thread.join();
    if (m_device)
        m_device->stopStream();
}

// An empty size asks the device for the whole frame. Example: frame 1920x1080 with callback scale
// 0.5 needs 960x540, and an 800x1200 preview needs 1200x675. The larger, 1200x675, is below the
// frame in both dimensions and is decoded. A preview needing 2000 pixels of width gives the whole
// frame.
QSize CameraSessionPrivate::neededDecodeSize()
{
    QSize frame;
    {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        frame = m_latestSize;
    }
    // Whole until the camera's size is known, and for every frame observer
    // (recording, the page search).
    if (frame.isEmpty() || m_observerCount.load() > 0)
        return QSize();
    QSize needed(1, 1);
    bool callback = false;
    {
        std::lock_guard<std::mutex> lock(m_deliveryMutex);
        callback = m_callback != nullptr || m_pictureCallback != nullptr;
    }
    if (callback) {
        const double scale = m_callbackScale.load();
        // A scale of 1 or more, zero, negative or NaN means the callback wants whole frames.
        if (!(scale > 0.0 && scale < 1.0))
            return QSize();
        needed = needed.expandedTo(
            // Rounded as the callback's picture size is, so that a raw frame
            // scaled to it needs no second scaling there.
            QSize(std::max(1, int(std::lround(frame.width() * scale))),
                  std::max(1, int(std::lround(frame.height() * scale)))));
    }
    QSize bounds;
    {
        std::lock_guard<std::mutex> lock(m_previewMutex);
        bounds = m_previewBounds;
    }
    if (!bounds.isEmpty())
        needed = needed.expandedTo(fittedSize(frame, bounds, pictureState().zoom));
    // If either dimension would reach the frame's own, decoding smaller saves nothing, so the
    // whole frame is used.
    if (needed.width() >= frame.width() || needed.height() >= frame.height())
        return QSize();
    return needed;
}

void CameraSessionPrivate::deliver(CameraDevice* device, const QImage& decoded,
                                   const QSize& sentSize, const QByteArray& sent, qint64 timeUs)
{
    // Observers get whole frames: one decoded smaller (an observer came
    // while the camera decoded for the screen) is decoded again.
    QImage frame = decoded;
    // Decoding again needs the sent JPEG. If there is none or it fails, frame stays smaller and
    // observers are skipped below.
    if (decoded.size() != sentSize && m_observerCount.load() > 0) {
        const QImage whole = V4l2FrameDecoder::decodeJpegFull(sent);
        if (!whole.isNull())
            frame = whole;
    }
    const PictureState state = pictureState();
    // Held across every callback and observer call. That is why the setters skip it on the capture
    // thread: std::mutex is not recursive and would deadlock there. It is also why
    // removeFrameObserver returns only once the observer has finished.
    std::lock_guard<std::mutex> lock(m_deliveryMutex);
    if (m_callback) {
        // The device's block is the frame as it is: of use only when the
        // callback is to get the frame unchanged.
        const uchar* lent =
            state.mirror || state.blackWhite ? nullptr : device->bottomUpRows(frame);
        unsigned char* data = nullptr;
        if (lent) {
            m_callbackBuffer.reset();
            m_callbackBufferBytes = 0;
            // Callbacks only read the block.
            data = const_cast<unsigned char*>(lent);
        } else {
            // Three bytes per pixel, reallocated only when the size changes; 1920x1080 takes
            // 6,220,800 bytes.
            const std::size_t bytes = std::size_t(frame.width()) * frame.height() * 3;
            if (m_callbackBufferBytes != bytes) {
                m_callbackBuffer.reset(new unsigned char[bytes]);
                m_callbackBufferBytes = bytes;
            }
            writeCallbackFrame(frame, state.mirror, state.blackWhite, m_callbackBuffer.get());
            data = m_callbackBuffer.get();
        }
        // Set around the call so callbackFrameTimeUs and callbackFrameSize answer from inside it.
        t_callbackFrameTimeUs = timeUs;
        t_callbackFrameSize = sentSize;
        m_callback(data, frame.width(), frame.height(), nullptr);
        t_callbackFrameTimeUs = 0;
        t_callbackFrameSize = QSize();
    }
    if (m_pictureCallback) {
        const QImage picture = callbackPicture(frame, state.mirror, state.blackWhite);
        t_callbackFrameTimeUs = timeUs;
        t_callbackFrameSize = sentSize;
        m_pictureCallback(picture, nullptr);
        t_callbackFrameTimeUs = 0;
        t_callbackFrameSize = QSize();
    }
    if (m_frameObservers.empty())
        return;
    // Ids are gathered first, so an observer that adds or removes observers does not break the
    // iteration; removed ones are skipped by the lookup below.
    std::vector<int> ids;
    ids.reserve(m_frameObservers.size());
    for (const auto& entry : m_frameObservers)
        ids.push_back(entry.first);
    // A frame still smaller than sent is not given to observers, which expect whole frames.
    if (frame.size() != sentSize)
        return;
    for (int id : ids) {
        const auto it = m_frameObservers.find(id);
        if (it == m_frameObservers.end())
            continue;
        // A copy: the observer may remove itself while it runs.
        const CameraSession::FrameObserver observer = it->second;
        observer(frame, timeUs);
    }
}

void CameraSessionPrivate::streamEnded()
{
    // Reported once per stream; startThread clears the flag. The recursive mutex lets a stop
    // observer add or remove stop observers on the same thread.
    if (m_stopReported.exchange(true))
        return;
    std::lock_guard<std::recursive_mutex> lock(m_stopObserverMutex);
    std::vector<int> ids;
    for (const auto& entry : m_stopObservers)
        ids.push_back(entry.first);
    for (int id : ids) {
        const auto it = m_stopObservers.find(id);
        if (it == m_stopObservers.end())
            continue;
        const CameraSession::StreamStoppedObserver observer = it->second;
        observer();
    }
}

void CameraSessionPrivate::setCallback(CameraFrameCallback callback)
{
    // On the capture thread this runs inside the callback, under the lock.
    if (onCaptureThread()) {
        m_callback = callback;
        return;
    }
    std::lock_guard<std::mutex> lock(m_deliveryMutex);
    m_callback = callback;
}

void CameraSessionPrivate::setPictureCallback(CameraPictureCallback callback)
{
    if (onCaptureThread()) {
        m_pictureCallback = callback;
        return;
    }
    std::lock_guard<std::mutex> lock(m_deliveryMutex);
    m_pictureCallback = callback;
}

int CameraSessionPrivate::addFrameObserver(CameraSession::FrameObserver observer)
{
    // One counter numbers both frame observers and stop observers.
    const int id = m_nextObserverId++;
    if (onCaptureThread()) {
        m_frameObservers.emplace(id, std::move(observer));
        // Mirrors the map size in an atomic, so neededDecodeSize and deliver can check for
        // observers without the delivery lock.
        m_observerCount = int(m_frameObservers.size());
        return id;
    }
    std::lock_guard<std::mutex> lock(m_deliveryMutex);
    m_frameObservers.emplace(id, std::move(observer));
    m_observerCount = int(m_frameObservers.size());
    return id;
}

void CameraSessionPrivate::removeFrameObserver(int id)
{
    if (onCaptureThread()) {
        // From the capture thread, this is inside deliver, which already holds the lock; the
        // observer loop copies each observer, so erasing one that is running is harmless.
        m_frameObservers.erase(id);
        m_observerCount = int(m_frameObservers.size());
        return;
    }
    std::lock_guard<std::mutex> lock(m_deliveryMutex);
    m_frameObservers.erase(id);
    m_observerCount = int(m_frameObservers.size());
}

int CameraSessionPrivate::addStreamStoppedObserver(CameraSession::StreamStoppedObserver observer)
{
    const int id = m_nextObserverId++;
    std::lock_guard<std::recursive_mutex> lock(m_stopObserverMutex);
    m_stopObservers.emplace(id, std::move(observer));
    return id;
}

void CameraSessionPrivate::removeStreamStoppedObserver(int id)
{
    std::lock_guard<std::recursive_mutex> lock(m_stopObserverMutex);
    m_stopObservers.erase(id);
}

PictureState CameraSessionPrivate::pictureState() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_state;
}

void CameraSessionPrivate::changePictureState(const std::function<void(PictureState&)>& change)
{
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // change runs under m_stateMutex, so it must not call pictureState() or
        // changePictureState().
        change(m_state);
    }
    // The preview is rendered again from the latest frame, so the change shows even when no new
    // frame comes.
    renderPreviewNow();
}

std::size_t CameraSessionPrivate::callbackBufferBytes()
{
    // Reads 0 while frames are lent from the device's rows.
    if (onCaptureThread())
        return m_callbackBufferBytes;
    std::lock_guard<std::mutex> lock(m_deliveryMutex);
    return m_callbackBufferBytes;
}

QImage CameraSessionPrivate::latestFrame() const
{
    // Shared with the capture thread, not copied: a frame's pixels never
    // change once delivered (writing to the image copies it first), and a
    // 4K copy would cost a photo a third of its time. Its last holder may let
    // go of it on any thread.
    QByteArray sent;
    {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        // Returned as is when there is no frame, when it was decoded whole, or when there is no
        // JPEG to decode again.
        if (m_latest.isNull() || m_latest.size() == m_latestSize || m_latestSent.isEmpty())
            return m_latest;
        sent = m_latestSent;
    }
    // Decoded smaller for the screen: whole again, outside the lock, and
    // kept while it is the latest frame.
    const QImage whole = V4l2FrameDecoder::decodeJpegFull(sent);
    std::lock_guard<std::mutex> lock(m_frameMutex);
    // The whole image replaces m_latest only if the JPEG is still the latest one; if a newer frame
    // came during the decode, the older frame's whole image is returned without being stored.
    if (!whole.isNull() && m_latestSent.constData() == sent.constData())
        m_latest = whole;
    return whole.isNull() ? m_latest : whole;
}

QSize CameraSessionPrivate::frameSize() const
{
    std::lock_guard<std::mutex> lock(m_frameMutex);
    return m_latestSize;
}

QByteArray CameraSessionPrivate::latestCompressedFrame() const
{
    std::lock_guard<std::mutex> lock(m_frameMutex);
    return m_latestSent;
}

void CameraSessionPrivate::setPreviewWidget(QWidget* widget)
{
    // The same widget with its preview already made is only shown again.
    if (widget && widget == m_target && m_preview) {
        setPreviewVisible(true);
        return;
    }
    // Gone at once: the old widget repaints its own background.
    delete std::exchange(m_preview, nullptr);
    m_target = widget;
    if (!widget)
        return;
    // Visibility is set even with no stream, while a preview surface is made only while streaming,
    // and previewMaker may give none.
    m_previewVisible = true;
    if (m_streaming) {
        const PreviewMaker make = previewMaker();
        m_preview = make ? make(this, widget) : nullptr;
        if (m_preview)
            m_preview->setShown(true);
        renderPreviewNow();
    }
}

void CameraSessionPrivate::setPreviewVisible(bool visible)
{
    m_previewVisible = visible;
    if (m_preview)
        m_preview->setShown(visible);
}

void CameraSessionPrivate::setPreviewOverlay(CameraSession::PreviewOverlay overlay)
{
    m_overlay = std::move(overlay);
    requestPreviewUpdate();
}

CameraSession::PreviewOverlay CameraSessionPrivate::previewOverlay() const
{
    return m_overlay;
}

void CameraSessionPrivate::requestPreviewUpdate()
{
    // Only the first request since the last wake writes the eventfd, so many frames between two
    // wakes cost one repaint.
    if (!m_updatePending.exchange(true))
        wakeGuiThread();
}

void CameraSessionPrivate::previewGeometryChanged(const QSize& devicePixels, bool shown)
{
    bool stale = false;
    {
        std::lock_guard<std::mutex> lock(m_previewMutex);
        // Bounds are empty while hidden, which makes renderPreview skip frames and
        // neededDecodeSize ignore the preview.
        m_previewBounds = shown ? devicePixels : QSize();
        // With no picture yet, or with a stopped stream that brings no new frame, the picture is
        // rendered at once.
        stale =
            shown && !devicePixels.isEmpty() && (m_previewPicture.image.isNull() || !m_streaming);
    }
    if (stale)
        renderPreviewNow();
}

void CameraSessionPrivate::previewDestroyed(PreviewSurface* preview)
{
    if (m_preview == preview)
        m_preview = nullptr;
    std::lock_guard<std::mutex> lock(m_previewMutex);
    m_previewBounds = QSize();
    // Cleared so a later preview never shows a picture rendered for this one.
    m_previewPicture = PreviewPicture();
}

CameraSessionPrivate::PreviewPicture CameraSessionPrivate::previewPicture() const
{
    std::lock_guard<std::mutex> lock(m_previewMutex);
    // A deep copy, so the caller can keep the image outside the lock while the capture thread
    // replaces the stored one.
    return PreviewPicture{m_previewPicture.image.copy(), m_previewPicture.frameSize,
                          m_previewPicture.state};
}

void CameraSessionPrivate::withPreviewPicture(
    const std::function<void(const PreviewPicture&)>& use) const
{
    // use runs under m_previewMutex, so it must not call anything that takes that lock again.
    std::lock_guard<std::mutex> lock(m_previewMutex);
    use(m_previewPicture);
}

void CameraSessionPrivate::renderPreview(const QImage& frame, const QSize& sentSize)
{
    QSize bounds;
    {
        std::lock_guard<std::mutex> lock(m_previewMutex);
        bounds = m_previewBounds;
    }
    if (bounds.isEmpty() || frame.isNull())
        return;
    const PictureState state = pictureState();
    // RGB32 paints onto the backing store without a conversion.
    const QImage image = BgrImage::toRgb32(renderPictureToFit(frame, state, bounds));
    {
        std::lock_guard<std::mutex> lock(m_previewMutex);
        // Checked again because the preview may have been hidden or destroyed during the render.
        if (m_previewBounds.isEmpty())
            return;
        m_previewPicture = PreviewPicture{image, sentSize, state};
    }
    requestPreviewUpdate();
}

void CameraSessionPrivate::renderPreviewNow()
{
    // Without a preview surface nothing is rendered, even if bounds are set.
    if (!m_preview)
        return;
    QImage frame;
    QSize sentSize;
    {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        frame = m_latest;
        sentSize = m_latestSize;
    }
    renderPreview(frame, sentSize);
}
