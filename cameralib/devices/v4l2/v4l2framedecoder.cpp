#include "cameralib/devices/v4l2/v4l2framedecoder.h"

#include "cameralib/image/jpegerror.h"

#include <QSysInfo>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <linux/videodev2.h>

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/scale_argb.h>

extern "C" {
#include <libavutil/macros.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
#include <libswscale/version.h>
}

namespace {

// libswscale brings libavutil and the video acceleration libraries behind it,
// a dozen libraries the program would otherwise load before main(). Only
// cameras that send raw frames need it: it is loaded with the first of them.
struct Swscale
{
    decltype(&sws_getCachedContext) getCachedContext = nullptr;
    decltype(&sws_scale) scale = nullptr;
    decltype(&sws_freeContext) freeContext = nullptr;
};

// Null when the library cannot be loaded; it stays loaded once it is.
const Swscale* swscale()
{
    static const Swscale loaded = [] {
        const char* name = "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR);
        void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            qWarning("Raw camera frames cannot be converted: %s", dlerror());
            return Swscale();
        }
        Swscale api;
        api.getCachedContext = reinterpret_cast<decltype(&sws_getCachedContext)>(
            dlsym(handle, "sws_getCachedContext"));
        api.scale = reinterpret_cast<decltype(&sws_scale)>(dlsym(handle, "sws_scale"));
        api.freeContext =
            reinterpret_cast<decltype(&sws_freeContext)>(dlsym(handle, "sws_freeContext"));
        if (!api.getCachedContext || !api.scale || !api.freeContext) {
            qWarning("Raw camera frames cannot be converted: %s lacks a function", name);
            return Swscale();
        }
        return api;
    }();
    return loaded.getCachedContext ? &loaded : nullptr;
}

AVPixelFormat avFormat(std::uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case V4L2_PIX_FMT_YUYV:
        return AV_PIX_FMT_YUYV422;
    case V4L2_PIX_FMT_UYVY:
        return AV_PIX_FMT_UYVY422;
    case V4L2_PIX_FMT_NV12:
        return AV_PIX_FMT_NV12;
    case V4L2_PIX_FMT_YUV420:
        return AV_PIX_FMT_YUV420P;
    case V4L2_PIX_FMT_YVU420:
        return AV_PIX_FMT_YUV420P;
    case V4L2_PIX_FMT_RGB24:
        return AV_PIX_FMT_RGB24;
    case V4L2_PIX_FMT_BGR24:
        return AV_PIX_FMT_BGR24;
    case V4L2_PIX_FMT_GREY:
        return AV_PIX_FMT_GRAY8;
    default:
        return AV_PIX_FMT_NONE;
    }
}

// Bytes behind a converted frame that swscale may write into.
constexpr std::size_t SwsSlack = 256;

// Larger than any camera's picture: a damaged header cannot make the decoder
// ask for gigabytes.
constexpr qint64 MaxJpegPixels = qint64(8192) * 8192;

// Into *out at the size the JPEG declares, or scaled down by libjpeg towards
// atLeast (see V4l2FrameDecoder::decode); *frameSize: the size it declares.
// Plain C control flow only between setjmp and the end: longjmp must not skip
// a destructor (*out belongs to the caller).
bool decodeJpegInto(const unsigned char* data, std::size_t size, const QSize& atLeast, QImage* out,
                    QSize* frameSize)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = error.install();
    // A frame cut short by a lost USB packet, or with corrupt entropy data,
    // decodes with a grey or smeared part: such a frame is dropped.
    error.damageIsError = true;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!info.image_width || !info.image_height ||
        qint64(info.image_width) * info.image_height > MaxJpegPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    *frameSize = QSize(int(info.image_width), int(info.image_height));
    info.scale_num = unsigned(V4l2FrameDecoder::jpegScaleEighths(*frameSize, atLeast));
    info.scale_denom = 8;
    // A frame decoded smaller is for the screen: straight into the layout a
    // window paints without a conversion (the filler byte comes out 0xff).
    const bool forScreen = info.scale_num < 8;
    const QImage::Format format = forScreen ? QImage::Format_RGB32 : QImage::Format_BGR888;
    info.out_color_space =
        !forScreen ? JCS_EXT_BGR
                   : (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB);
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    if (info.output_components != (forScreen ? 4 : 3) || !info.output_width ||
        !info.output_height) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (out->width() != int(info.output_width) || out->height() != int(info.output_height) ||
        out->format() != format)
        *out = QImage(int(info.output_width), int(info.output_height), format);
    if (out->isNull()) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    unsigned char* bits = out->bits();
    const std::size_t bytesPerLine = std::size_t(out->bytesPerLine());
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = bits + std::size_t(info.output_scanline) * bytesPerLine;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// A picture whose last row has room behind it for swscale's block writes.
QImage swscaleTarget(int width, int height)
{
    const qsizetype stride = (qsizetype(width) * 3 + 31) & ~qsizetype(31);
    auto* memory = static_cast<uchar*>(std::malloc(std::size_t(stride) * height + SwsSlack));
    if (!memory)
        return QImage();
    return QImage(
        memory, width, height, stride, QImage::Format_BGR888, [](void* block) { std::free(block); },
        memory);
}

