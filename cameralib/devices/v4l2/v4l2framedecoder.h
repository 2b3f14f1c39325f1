#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

struct SwsContext;

// Turns one V4L2 buffer into a top-down Format_BGR888 picture: Motion-JPEG
// through libjpeg-turbo (frames without Huffman tables included), the raw
// YUV and RGB layouts through libswscale.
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
    QImage decode(std::uint32_t pixelFormat, const unsigned char* data, std::size_t size, int width,
                  int height, int bytesPerLine);

private:
    QImage decodeJpeg(const unsigned char* data, std::size_t size, int width, int height);
    SwsContext* m_sws = nullptr;
    // A raw frame's copy, with room behind it for swscale's reads.
    std::vector<unsigned char> m_source;
};
