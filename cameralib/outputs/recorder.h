#pragma once

#include "cameralib/outputs/outputresult.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class VideoEncoder;

// Records pictures into a video file on an encoder thread of its own:
// .wmv and .asf as ASF with WMV2, .mp4 as fragmented MP4 with H.264
// (libx264 ultrafast at a fixed quantiser, yuv420p), so that a crash keeps every fragment
// written before it.
//
// Pictures come through a bounded queue: when the encoder falls behind,
// new pictures are dropped and counted, so the video never runs faster than
// the time stamps say and memory never grows. Time stamps are the capture
// clock's, so the video plays at the speed it was recorded.
class Recorder
{
public:
    // Pictures waiting for the encoder: up to a second at 30 frames a second,
    // so that a busy moment of the machine costs no picture, but never more
    // than about 200 MB of them (a 4K camera gets the least slack).
    static constexpr int kMinQueueCapacity = 8;
    static constexpr int kMaxQueueCapacity = 30;
    static constexpr qint64 kQueueBytes = qint64(200) << 20;
    static int queueCapacityFor(const QSize& pictureSize);
    // Larger pictures are scaled down to fit (aspect kept): no encoder here
    // keeps up with 4K at 30 frames a second on two cores.
    static constexpr int kMaxLongSide = 1920;
    static constexpr int kMaxShortSide = 1080;
    // Hint for the encoders' rate control; the time stamps decide the timing.
    static constexpr int kNominalFrameRate = 30;

    // Runs on the encoder thread on every picture before it is encoded.
    using Prepare = std::function<QImage(const QImage& picture)>;

    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    static bool isSupported(const QString& path);
    // The video's size for pictures of pictureSize: even, and within
    // kMaxLongSide x kMaxShortSide in the picture's own orientation.
    static QSize videoSizeFor(const QSize& pictureSize);

    // pictureSize decides the video's size; a later picture of another size
    // (a resolution change, a turn) is fitted into it with black borders.
    // A Recorder records once.
    OutputResult start(const QString& path, const QSize& pictureSize, Prepare prepare = {});
    // Any thread. False when the picture was dropped or nothing is recording.
    bool push(const QImage& picture, qint64 captureTimeUs);
    // Finishes the file and returns when it is complete; any thread, any
    // number of times (later calls return the first one's result). Fails
    // when the recording stopped early on a write error; the file then
    // holds everything written up to that point.
    OutputResult stop();

    // True from a successful start until stop(), even after a write error.
    bool isRecording() const;
    // Set once a write error has stopped the encoder.
    bool hasFailed() const;
    qint64 framesWritten() const;
    qint64 framesDropped() const;
    QSize videoSize() const;

private:
    struct Item
    {
        QImage picture;
        qint64 timeUs;
    };

    void run();
    void fail(const QString& why);

    std::unique_ptr<VideoEncoder> m_encoder;
    Prepare m_prepare;
    QString m_path;
    QSize m_videoSize;
    int m_queueCapacity = kMinQueueCapacity;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Item> m_queue;
    bool m_started = false;
    bool m_accepting = false;
    bool m_stopping = false;
    bool m_failed = false;
    QString m_error;
    qint64 m_written = 0;
    qint64 m_dropped = 0;

    std::mutex m_stopMutex;
    bool m_stopped = false;
    OutputResult m_stopResult;
};
