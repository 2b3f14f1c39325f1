/*
 * Runs a pool of worker threads that decode queued JPEG frames, and hands the results back in push
 * order. The mutex guards the deque and each job's flags and results. m_wake wakes workers on push
 * and stop, and m_finished wakes pop when a job is done. pop only takes the front job, so a later
 * frame that finishes first waits for the ones before it.
 */
#include "cameralib/devices/v4l2/orderedjpegdecoder.h"

#include "cameralib/devices/v4l2/v4l2framedecoder.h"

#include <linux/videodev2.h>

OrderedJpegDecoder::OrderedJpegDecoder(int threads)
{
    // With 0 threads nothing decodes, and pop only ever times out.
    for (int i = 0; i < threads; ++i)
        m_workers.emplace_back([this] { work(); });
}

OrderedJpegDecoder::~OrderedJpegDecoder()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_stop is set under the lock so a worker cannot miss it between checking and waiting.
        // Jobs already decoding finish before join returns; unstarted ones are dropped.
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers)
        t.join();
}

void OrderedJpegDecoder::push(const QByteArray& jpeg, const QSize& atLeast, qint64 timeUs)
{
    auto job = std::make_shared<Job>();
    job->frame.jpeg = jpeg;
    job->frame.timeUs = timeUs;
    job->atLeast = atLeast;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

int OrderedJpegDecoder::pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_jobs.size());
}

std::optional<OrderedJpegDecoder::Frame>
OrderedJpegDecoder::pop(std::chrono::steady_clock::time_point until)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_jobs.empty())
        return std::nullopt;
    // The shared_ptr copy keeps the job alive while wait_until drops the lock.
    const std::shared_ptr<Job> oldest = m_jobs.front();
    if (!m_finished.wait_until(lock, until, [&] { return oldest->done; }))
        return std::nullopt;
    // The job is removed only once done, so a timeout leaves it in place for the next pop.
    m_jobs.pop_front();
    return std::move(oldest->frame);
}

void OrderedJpegDecoder::work()
{
    V4l2FrameDecoder decoder;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        std::shared_ptr<Job> job;
        m_wake.wait(lock, [&] {
            if (m_stop)
                return true;
            for (const std::shared_ptr<Job>& j : m_jobs)
                if (!j->started)
                    return true;
            return false;
        });
        // Stop is checked first, so unstarted jobs are abandoned on shutdown.
        if (m_stop)
            return;
        for (const std::shared_ptr<Job>& j : m_jobs)
            if (!j->started) {
                job = j;
                break;
            }
        // Marked under the lock so no two workers take the same job.
        job->started = true;
        // Decoding runs without the lock so push, pop and other workers go on meanwhile.
        lock.unlock();
        const QByteArray& jpeg = job->frame.jpeg;
        QImage picture = decoder.decode(V4L2_PIX_FMT_MJPEG,
                                        reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                        std::size_t(jpeg.size()), 1, 1, 0, job->atLeast);
        // Each worker owns its decoder, so the size read here belongs to this frame.
        const QSize sent = decoder.lastFrameSize();
        lock.lock();
        job->frame.picture = std::move(picture);
        job->frame.sentSize = sent;
        job->done = true;
        // notify_all because pop waits for one particular job, not for any.
        m_finished.notify_all();
    }
}
