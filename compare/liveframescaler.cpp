/*
 * Scales one live frame down to the sizes cells ask for, caching each result by size so equal
 * cells share one copy. The scaling is an OpenCV bilinear resize on 32-bit QImage buffers wrapped
 * without copying.
 */
#include "compare/liveframescaler.h"

#include <QImage>
#include <opencv2/imgproc.hpp>

LiveFrameScaler::LiveFrameScaler(const QPixmap& frame) : m_frame(frame) {}

QPixmap LiveFrameScaler::picture(const QSize& size)
{
    if (size.isEmpty() || m_frame.isNull() || size == m_frame.size() ||
        size.width() > m_frame.width() || size.height() > m_frame.height())
        return m_frame;
    // Linear search: the list holds one entry per distinct size asked of this frame, so it stays
    // short.
    for (const auto& [shared, picture] : m_pictures) {
        if (shared == size)
            return picture;
    }

    QImage source = m_frame.toImage();
    // Four bytes a pixel, channels in any order: the scaling treats them alike.
    switch (source.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        source = source.convertToFormat(
            source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        break;
    }
    QImage scaled(size, source.format());
    // A failed conversion or allocation falls back to the unscaled frame, and nothing is cached
    // for that size.
    if (source.isNull() || scaled.isNull())
        return m_frame;
    // Both Mats view the QImage memory with its own row stride, so resize writes straight into
    // scaled without an extra copy.
    const cv::Mat from(source.height(), source.width(), CV_8UC4,
                       const_cast<uchar*>(source.constBits()), std::size_t(source.bytesPerLine()));
    cv::Mat to(scaled.height(), scaled.width(), CV_8UC4, scaled.bits(),
               std::size_t(scaled.bytesPerLine()));
    cv::resize(from, to, to.size(), 0, 0, cv::INTER_LINEAR);

    QPixmap picture = QPixmap::fromImage(std::move(scaled));
    m_pictures.emplace_back(size, picture);
    return picture;
}
