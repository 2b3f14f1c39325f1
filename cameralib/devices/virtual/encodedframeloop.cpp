/*
 * Encodes a virtual camera's frames once, on a worker thread started by the constructor, and keeps
 * them for replay. run() calls the picture callback for each index, encodes it, and appends it
 * under m_mutex, notifying waiters. ready(), done(), waitForFirst() and frame() read that shared
 * list under the same mutex, so replay can begin as soon as the first frame exists and wraps over
 * whatever has been made. The destructor sets m_stop and joins the thread.
 */
#include "cameralib/devices/virtual/encodedframeloop.h"

#include "cameralib/devices/v4l2/v4l2framedecoder.h"
#include "cameralib/outputs/imagewriter.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFrameLoop, "divazu.cameralib.virtual")

EncodedFrameLoop::EncodedFrameLoop(VirtualCameraFormat format, int count,
                                   std::function<QImage(int index)> picture)
    : m_format(format)
{
    // m_thread is the last member declared, so every other member is built before run() starts on
    // the new thread.
    m_thread = std::thread([this, count, picture = std::move(picture)] { run(count, picture); });
}

EncodedFrameLoop::~EncodedFrameLoop()
{
    // run() checks m_stop only between frames, so join waits for the picture being made and
    // encoded to finish.
    m_stop = true;
    m_thread.join();
}

QByteArray EncodedFrameLoop::encode(const QImage& picture, VirtualCameraFormat format)
{
    switch (format) {
    case VirtualCameraFormat::Mjpeg:
        return ImageWriter::encodeJpeg(picture, JpegQuality);
    case VirtualCameraFormat::Yuyv:
        return V4l2FrameDecoder::toYuyv(picture);
    // Pixels frames are not encoded; it falls through to the empty result, which run() treats as a
    // failure.
    case VirtualCameraFormat::Pixels:
        break;
    }
    return QByteArray();
}

void EncodedFrameLoop::run(int count, const std::function<QImage(int)>& picture)
{
    qint64 bytes = 0;
    for (int i = 0; i < count && !m_stop; ++i) {
        const QByteArray encoded = encode(picture(i), m_format);
        // Stopping here leaves the frames made so far for replay and still marks the loop done.
        if (encoded.isEmpty()) {
            qCWarning(lcFrameLoop) << "a virtual camera frame could not be encoded";
            break;
        }
        bytes += encoded.size();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_frames.push_back(encoded);
        }
        m_added.notify_all();
        // The check assumes the next frame is as large as this one. At 3840×2160 a YUYV frame
        // takes 16,588,800 bytes, so the loop stops after its 16th frame, as a 17th would pass 256
        // MiB.
        if (m_format == VirtualCameraFormat::Yuyv && bytes + encoded.size() > MaxRawBytes)
            break;
    }
    {
        // m_done is set under the mutex so a waiter checking its predicate cannot miss it between
        // the check and the sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_added.notify_all();
}

int EncodedFrameLoop::ready() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_frames.size());
}

bool EncodedFrameLoop::done() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_done;
}

bool EncodedFrameLoop::waitForFirst(std::chrono::steady_clock::time_point until)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Also wakes when the loop finishes with no frames, and then returns false, as it does at the
    // deadline.
    return m_added.wait_until(lock, until, [this] { return !m_frames.empty() || m_done; }) &&
           !m_frames.empty();
}

QByteArray EncodedFrameLoop::frame(quint64 index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_frames.empty())
        return QByteArray();
    // The index wraps over the frames made so far, so replay cycles a shorter set while the loop
    // is still growing.
    return m_frames[std::size_t(index % m_frames.size())];
}
