#include "camera/framehandover.h"

#include "camera/frameconversion.h"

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

bool FrameHandOver::offer(const unsigned char* data, int width, int height)
{
    if (!data || width <= 0 || height <= 0 || isFrozen())
        return false;
    QImage picture = m_pool->acquire(width, height);
    if (picture.isNull())
        return false;
    convertBgrBottomUpToRgb32(data, width, height, picture.bits(),
                              std::size_t(picture.bytesPerLine()), isNegative());

    QImage replaced;
    bool notify = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const QSize size(width, height);
        // A frame the GUI never saw may have carried the size change: keep it.
        m_slotSizeChanged = m_slotSizeChanged || size != m_lastSize;
        m_lastSize = size;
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
    HandedFrame frame{std::exchange(m_slot, QImage()), m_slotSizeChanged};
    m_slotSizeChanged = false;
    return frame;
}

QSize FrameHandOver::lastFrameSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastSize;
}
