/*
 * Moves camera frames from the capture thread into one latest-frame slot that the GUI thread
 * empties. offer() and offerPicture() first ask acceptedSize() whether to keep the frame and at
 * what size, given the freeze state and shown scale. They then fill a block from the shared pool,
 * scaling and inverting when needed, and pass the picture to publish(). publish() swaps the
 * picture into the slot under m_mutex and says whether a notification is due. take() empties the
 * slot and clears the pending flag, so the next publish() asks for a notification again.
 */
#include "camera/framehandover.h"

#include "camera/frameconversion.h"

#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>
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
    // Only idle blocks are freed here. Each lent block's Loan holds a shared pointer to the pool,
    // so the pool outlives every block that is out.
    ~BufferPool()
    {
        for (unsigned char* block : m_free)
            std::free(block);
    }

    // Blocks are exactly one picture with no row padding: 1920x1080 gives 7680 bytes per line and
    // 8,294,400 bytes. A new size frees every idle block first, so m_free only holds blocks of
    // m_blockBytes. Returns a null image when malloc fails, and the callers drop the frame.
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
        // The image owns the Loan from here on, and giveBack deletes it; the Loan's shared pointer
        // is what keeps the pool alive.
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

    // A block is kept only if it still has the pool's current size and fewer than MaxFreeBlocks
    // are idle. A block from before a size change, or one too many, is freed.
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

namespace {

qint64 nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Every colour byte b of a Format_RGB32 picture becomes 255 - b.
void invertRgb32(QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] ^= 0x00ffffffu;
    }
}

} // namespace

// The picture is sized from the frame as sent, not as decoded. For example, a 3840x2160 frame
// decoded at 1920x1080 and shown at 0.25 gives 960x540, and that is scaled down from the 1920x1080
// data.
QSize FrameHandOver::acceptedSize(const QSize& given, const QSize& sentSize, Freeze freeze) const
{
    if (freeze == Freeze::Frozen || given.isEmpty())
        return QSize();
    const QSize frameSize = sentSize.isEmpty() ? given : sentSize;
    // The freeze keeps a whole frame: one decoded smaller will not do.
    if (freeze == Freeze::AfterFullFrame)
        return given == frameSize ? frameSize : QSize();
    return pictureSize(frameSize, shownScale());
}

bool FrameHandOver::offer(const unsigned char* data, int width, int height, qint64 capturedUs,
                          const QSize& sentSize)
{
    if (!data || width <= 0 || height <= 0)
        return false;
    const Freeze freeze = m_freeze.load(std::memory_order_relaxed);
    const QSize given(width, height);
    const QSize size = acceptedSize(given, sentSize, freeze);
    if (size.isEmpty())
        return false;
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
        // No step is given, so each row is read as exactly width*3 bytes, matching the packed
        // input.
        const cv::Mat source(height, width, CV_8UC3, const_cast<unsigned char*>(data));
        cv::Mat scaled(size.height(), size.width(), CV_8UC3, m_scaled.data());
        cv::resize(source, scaled, scaled.size(), 0, 0, cv::INTER_LINEAR);
        convertBgrBottomUpToRgb32(m_scaled.data(), size.width(), size.height(), picture.bits(),
                                  std::size_t(picture.bytesPerLine()), isNegative());
    }
    // The slot records the sent size when there is one, so the GUI learns the camera's frame size
    // even when the picture is smaller.
    return publish(std::move(picture), sentSize.isEmpty() ? given : sentSize, freeze, capturedUs);
}

