#pragma once

#include <QImage>
#include <QSize>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// A frame ready for the GUI: a top-down QImage::Format_RGB32 picture, the
// camera frame's own size (the picture is smaller when it was scaled down to
// the size it is shown at), whether that size differs from the frame handed
// over before it, and when the camera took it (steady clock, microseconds).
struct HandedFrame
{
    QImage image;
    QSize frameSize;
    bool sizeChanged = false;
    qint64 capturedUs = 0;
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
    // capturedUs: when the camera took the frame (steady clock, microseconds),
    // 0 for now. sentSize: the frame's size as the camera sent it, when the
    // library decoded it smaller (empty: width x height). Returns true when
    // the caller must notify the GUI thread.
    bool offer(const unsigned char* data, int width, int height, qint64 capturedUs = 0,
               const QSize& sentSize = QSize());

    // Capture thread. The same for a top-down picture from the library's
    // picture callback (Format_RGB32 or Format_BGR888). An RGB32 picture
    // already of the size shown is handed on as it is, sharing its pixels;
    // otherwise it is scaled and converted in one pass.
    bool offerPicture(const QImage& picture, qint64 capturedUs = 0,
                      const QSize& sentSize = QSize());

    // GUI thread. The latest frame, or nothing when none came since the last take.
    std::optional<HandedFrame> take();

    // While frozen every offered frame is dropped and the last picture stays.
    // When the last picture was scaled down for the screen, one more frame is
    // taken at full size first, so that zooming into the frozen picture shows
    // every pixel the camera has.
    void setFrozen(bool frozen);
    bool isFrozen() const { return m_freeze.load(std::memory_order_relaxed) != Freeze::Live; }
    // Frozen, and waiting for the whole frame to keep.
    bool awaitsWholeFrame() const
    {
        return m_freeze.load(std::memory_order_relaxed) == Freeze::AfterFullFrame;
    }
    // While set every frame is inverted on its way through.
    void setNegative(bool negative) { m_negative.store(negative, std::memory_order_relaxed); }
    bool isNegative() const { return m_negative.load(std::memory_order_relaxed); }

    // Any thread. Device pixels per frame pixel at which the picture is shown.
    // Below 1 frames are scaled down to that size while they are converted, so
    // that neither the conversion nor the paint touches pixels nobody sees.
    void setShownScale(double scale) { m_shownScale.store(scale, std::memory_order_relaxed); }
    double shownScale() const { return m_shownScale.load(std::memory_order_relaxed); }

    // Size of the last accepted frame; empty before the first.
    QSize lastFrameSize() const;

    // The picture size a frame of `frame` gets when shown at `scale`.
    static QSize pictureSize(const QSize& frame, double scale);

private:
    class BufferPool;
    enum class Freeze
    {
        Live,
        AfterFullFrame,
        Frozen
    };

    // Checks the freeze and says at what size the picture of a frame of
    // `given` pixels (`sentSize` as sent) is handed on; empty: dropped.
    QSize acceptedSize(const QSize& given, const QSize& sentSize, Freeze freeze) const;
    // Puts a finished picture into the slot.
    bool publish(QImage picture, const QSize& frameSize, Freeze freeze, qint64 capturedUs);

    std::shared_ptr<BufferPool> m_pool;
    std::atomic<Freeze> m_freeze{Freeze::Live};
    std::atomic<bool> m_negative{false};
    std::atomic<double> m_shownScale{1.0};
    // The camera frame scaled down, still bottom-up BGR. Callbacks of two
    // cameras may overlap for a moment while the main and sub head swap.
    std::mutex m_scaleMutex;
    std::vector<unsigned char> m_scaled;
    bool m_lastScaled = false;

    mutable std::mutex m_mutex;
    QSize m_lastSize;
    QImage m_slot;
    bool m_slotSizeChanged = false;
    qint64 m_slotCapturedUs = 0;
    bool m_pending = false;
};
