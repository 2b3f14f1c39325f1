#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Decodes JPEG frames on threads of its own while the camera's next frames
// are read, and gives them back in the order they came: for a camera whose
// whole frames take longer to decode than the camera takes to send them
// (4K Motion-JPEG on a slow PC), so that frames come late by a frame or two
// instead of being dropped.
class OrderedJpegDecoder
{
public:
    struct Frame
    {
        // Null when the frame was damaged.
        QImage picture;
        QByteArray jpeg;
        // The size the JPEG declares.
        QSize sentSize;
        qint64 timeUs = 0;
    };

    explicit OrderedJpegDecoder(int threads);
    ~OrderedJpegDecoder();
    OrderedJpegDecoder(const OrderedJpegDecoder&) = delete;
    OrderedJpegDecoder& operator=(const OrderedJpegDecoder&) = delete;

    int threads() const { return int(m_workers.size()); }
    // Queues a frame; atLeast as for V4l2FrameDecoder::decode.
    void push(const QByteArray& jpeg, const QSize& atLeast, qint64 timeUs);
    // Frames queued and not yet taken.
    int pending() const;
    // The oldest queued frame once it is decoded, waiting for it up to
    // until; nothing when no frame is queued or it is not ready in time.
    std::optional<Frame> pop(std::chrono::steady_clock::time_point until);

private:
    struct Job
    {
        Frame frame;
        QSize atLeast;
        bool started = false;
        bool done = false;
    };
    void work();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    // In the order pushed; workers take the oldest not started.
    std::deque<std::shared_ptr<Job>> m_jobs;
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};
