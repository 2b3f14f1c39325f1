#include "camera/framehandover.h"

#include "camera/frameconversion.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

// Pixel blocks of one frame size. A block is lent to one QImage and comes back
// through the image's cleanup function, on whichever thread drops the last
// reference; the pool lives until the last lent block is back.
class FrameHandOver::BufferPool : public std::enable_shared_from_this<BufferPool>
{
public:
    ~BufferPool()
    {
        for (unsigned char* block : m_free)
            std::free(block);
    }

    QImage acquire(int width, int height)
    {
        const qsizetype bytesPerLine = qsizetype(width) * 4;
        const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(height);
        unsigned char* block = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_blockBytes != bytes) {
                for (unsigned char* old : m_free)
                    std::free(old);
                m_free.clear();
                m_blockBytes = bytes;
            }
            if (!m_free.empty()) {
                block = m_free.back();
                m_free.pop_back();
            }
        }
        if (!block)
            block = static_cast<unsigned char*>(std::malloc(bytes));
        if (!block)
            return {};
        auto* loan = new Loan{shared_from_this(), block, bytes};
        return QImage(block, width, height, bytesPerLine, QImage::Format_RGB32,
                      &BufferPool::giveBack, loan);
    }

private:
    struct Loan
    {
        std::shared_ptr<BufferPool> pool;
        unsigned char* block;
        std::size_t bytes;
    };

    // Enough for the slot, the frame being converted and the pictures on screen.
    static constexpr std::size_t MaxFreeBlocks = 4;

    static void giveBack(void* info)
    {
        std::unique_ptr<Loan> loan(static_cast<Loan*>(info));
        BufferPool& pool = *loan->pool;
        {
            std::lock_guard<std::mutex> lock(pool.m_mutex);
            if (loan->bytes == pool.m_blockBytes && pool.m_free.size() < MaxFreeBlocks) {
                pool.m_free.push_back(loan->block);
                return;
            }
        }
        std::free(loan->block);
    }

    std::mutex m_mutex;
    std::size_t m_blockBytes = 0;
    std::vector<unsigned char*> m_free;
};

FrameHandOver::FrameHandOver() : m_pool(std::make_shared<BufferPool>()) {}

FrameHandOver::~FrameHandOver() = default;

bool FrameHandOver::offer(const unsigned char* data, int width, int height, qint64 capturedUs,
                          const QSize& sentSize)
{
    if (!data || width <= 0 || height <= 0)
        return false;
    const Freeze freeze = m_freeze.load(std::memory_order_relaxed);
    if (freeze == Freeze::Frozen)
        return false;
    if (capturedUs <= 0)
        capturedUs = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    const QSize given(width, height);
    const QSize frameSize = sentSize.isEmpty() ? given : sentSize;
    // The freeze keeps a whole frame: one decoded smaller will not do.
    if (freeze == Freeze::AfterFullFrame && given != frameSize)
        return false;
    const QSize size =
        freeze == Freeze::AfterFullFrame ? frameSize : pictureSize(frameSize, shownScale());
    QImage picture = m_pool->acquire(size.width(), size.height());
    if (picture.isNull())
        return false;
    if (size == given) {
        convertBgrBottomUpToRgb32(data, width, height, picture.bits(),
                                  std::size_t(picture.bytesPerLine()), isNegative());
    } else {
        // Bilinear, as the view's own smooth scaling was; rows stay bottom-up
        // and the conversion turns them.
        std::lock_guard<std::mutex> lock(m_scaleMutex);
        m_scaled.resize(std::size_t(size.width()) * std::size_t(size.height()) * 3);
        const cv::Mat source(height, width, CV_8UC3, const_cast<unsigned char*>(data));
        cv::Mat scaled(size.height(), size.width(), CV_8UC3, m_scaled.data());
        cv::resize(source, scaled, scaled.size(), 0, 0, cv::INTER_LINEAR);
        convertBgrBottomUpToRgb32(m_scaled.data(), size.width(), size.height(), picture.bits(),
                                  std::size_t(picture.bytesPerLine()), isNegative());
    }
    if (freeze == Freeze::AfterFullFrame) {
        // The freeze waited for this frame; a thaw that came meanwhile wins.
        Freeze expected = Freeze::AfterFullFrame;
        m_freeze.compare_exchange_strong(expected, Freeze::Frozen);
    }

    QImage replaced;
    bool notify = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A frame the GUI never saw may have carried the size change: keep it.
        m_slotSizeChanged = m_slotSizeChanged || frameSize != m_lastSize;
        m_lastSize = frameSize;
        m_lastScaled = size != frameSize;
        m_slotCapturedUs = capturedUs;
        replaced = std::exchange(m_slot, std::move(picture));
        notify = !m_pending;
        m_pending = true;
    }
    // The replaced picture goes back to the pool outside the lock.
    return notify;
}

std::optional<HandedFrame> FrameHandOver::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending = false;
    if (m_slot.isNull())
        return std::nullopt;
    HandedFrame frame{std::exchange(m_slot, QImage()), m_lastSize, m_slotSizeChanged,
                      m_slotCapturedUs};
    m_slotSizeChanged = false;
    return frame;
}

void FrameHandOver::setFrozen(bool frozen)
{
    if (!frozen) {
        m_freeze.store(Freeze::Live, std::memory_order_relaxed);
        return;
    }
    bool scaled = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        scaled = m_lastScaled;
    }
    m_freeze.store(scaled ? Freeze::AfterFullFrame : Freeze::Frozen, std::memory_order_relaxed);
}

QSize FrameHandOver::pictureSize(const QSize& frame, double scale)
{
    // Not a number, nothing known, or no smaller: the frame as it is.
    if (!(scale > 0.0 && scale < 1.0) || frame.isEmpty())
        return frame;
    const QSize scaled(std::max(1, int(std::lround(frame.width() * scale))),
                       std::max(1, int(std::lround(frame.height() * scale))));
    if (scaled.width() >= frame.width() || scaled.height() >= frame.height())
        return frame;
    return scaled;
}

QSize FrameHandOver::lastFrameSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastSize;
}