bool FrameHandOver::offerPicture(const QImage& source, qint64 capturedUs, const QSize& sentSize)
{
    const bool rgb32 = source.format() == QImage::Format_RGB32;
    if (source.isNull() || (!rgb32 && source.format() != QImage::Format_BGR888))
        return false;
    const Freeze freeze = m_freeze.load(std::memory_order_relaxed);
    const QSize given = source.size();
    const QSize size = acceptedSize(given, sentSize, freeze);
    if (size.isEmpty())
        return false;
    const bool negative = isNegative();
    QImage picture;
    if (rgb32 && size == given && !negative) {
        // Already what the view paints: no pass over the pixels at all.
        picture = source;
    } else {
        picture = m_pool->acquire(size.width(), size.height());
        if (picture.isNull())
            return false;
        // libyuv's ARGB is B, G, R, A in memory and its RGB24 is B, G, R, matching Format_RGB32
        // and Format_BGR888. Each branch therefore only copies, scales or widens.
        uint8_t* dst = picture.bits();
        const int dstStride = int(picture.bytesPerLine());
        if (rgb32 && size == given) {
            libyuv::ARGBCopy(source.constBits(), int(source.bytesPerLine()), dst, dstStride,
                             size.width(), size.height());
        } else if (rgb32) {
            libyuv::ARGBScale(source.constBits(), int(source.bytesPerLine()), given.width(),
                              given.height(), dst, dstStride, size.width(), size.height(),
                              libyuv::kFilterBilinear);
        } else if (size == given) {
            libyuv::RGB24ToARGB(source.constBits(), int(source.bytesPerLine()), dst, dstStride,
                                size.width(), size.height());
        } else {
            // Scaled while still 24-bit: fewer bytes through the filter.
            std::lock_guard<std::mutex> lock(m_scaleMutex);
            m_scaled.resize(std::size_t(size.width()) * std::size_t(size.height()) * 3);
            const cv::Mat from(given.height(), given.width(), CV_8UC3,
                               const_cast<uchar*>(source.constBits()),
                               std::size_t(source.bytesPerLine()));
            cv::Mat scaled(size.height(), size.width(), CV_8UC3, m_scaled.data());
            cv::resize(from, scaled, scaled.size(), 0, 0, cv::INTER_LINEAR);
            libyuv::RGB24ToARGB(m_scaled.data(), size.width() * 3, dst, dstStride, size.width(),
                                size.height());
        }
        if (negative)
            invertRgb32(picture);
    }
    return publish(std::move(picture), sentSize.isEmpty() ? given : sentSize, freeze, capturedUs);
}

bool FrameHandOver::publish(QImage picture, const QSize& frameSize, Freeze freeze,
                            qint64 capturedUs)
{
    if (capturedUs <= 0)
        capturedUs = nowUs();
    if (freeze == Freeze::AfterFullFrame) {
        // The freeze waited for this frame; a thaw that came meanwhile wins.
        Freeze expected = Freeze::AfterFullFrame;
        // If setFrozen(false) has stored Live meanwhile, the exchange fails and the state stays
        // Live. Otherwise the full frame being published becomes the frozen picture.
        m_freeze.compare_exchange_strong(expected, Freeze::Frozen);
    }
    const QSize size = picture.size();
    QImage replaced;
    bool notify = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A frame the GUI never saw may have carried the size change: keep it.
        m_slotSizeChanged = m_slotSizeChanged || frameSize != m_lastSize;
        m_lastSize = frameSize;
        // setFrozen() reads this to decide whether a full-size frame must be fetched before
        // freezing.
        m_lastScaled = size != frameSize;
        m_slotCapturedUs = capturedUs;
        replaced = std::exchange(m_slot, std::move(picture));
        // Only the first publish after a take() returns true. Later ones just replace the slot
        // picture until the GUI takes it.
        notify = !m_pending;
        m_pending = true;
    }
    // The replaced picture goes back to the pool outside the lock.
    return notify;
}

std::optional<HandedFrame> FrameHandOver::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cleared even when the slot is empty, so the next publish notifies again.
    m_pending = false;
    if (m_slot.isNull())
        return std::nullopt;
    // The size-change flag is handed out once and reset, so the GUI is not told of the same change
    // twice.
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
    // After a scaled picture the state becomes AfterFullFrame. acceptedSize() then keeps only a
    // frame decoded at its sent size, unscaled, and publish() turns the state into Frozen.
    m_freeze.store(scaled ? Freeze::AfterFullFrame : Freeze::Frozen, std::memory_order_relaxed);
}

QSize FrameHandOver::pictureSize(const QSize& frame, double scale)
{
    // Not a number, nothing known, or no smaller: the frame as it is.
    if (!(scale > 0.0 && scale < 1.0) || frame.isEmpty())
        return frame;
    const QSize scaled(std::max(1, int(std::lround(frame.width() * scale))),
                       std::max(1, int(std::lround(frame.height() * scale))));
    // Rounding can leave a side unchanged: 5x4 at 0.95 gives lround(4.75) = 5 and lround(3.8) = 4.
    // The frame then keeps 5x4 rather than shrinking in one direction only.
    if (scaled.width() >= frame.width() || scaled.height() >= frame.height())
        return frame;
    return scaled;
}

QSize FrameHandOver::lastFrameSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastSize;
}
