/*
 * Records pictures into a video file on a worker thread. start() checks the path and size, opens
 * an encoder and launches run(). push() appends to a bounded queue under m_mutex and wakes the
 * worker, which prepares, encodes and finally finishes the file. fail() keeps the first error and
 * discards the queue. stop() drains, joins and caches the outcome; once stop() has set m_stopping,
 * start() is refused for good.
 */
#include "cameralib/outputs/recorder.h"

#include "cameralib/media/mediacodecs.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRecorder, "divazu.cameralib.recorder")

Recorder::Recorder() = default;

Recorder::~Recorder()
{
    // Joins the encoder thread before the members it uses are destroyed; destroying a joinable
    // std::thread calls std::terminate.
    stop();
}

bool Recorder::isSupported(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("wmv") || suffix == QLatin1String("asf") ||
           suffix == QLatin1String("mp4");
}

QSize Recorder::videoSizeFor(const QSize& pictureSize)
{
    if (pictureSize.isEmpty())
        return {};
    const int longSide = std::max(pictureSize.width(), pictureSize.height());
    const int shortSide = std::min(pictureSize.width(), pictureSize.height());
    // Example: 3840x2160 gives min(1, 1920/3840, 1080/2160) = 0.5, so 1920x1080; a portrait
    // 1080x1920 compares 1920 with kMaxLongSide and keeps scale 1.
    const double scale =
        std::min({1.0, double(kMaxLongSide) / longSide, double(kMaxShortSide) / shortSide});
    // & ~1 rounds down to even, so 1001x601 at scale 1 becomes 1000x600; 2 is the floor for a tiny
    // picture.
    return QSize(std::max(2, int(pictureSize.width() * scale) & ~1),
                 std::max(2, int(pictureSize.height() * scale) & ~1));
}

int Recorder::queueCapacityFor(const QSize& pictureSize)
{
    const qint64 bytes =
        qint64(std::max(1, pictureSize.width())) * std::max(1, pictureSize.height()) * 3;
    // At 3 bytes a pixel, 3840x2160 is 24,883,200 bytes, and 200 MiB over that is 8; 1920x1080
    // gives 33, clamped to 30.
    return int(std::clamp<qint64>(kQueueBytes / bytes, kMinQueueCapacity, kMaxQueueCapacity));
}

OutputResult Recorder::start(const QString& path, const QSize& pictureSize, Prepare prepare)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_started || m_stopping)
            return OutputResult::failure(QStringLiteral("already recording"));
    }
    if (!isSupported(path))
        return OutputResult::failure(
            QStringLiteral("unknown video format \"%1\" (known: wmv, asf, mp4)")
                .arg(QFileInfo(path).suffix()));
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return OutputResult::failure(
            QStringLiteral("folder does not exist: %1").arg(QFileInfo(path).absolutePath()));
    if (pictureSize.isEmpty())
        return OutputResult::failure(QStringLiteral("no picture to record"));

    QString unavailable;
    MediaCodecs* codecs = MediaCodecs::get(&unavailable);
    if (!codecs)
        return OutputResult::failure(unavailable);
    std::unique_ptr<VideoEncoder> encoder = codecs->createVideoEncoder();
    const QSize videoSize = videoSizeFor(pictureSize);
    bool created = false;
    // created tells whether open() made the file, so a failed open removes only a file it made
    // itself.
    const QString error = encoder->open(path, videoSize, &created);
    if (!error.isEmpty()) {
        encoder.reset();
        if (created)
            QFile::remove(path);
        return OutputResult::failure(error);
    }
    m_encoder = std::move(encoder);
    m_prepare = std::move(prepare);
    m_path = path;
    m_videoSize = videoSize;
    m_queueCapacity = queueCapacityFor(pictureSize);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_started = true;
        m_accepting = true;
    }
    m_thread = std::thread(&Recorder::run, this);
    return OutputResult::success();
}

bool Recorder::push(const QImage& picture, qint64 captureTimeUs)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_accepting)
            return false;
        // When full, the newest picture is the one dropped; those already queued keep their order.
        if (int(m_queue.size()) >= m_queueCapacity) {
            ++m_dropped;
            return false;
        }
        m_queue.push_back({picture, captureTimeUs});
    }
    m_wake.notify_one();
    return true;
}

void Recorder::run()
{
    for (;;) {
        Item item;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Leaves only once the queue is empty and stop() has been called, so pictures queued
            // before stop() are still encoded.
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
            if (m_queue.empty())
                break;
            item = std::move(m_queue.front());
            m_queue.pop_front();
        }
        const QImage picture = m_prepare ? m_prepare(item.picture) : item.picture;
        item.picture = QImage(); // let the camera reuse its buffer
        bool skipped = false;
        // A picture the encoder skips counts as dropped, not written.
        const QString error = m_encoder->encode(picture, item.timeUs, &skipped);
        if (!error.isEmpty()) {
            // The loop ends, but finish() below still runs, so the file keeps what was written.
            fail(error);
            break;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (skipped)
            ++m_dropped;
        else
            ++m_written;
    }
    const QString error = m_encoder->finish();
    if (!error.isEmpty())
        fail(error);
}

void Recorder::fail(const QString& why)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the first error is kept and logged; a finish() failure after an encode failure does not
    // replace it.
    if (!m_failed) {
        // Said now: the caller hears of it only when it stops the recording.
        qCWarning(lcRecorder, "recording stopped: %s", qPrintable(why));
        m_failed = true;
        m_error = why;
    }
    m_accepting = false;
    // Queued pictures that will never be encoded join the dropped count.
    m_dropped += qint64(m_queue.size());
    m_queue.clear();
}

OutputResult Recorder::stop()
{
    // A separate mutex lets a second stop() wait for the first one's join while m_mutex stays free
    // for the worker, which needs it to drain the queue.
    std::lock_guard<std::mutex> stopLock(m_stopMutex);
    if (m_stopped)
        return m_stopResult;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_accepting = false;
        m_stopping = true;
    }
    m_wake.notify_all();
    // Not joinable when start() never succeeded; m_stopping is set anyway, so this Recorder can no
    // longer start.
    if (!m_thread.joinable()) {
        m_stopResult = OutputResult::failure(QStringLiteral("not recording"));
    } else {
        m_thread.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopResult = m_failed ? OutputResult::failure(m_error) : OutputResult::success();
    }
    m_stopped = true;
    m_encoder.reset();
    return m_stopResult;
}

bool Recorder::isRecording() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_started && !m_stopping;
}

bool Recorder::hasFailed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

qint64 Recorder::framesWritten() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
}

qint64 Recorder::framesDropped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}

QSize Recorder::videoSize() const
{
    return m_videoSize;
}
