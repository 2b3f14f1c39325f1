/*
 * Frames are lent from a pool of at most MaxBuffers reusable buffers. frame() marks a free buffer
 * as lent under the pool mutex, restores its clock area from the page, draws the clock, and
 * returns a QImage over the buffer whose cleanup, giveBack, frees it again. With every buffer
 * lent, a full page copy is returned instead. followInBottomUp keeps the bottom-up copy made by
 * bottomUpRows current by copying only the clock rows.
 */
#include "cameralib/devices/virtual/deskframes.h"

#include "cameralib/devices/virtual/deskpage.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

struct DeskFrames::Buffer
{
    // Never shared: written in place, lent out through read-only images.
    QImage pixels;
    // Set while a returned frame still points at pixels. Cleared by giveBack, or by a failed first
    // copy in frame().
    bool lent = false;
};

struct DeskFrames::Pool
{
    // Guards the lent flags: a frame's last copy may go on any thread, and the
    // lock orders its last reads before the next frame's writes.
    std::mutex mutex;
    std::vector<std::unique_ptr<Buffer>> buffers;
};

// The cleanup info of one frame: holding the pool lets giveBack reach the buffer even after the
// DeskFrames is gone.
struct DeskFrames::Loan
{
    std::shared_ptr<Pool> pool;
    Buffer* buffer;
};

DeskFrames::DeskFrames(const QImage& page)
    : m_page(page), m_clock(DeskPage::clockRect(page.size()) & page.rect()),
      m_pool(std::make_shared<Pool>())
{}

DeskFrames::~DeskFrames() = default;

void DeskFrames::giveBack(void* info)
{
    // Owning the Loan deletes the one allocated in frame() once the flag is cleared.
    const std::unique_ptr<Loan> loan(static_cast<Loan*>(info));
    std::lock_guard<std::mutex> lock(loan->pool->mutex);
    loan->buffer->lent = false;
}

QImage DeskFrames::frame(const QDateTime& time, quint64 frameNumber)
{
    Buffer* buffer = nullptr;
    bool fresh = false;
    {
        std::lock_guard<std::mutex> lock(m_pool->mutex);
        for (const auto& b : m_pool->buffers) {
            if (!b->lent) {
                buffer = b.get();
                break;
            }
        }
        // A buffer is added only when none is free. With five frames held, the sixth request falls
        // through to the plain copy.
        if (!buffer && int(m_pool->buffers.size()) < MaxBuffers) {
            m_pool->buffers.push_back(std::make_unique<Buffer>());
            buffer = m_pool->buffers.back().get();
            fresh = true;
        }
        if (buffer)
            buffer->lent = true;
    }
    // The plain copy belongs to no buffer, but it is still followed so that bottomUpRows accepts
    // it.
    if (!buffer) {
        QImage copy = m_page.copy();
        DeskPage::drawClock(&copy, time, frameNumber);
        followInBottomUp(copy);
        return copy;
    }
    if (fresh) {
        buffer->pixels = m_page.copy();
        if (buffer->pixels.isNull()) {
            std::lock_guard<std::mutex> lock(m_pool->mutex);
            buffer->lent = false;
            m_lastBits = nullptr;
            // Clearing m_lastBits makes bottomUpRows refuse until a frame succeeds.
            return QImage();
        }
    } else if (!m_clock.isEmpty()) {
        // The clock draws over its display only; the whole case comes back
        // from the page all the same.
        const qsizetype offset = qsizetype(m_clock.left()) * 3;
        const std::size_t bytes = std::size_t(m_clock.width()) * 3;
        for (int y = m_clock.top(); y <= m_clock.bottom(); ++y)
            std::memcpy(buffer->pixels.scanLine(y) + offset, m_page.constScanLine(y) + offset,
                        bytes);
    }
    DeskPage::drawClock(&buffer->pixels, time, frameNumber);
    const QImage& pixels = buffer->pixels;
    followInBottomUp(pixels);
    // The image shares the buffer's bits. giveBack runs once its last copy is destroyed.
    return QImage(pixels.constBits(), pixels.width(), pixels.height(), pixels.bytesPerLine(),
                  pixels.format(), &DeskFrames::giveBack, new Loan{m_pool, buffer});
}

void DeskFrames::followInBottomUp(const QImage& pixels)
{
    // Recorded even before a bottom-up copy exists, so that the first bottomUpRows call recognises
    // this frame.
    m_lastBits = pixels.isNull() ? nullptr : pixels.constBits();
    if (!m_bottomUp || m_clock.isEmpty() || pixels.isNull())
        return;
    // The rest of the frame is the page, as it was in the copy already.
    const std::size_t rowBytes = std::size_t(pixels.width()) * 3;
    const std::size_t offset = std::size_t(m_clock.left()) * 3;
    const std::size_t bytes = std::size_t(m_clock.width()) * 3;
    const int lastRow = pixels.height() - 1;
    // Frame row y lands at row lastRow - y: at height 1080, row 700 goes to row 379.
    for (int y = m_clock.top(); y <= m_clock.bottom(); ++y)
        std::memcpy(m_bottomUp.get() + std::size_t(lastRow - y) * rowBytes + offset,
                    pixels.constScanLine(y) + offset, bytes);
}

const uchar* DeskFrames::bottomUpRows(const QImage& frame)
{
    if (frame.isNull() || frame.constBits() != m_lastBits ||
        frame.format() != QImage::Format_BGR888)
        return nullptr;
    // Only the first call flips the whole frame; later frames change just the clock rows.
    if (!m_bottomUp) {
        const std::size_t rowBytes = std::size_t(frame.width()) * 3;
        m_bottomUp.reset(new (std::nothrow) uchar[rowBytes * std::size_t(frame.height())]);
        if (!m_bottomUp)
            return nullptr;
        // Only read through this header; cv::Mat has no const view type.
        const cv::Mat top(frame.height(), frame.width(), CV_8UC3,
                          const_cast<uchar*>(frame.constBits()), std::size_t(frame.bytesPerLine()));
        cv::Mat bottomUp(frame.height(), frame.width(), CV_8UC3, m_bottomUp.get(), rowBytes);
        cv::flip(top, bottomUp, 0);
    }
    return m_bottomUp.get();
}
