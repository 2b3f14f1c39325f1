#include "cameralib/devices/v4l2/v4l2framedecoder.h"

#include <linux/videodev2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// Input: a byte choosing the pixel format, two bytes for the stream's size,
// then the buffer as a camera fills it. Whatever the bytes, the decoder gives
// a null picture or a whole one, and reads nothing past the buffer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::uint32_t formats[] = {
        V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_JPEG,   V4L2_PIX_FMT_YUYV,   V4L2_PIX_FMT_UYVY,
        V4L2_PIX_FMT_NV12,  V4L2_PIX_FMT_YUV420, V4L2_PIX_FMT_YVU420, V4L2_PIX_FMT_RGB24,
        V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_GREY};
    if (size < 3)
        return 0;
    const std::uint32_t format = formats[data[0] % (sizeof formats / sizeof formats[0])];
    const int width = 2 * (1 + data[1] % 64);
    const int height = 2 * (1 + data[2] % 64);
    const std::size_t n = size - 3;
    // A block of exactly the buffer's size, so that a read past it is seen.
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[n ? n : 1]);
    if (n)
        std::memcpy(buffer.get(), data + 3, n);
    const int bytesPerPixel = format == V4L2_PIX_FMT_RGB24 || format == V4L2_PIX_FMT_BGR24 ? 3
                              : format == V4L2_PIX_FMT_YUYV || format == V4L2_PIX_FMT_UYVY ? 2
                                                                                           : 1;
    V4l2FrameDecoder decoder;
    const QImage frame =
        decoder.decode(format, buffer.get(), n, width, height, width * bytesPerPixel);
    if (!frame.isNull()) {
        if (frame.format() != QImage::Format_BGR888 || frame.width() <= 0 || frame.height() <= 0 ||
            qint64(frame.width()) * frame.height() > qint64(8192) * 8192)
            abort();
        if (!V4l2FrameDecoder::isCompressed(format) && frame.size() != QSize(width, height))
            abort();
    }
    return 0;
}
