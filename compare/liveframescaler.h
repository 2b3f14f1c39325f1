#pragma once

#include <QPixmap>
#include <QSize>
#include <utility>
#include <vector>

// One live frame and the copies of it scaled down for the cells that show it.
// Cells that want the same size share one copy, so sixteen equal cells cost
// one scaling per frame instead of sixteen smooth paints of the whole frame.
class LiveFrameScaler
{
public:
    explicit LiveFrameScaler(const QPixmap& frame);

    const QPixmap& frame() const { return m_frame; }

    // The frame at `size`, bilinear as a smooth paint of the whole frame would
    // be. The frame itself (shared, not copied) for its own size, an empty
    // size, a size larger than the frame either way, or a frame that cannot
    // be read as a picture.
    QPixmap picture(const QSize& size);

private:
    QPixmap m_frame;
    std::vector<std::pair<QSize, QPixmap>> m_pictures;
};
