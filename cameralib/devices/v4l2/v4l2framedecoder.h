#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <vector>

struct SwsContext;

// Turns one V4L2 buffer into a top-down Format_BGR888 picture: Motion-JPEG
// through libjpeg-turbo (frames without Huffman tables included), YUYV and
// UYVY through libyuv, the other raw YUV and RGB layouts through libswscale.
class V4l2FrameDecoder
{
public:
    V4l2FrameDecoder() = default;
    ~V4l2FrameDecoder();
    V4l2FrameDecoder(const V4l2FrameDecoder&) = delete;
    V4l2FrameDecoder& operator=(const V4l2FrameDecoder&) = delete;

    static bool canDecode(std::uint32_t pixelFormat);
    static bool isCompressed(std::uint32_t pixelFormat);
    // Null for a damaged or short buffer (the caller skips the frame); a JPEG
    // with damage libjpeg would decode around (cut short, corrupt) counts. A JPEG
    // frame comes at the size it declares, which may differ from width x height.
    //
    // atLeast: the size the picture is wanted at (empty: the frame's own). A
    // JPEG frame is decoded at the smallest of libjpeg's scales (n/8) whose
    // picture is not smaller than that, a raw frame converted and scaled to it
    // in the same pass; never larger than the frame. lastFrameSize() tells the
    // frame's own size. A JPEG frame decoded smaller comes as top-down
    // Format_RGB32 (for the screen, which paints that layout as it is).
    QImage decode(std::uint32_t pixelFormat, const unsigned char* data, std::size_t size, int width,
                  int height, int bytesPerLine, const QSize& atLeast = QSize());
    // The size of the last frame decoded, as the camera sent it.
    QSize lastFrameSize() const { return m_lastFrameSize; }

    // The scale (in eighths, 1..8) at which a JPEG of size frame is decoded
    // when wanted at atLeast.
    static int jpegScaleEighths(const QSize& frame, const QSize& atLeast);
    // The size of a frame of size frame decoded at eighths/8 (as libjpeg rounds).
    static QSize scaledJpegSize(const QSize& frame, int eighths);
    // A JPEG's own size from its header; empty when it has none.
    static QSize jpegSize(const unsigned char* data, std::size_t size);
    // A whole JPEG at its own size; null when damaged.
    static QImage decodeJpegFull(const QByteArray& jpeg);
    // A top-down BGR picture as a camera's YUYV buffer (4:2:2, limited range,
    // width rounded down to even). Empty when swscale is missing.
    static QByteArray toYuyv(const QImage& picture);

private:
    QImage decodeJpeg(const unsigned char* data, std::size_t size, const QSize& atLeast);
    // YUYV and UYVY, through libyuv.
    QImage decodePacked422(std::uint32_t pixelFormat, const unsigned char* data, int width,
                           int height, int bytesPerLine, const QSize& outSize);
    std::vector<unsigned char> m_argb;
    std::vector<unsigned char> m_argbScaled;
    QSize m_lastFrameSize;
    SwsContext* m_sws = nullptr;
    // A raw frame's copy, with room behind it for swscale's reads.
    std::vector<unsigned char> m_source;
};
