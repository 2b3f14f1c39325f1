#pragma once

#include "cameralib/devices/virtual/virtualcameraconfig.h"

#include <QByteArray>
#include <QImage>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The buffers a virtual camera sends as a real one would (a JPEG per frame,
// or raw YUYV): made and encoded once, on a thread of their own that starts
// with the loop, and then replayed, so that the camera's own encoding costs
// the frame thread nothing. Until the loop is whole the frames made so far
// are replayed.
class EncodedFrameLoop
{
public:
    // Quality of the loop's JPEGs: a document camera's usual.
    static constexpr int JpegQuality = 85;
    // A raw loop is cut short beyond this many bytes (a 4K YUYV frame takes 16 MB).
    static constexpr qint64 MaxRawBytes = qint64(256) << 20;

    // picture(i): frame i of count, top-down; called on the loop's thread.
    EncodedFrameLoop(VirtualCameraFormat format, int count,
                     std::function<QImage(int index)> picture);
    ~EncodedFrameLoop();
    EncodedFrameLoop(const EncodedFrameLoop&) = delete;
    EncodedFrameLoop& operator=(const EncodedFrameLoop&) = delete;

    // Frames to replay: made so far (the loop is whole when done() is true).
    int ready() const;
    bool done() const;
    // Waits up to until for the first frame; false if none came.
    bool waitForFirst(std::chrono::steady_clock::time_point until);
    // Buffer of frame index % ready(); empty while none is ready.
    QByteArray frame(quint64 index) const;

    // One picture as the camera sends it; empty when it cannot be encoded.
    static QByteArray encode(const QImage& picture, VirtualCameraFormat format);

private:
    void run(int count, const std::function<QImage(int)>& picture);

    const VirtualCameraFormat m_format;
    mutable std::mutex m_mutex;
    std::condition_variable m_added;
    std::vector<QByteArray> m_frames;
    bool m_done = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