// Bytes a raw frame needs at least.
std::size_t rawSize(std::uint32_t pixelFormat, int width, int height, int bytesPerLine)
{
    const std::size_t h = std::size_t(height);
    switch (pixelFormat) {
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
        return std::size_t(bytesPerLine) * h * 3 / 2;
    default:
        break;
    }
    int bytesPerPixel = 2;
    if (pixelFormat == V4L2_PIX_FMT_GREY)
        bytesPerPixel = 1;
    else if (pixelFormat == V4L2_PIX_FMT_RGB24 || pixelFormat == V4L2_PIX_FMT_BGR24)
        bytesPerPixel = 3;
    return std::size_t(bytesPerLine) * (h - 1) + std::size_t(width) * bytesPerPixel;
}

} // namespace

V4l2FrameDecoder::~V4l2FrameDecoder()
{
    // A context exists only once the library is loaded.
    if (m_sws)
        swscale()->freeContext(m_sws);
}

bool V4l2FrameDecoder::canDecode(std::uint32_t pixelFormat)
{
    return isCompressed(pixelFormat) || avFormat(pixelFormat) != AV_PIX_FMT_NONE;
}

bool V4l2FrameDecoder::isCompressed(std::uint32_t pixelFormat)
{
    return pixelFormat == V4L2_PIX_FMT_MJPEG || pixelFormat == V4L2_PIX_FMT_JPEG;
}

int V4l2FrameDecoder::jpegScaleEighths(const QSize& frame, const QSize& atLeast)
{
    if (atLeast.isEmpty() || frame.isEmpty())
        return 8;
    for (int n = 1; n < 8; ++n) {
        const QSize scaled = scaledJpegSize(frame, n);
        if (scaled.width() >= atLeast.width() && scaled.height() >= atLeast.height())
            return n;
    }
    return 8;
}

QSize V4l2FrameDecoder::scaledJpegSize(const QSize& frame, int eighths)
{
    // libjpeg rounds up.
    return QSize(int((qint64(frame.width()) * eighths + 7) / 8),
                 int((qint64(frame.height()) * eighths + 7) / 8));
}

QSize V4l2FrameDecoder::jpegSize(const unsigned char* data, std::size_t size)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = error.install();
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return QSize();
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    const QSize declared(int(info.image_width), int(info.image_height));
    jpeg_destroy_decompress(&info);
    return declared;
}

QImage V4l2FrameDecoder::decodeJpegFull(const QByteArray& jpeg)
{
    QImage out;
    QSize frameSize;
    if (jpeg.isEmpty() || !decodeJpegInto(reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                          std::size_t(jpeg.size()), QSize(), &out, &frameSize))
        return QImage();
    return out;
}

QByteArray V4l2FrameDecoder::toYuyv(const QImage& picture)
{
    const Swscale* sws = swscale();
    const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
    const int width = bgr.width() & ~1;
    if (!sws || width <= 0 || bgr.height() <= 0)
        return QByteArray();
    // Read from a copy with room behind it, as a camera's frame is.
    std::vector<unsigned char> source(std::size_t(bgr.bytesPerLine()) * bgr.height() + SwsSlack);
    std::memcpy(source.data(), bgr.constBits(), std::size_t(bgr.sizeInBytes()));
    QByteArray yuyv(qsizetype(width) * 2 * bgr.height() + qsizetype(SwsSlack), '\0');
    SwsContext* context =
        sws->getCachedContext(nullptr, width, bgr.height(), AV_PIX_FMT_BGR24, width, bgr.height(),
                              AV_PIX_FMT_YUYV422, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!context)
        return QByteArray();
    const uint8_t* src[4] = {source.data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {int(bgr.bytesPerLine()), 0, 0, 0};
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(yuyv.data()), nullptr, nullptr, nullptr};
    const int dstStride[4] = {width * 2, 0, 0, 0};
    sws->scale(context, src, srcStride, 0, bgr.height(), dst, dstStride);
    sws->freeContext(context);
    yuyv.truncate(qsizetype(width) * 2 * bgr.height());
    return yuyv;
}

QImage V4l2FrameDecoder::decodeJpeg(const unsigned char* data, std::size_t size,
                                    const QSize& atLeast)
{
    // Some cameras send another size than the one they agreed to: what the
    // JPEG declares is the frame's size.
    QImage out;
    QSize frameSize;
    if (!decodeJpegInto(data, size, atLeast, &out, &frameSize))
        return QImage();
    m_lastFrameSize = frameSize;
    return out;
}

