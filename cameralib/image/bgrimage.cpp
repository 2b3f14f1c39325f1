/*
 * Converts pictures to and from BGR888 with OpenCV on the calling thread, for the common formats
 * on little-endian machines. Every other case falls back to QImage::convertToFormat.
 */
#include "cameralib/image/bgrimage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

cv::Mat wrap(const QImage& image, int type)
{
    // Only read through this header.
    return cv::Mat(image.height(), image.width(), type, const_cast<uchar*>(image.constBits()),
                   static_cast<size_t>(image.bytesPerLine()));
}

} // namespace

QImage BgrImage::fromImage(const QImage& image)
{
    // A null picture, or one already in BGR, is returned as it is and shares its pixels.
    if (image.isNull() || image.format() == QImage::Format_BGR888)
        return image;
    // code stays -1 for formats without a fast path.
    int code = -1;
    int type = CV_8UC4;
    switch (image.format()) {
    // 0xAARRGGBB words are B, G, R, A bytes in memory on little-endian machines.
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        code = cv::COLOR_BGRA2BGR;
        break;
    case QImage::Format_RGB888:
        code = cv::COLOR_RGB2BGR;
        type = CV_8UC3;
        break;
    case QImage::Format_Grayscale8:
        code = cv::COLOR_GRAY2BGR;
        type = CV_8UC1;
        break;
    default:
        break;
    }
    // An unlisted format takes Qt's conversion, and so does big-endian byte order, where RGB32
    // words are not B, G, R, A in memory.
    if (code < 0 || QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return image.convertToFormat(QImage::Format_BGR888);
    QImage out(image.size(), QImage::Format_BGR888);
    if (out.isNull())
        return out;
    cv::Mat dst(out.height(), out.width(), CV_8UC3, out.bits(),
                static_cast<size_t>(out.bytesPerLine()));
    cv::cvtColor(wrap(image, type), dst, code);
    return out;
}

QImage BgrImage::toRgb32(const QImage& bgr)
{
    if (bgr.isNull())
        return bgr;
    if (bgr.format() != QImage::Format_BGR888 || QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return bgr.convertToFormat(QImage::Format_RGB32);
    QImage out(bgr.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    cv::Mat dst(out.height(), out.width(), CV_8UC4, out.bits(),
                static_cast<size_t>(out.bytesPerLine()));
    // BGR2BGRA sets every alpha byte to 255, the fixed top byte that RGB32 expects.
    cv::cvtColor(wrap(bgr, CV_8UC3), dst, cv::COLOR_BGR2BGRA);
    return out;
}
