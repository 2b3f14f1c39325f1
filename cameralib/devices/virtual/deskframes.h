#pragma once

#include <QDateTime>
#include <QImage>
#include <QRect>

#include <memory>

// The frames of a generated desk: its page with the clock drawn in. Every
// frame has pixels of its own that nothing changes while any copy of it lives,
// as from a real camera; its buffer serves a later frame once the last copy is
// gone, so that a frame costs the clock's drawing rather than a copy of the
// whole page. The frames are read-only: writing to one copies it first.
// Frames are made on one thread at a time; copies go anywhere.
//
// Once asked for, the newest frame is also kept with its rows bottom-up, the
// order of the frame callback, so that the callback needs no copy of the
// whole frame either: from frame to frame only the clock's rows change.
class DeskFrames
{
public:
    // Buffers kept for reuse; while this many frames are held, frames are
    // plain copies of the page.
    static constexpr int MaxBuffers = 5;

    // page: a DeskPage::render() result.
    explicit DeskFrames(const QImage& page);
    ~DeskFrames();

    QImage frame(const QDateTime& time, quint64 frameNumber);

    // When frame is the image the last frame() returned: its pixels as
    // width*height*3 bytes, rows bottom-up and not padded; nullptr for any
    // other image. The first call makes the copy (one frame of memory); from
    // then on every frame() keeps it up to date. On the thread that makes the
    // frames; valid until the next frame() and read-only.
    const uchar* bottomUpRows(const QImage& frame);

    DeskFrames(const DeskFrames&) = delete;
    DeskFrames& operator=(const DeskFrames&) = delete;

private:
    struct Buffer;
    struct Pool;
    struct Loan;
    // The cleanup of a frame's QImage: its buffer can be used again.
    static void giveBack(void* loan);
    // pixels: the frame just made.
    void followInBottomUp(const QImage& pixels);

    const QImage m_page;
    const QRect m_clock;
    // Outlives this object while frames are out.
    std::shared_ptr<Pool> m_pool;
    // Where the last frame's pixels are: only compared, never read through,
    // as that frame may be gone.
    const uchar* m_lastBits = nullptr;
    std::unique_ptr<uchar[]> m_bottomUp;
};
