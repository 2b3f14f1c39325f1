#pragma once

#include <QImage>
#include <QSize>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

// A frame ready for the GUI: a top-down QImage::Format_RGB32 picture and
// whether its size differs from the frame handed over before it.
struct HandedFrame
{
    QImage image;
    bool sizeChanged = false;
};

// Carries camera frames from the library's capture thread to the GUI thread.
//
// The capture thread converts each frame once, into a picture that nobody else
// holds, and puts it into the one "latest frame" slot; a newer frame replaces
// one the GUI has not taken yet, so frames never pile up when the GUI is slower
// than the camera. offer() answers true only when no hand-over is pending, so
// the caller posts at most one notification at a time; take() on the GUI
// thread empties the slot and ends the pending hand-over.
//
// The pictures' pixels come from a small pool and go back to it when the last
// QImage or QPixmap sharing them is gone, so a 4K stream does not map and fault
// in 33 MB of fresh memory for every frame.
class FrameHandOver
{
public:
    FrameHandOver();
    ~FrameHandOver();
    FrameHandOver(const FrameHandOver&) = delete;
    FrameHandOver& operator=(const FrameHandOver&) = delete;

    // Capture thread. data: width*height*3 bytes, BGR, rows bottom-up; read only.
    // Returns true when the caller must notify the GUI thread.
    bool offer(const unsigned char* data, int width, int height);

    // GUI thread. The latest frame, or nothing when none came since the last take.
    std::optional<HandedFrame> take();

    // While frozen every offered frame is dropped and the last picture stays.
    void setFrozen(bool frozen) { m_frozen.store(frozen, std::memory_order_relaxed); }
    bool isFrozen() const { return m_frozen.load(std::memory_order_relaxed); }
    // While set every frame is inverted on its way through.
    void setNegative(bool negative) { m_negative.store(negative, std::memory_order_relaxed); }
    bool isNegative() const { return m_negative.load(std::memory_order_relaxed); }

    // Size of the last accepted frame; empty before the first.
    QSize lastFrameSize() const;

private:
    class BufferPool;

    std::shared_ptr<BufferPool> m_pool;
    std::atomic<bool> m_frozen{false};
    std::atomic<bool> m_negative{false};

    mutable std::mutex m_mutex;
    QSize m_lastSize;
    QImage m_slot;
    bool m_slotSizeChanged = false;
    bool m_pending = false;
};