QImage V4l2FrameDecoder::decode(std::uint32_t pixelFormat, const unsigned char* data,
                                std::size_t size, int width, int height, int bytesPerLine,
                                const QSize& atLeast)
{
    if (!data || width <= 0 || height <= 0)
        return QImage();
    if (isCompressed(pixelFormat))
        return decodeJpeg(data, size, atLeast);
    const AVPixelFormat format = avFormat(pixelFormat);
    const std::size_t frameBytes =
        bytesPerLine > 0 ? rawSize(pixelFormat, width, height, bytesPerLine) : 0;
    if (format == AV_PIX_FMT_NONE || frameBytes == 0 || size < frameBytes)
        return QImage();
    // Converted and scaled in one pass; never enlarged.
    QSize outSize(width, height);
    if (!atLeast.isEmpty() && atLeast.width() < width && atLeast.height() < height)
        outSize = atLeast;
    if (pixelFormat == V4L2_PIX_FMT_YUYV || pixelFormat == V4L2_PIX_FMT_UYVY)
        return decodePacked422(pixelFormat, data, width, height, bytesPerLine, outSize);
    const Swscale* sws = swscale();
    if (!sws)
        return QImage();
    // Its vector code reads past the end of a row as well, and a buffer may
    // end where the frame does: the frame is read from a copy with room
    // behind it.
    if (m_source.size() < frameBytes + SwsSlack)
        m_source.assign(frameBytes + SwsSlack, 0);
    std::memcpy(m_source.data(), data, frameBytes);
    data = m_source.data();
    // swscale's vector code writes whole blocks of pixels, past the end of a
    // row whose width is not a multiple of the block: the last row needs
    // room behind it.
    QImage out = swscaleTarget(outSize.width(), outSize.height());
    if (out.isNull())
        return QImage();
    m_sws = sws->getCachedContext(m_sws, width, height, format, outSize.width(), outSize.height(),
                                  AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_sws)
        return QImage();
    const uint8_t* src[4] = {data, nullptr, nullptr, nullptr};
    int srcStride[4] = {bytesPerLine, 0, 0, 0};
    const std::size_t luma = std::size_t(bytesPerLine) * height;
    if (pixelFormat == V4L2_PIX_FMT_NV12) {
        src[1] = data + luma;
        srcStride[1] = bytesPerLine;
    } else if (pixelFormat == V4L2_PIX_FMT_YUV420 || pixelFormat == V4L2_PIX_FMT_YVU420) {
        const std::size_t chroma = luma / 4;
        const bool swapped = pixelFormat == V4L2_PIX_FMT_YVU420;
        src[1] = data + luma + (swapped ? chroma : 0);
        src[2] = data + luma + (swapped ? 0 : chroma);
        srcStride[1] = srcStride[2] = bytesPerLine / 2;
    }
    uint8_t* dst[4] = {out.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(out.bytesPerLine()), 0, 0, 0};
    sws->scale(m_sws, src, srcStride, 0, height, dst, dstStride);
    m_lastFrameSize = QSize(width, height);
    return out;
}

QImage V4l2FrameDecoder::decodePacked422(std::uint32_t pixelFormat, const unsigned char* data,
                                         int width, int height, int bytesPerLine,
                                         const QSize& outSize)
{
    // libyuv turns YUYV into 32-bit pixels many times faster than swscale
    // converts it (a 1080p frame: under a few milliseconds against tens), and
    // scales those; its vector code reads no byte past the frame.
    const std::size_t argbBytes = std::size_t(width) * height * 4;
    if (m_argb.size() < argbBytes)
        m_argb.resize(argbBytes);
    const int converted =
        pixelFormat == V4L2_PIX_FMT_UYVY
            ? libyuv::UYVYToARGB(data, bytesPerLine, m_argb.data(), width * 4, width, height)
            : libyuv::YUY2ToARGB(data, bytesPerLine, m_argb.data(), width * 4, width, height);
    if (converted != 0)
        return QImage();
    const unsigned char* argb = m_argb.data();
    if (outSize != QSize(width, height)) {
        const std::size_t scaledBytes = std::size_t(outSize.width()) * outSize.height() * 4;
        if (m_argbScaled.size() < scaledBytes)
            m_argbScaled.resize(scaledBytes);
        if (libyuv::ARGBScale(m_argb.data(), width * 4, width, height, m_argbScaled.data(),
                              outSize.width() * 4, outSize.width(), outSize.height(),
                              libyuv::kFilterBilinear) != 0)
            return QImage();
        argb = m_argbScaled.data();
    }
    QImage out(outSize, QImage::Format_BGR888);
    if (out.isNull())
        return QImage();
    // libyuv's RGB24 is B, G, R in memory: Qt's BGR888.
    if (libyuv::ARGBToRGB24(argb, outSize.width() * 4, out.bits(), int(out.bytesPerLine()),
                            outSize.width(), outSize.height()) != 0)
        return QImage();
    m_lastFrameSize = QSize(width, height);
    return out;
}
