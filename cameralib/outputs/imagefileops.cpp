/*
 * Reads, resamples and quarter-turns pictures. read chooses the decoder by file suffix: suffixes
 * for which MagickCodec names a format are decoded from the whole file's bytes, and all others go
 * through QImageReader. resampled scales with OpenCV on an 8-bit RGB or RGBA copy.
 * resampledAndTurned works in memory, while resample and rotate check the path and then rewrite
 * the file in place through ImageWriter. Failures come back as a message in *error or as a failed
 * OutputResult.
 */
#include "cameralib/outputs/imagefileops.h"

#include "cameralib/media/magickcodec.h"
#include "cameralib/outputs/imagewriter.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <opencv2/imgproc.hpp>

namespace {

// Largest side accepted for a resample target: far above any camera, far
// below what would exhaust memory.
constexpr int kMaxSide = 32768;

} // namespace

QImage ImageFileOps::read(const QString& path, QString* error)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!MagickCodec::formatForSuffix(suffix).isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
            return {};
        }
        return MagickCodec::decode(file.readAll(), suffix, error);
    }
    QImageReader reader(path);
    // Orientation metadata is not applied, so the pixels come back as stored and a turn is by
    // exactly the degrees asked.
    reader.setAutoTransform(false);
    const QImage image = reader.read();
    if (image.isNull())
        *error = QStringLiteral("cannot read %1: %2").arg(path, reader.errorString());
    return image;
}

QImage ImageFileOps::resampled(const QImage& image, const QSize& size)
{
    const bool alpha = image.hasAlphaChannel();
    // Byte-per-channel formats match the CV_8UC3 and CV_8UC4 layouts. bytesPerLine is passed as
    // the step so that padded rows are read correctly.
    const QImage source =
        image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QImage result(size, source.format());
    // A target that cannot be allocated comes back null; callers report this as out of memory.
    if (result.isNull())
        return {};
    const int type = alpha ? CV_8UC4 : CV_8UC3;
    const cv::Mat from(source.height(), source.width(), type,
                       const_cast<uchar*>(source.constBits()), size_t(source.bytesPerLine()));
    cv::Mat to(result.height(), result.width(), type, result.bits(), size_t(result.bytesPerLine()));
    // Area averaging is used only when neither side grows. Example: 4000x3000 to 2000x1500 uses
    // area averaging, while 4000x3000 to 5000x2000 uses Lanczos.
    const bool shrinking = size.width() <= image.width() && size.height() <= image.height();
    cv::resize(from, to, to.size(), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LANCZOS4);
    return result;
}

QImage ImageFileOps::resampledAndTurned(const QImage& image, const QSize& size, int degrees,
                                        QString* error)
{
    // An empty size means keep the picture's own size, so only a non-empty size is checked against
    // the limit.
    if (!size.isEmpty() && (size.width() > kMaxSide || size.height() > kMaxSide)) {
        *error = QStringLiteral("invalid picture size %1x%2").arg(size.width()).arg(size.height());
        return {};
    }
    if (degrees % 90 != 0) {
        *error = QStringLiteral("pictures turn by quarter turns only, not %1 degrees").arg(degrees);
        return {};
    }
    // An empty or unchanged size keeps the image as it is, without resampling.
    QImage result = size.isEmpty() || size == image.size() ? image : resampled(image, size);
    if (result.isNull()) {
        *error = QStringLiteral("out of memory for %1x%2").arg(size.width()).arg(size.height());
        return {};
    }
    // Negative and large angles are brought into 0..359. Example: -90 gives -90, plus 360 gives
    // 270; 450 gives 90.
    const int turn = ((degrees % 360) + 360) % 360;
    if (turn != 0)
        result = result.transformed(QTransform().rotate(turn));
    return result;
}

OutputResult ImageFileOps::resample(const QString& path, const QSize& size)
{
    // Unlike resampledAndTurned, a zero or negative size is an error here, not a request to keep
    // the size.
    if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxSide ||
        size.height() > kMaxSide)
        return OutputResult::failure(
            QStringLiteral("invalid picture size %1x%2").arg(size.width()).arg(size.height()));
    const OutputResult checked = ImageWriter::checkPath(path);
    if (!checked)
        return checked;
    // A PDF is refused before it is read.
    if (QFileInfo(path).suffix().toLower() == QLatin1String("pdf"))
        return OutputResult::failure(QStringLiteral("cannot resample a PDF: %1").arg(path));
    QString error;
    const QImage image = read(path, &error);
    if (image.isNull())
        return OutputResult::failure(error);
    // When the size already matches, the file is left untouched and the call succeeds.
    if (image.size() == size)
        return OutputResult::success();
    const QImage result = resampled(image, size);
    if (result.isNull())
        return OutputResult::failure(
            QStringLiteral("out of memory for %1x%2").arg(size.width()).arg(size.height()));
    return ImageWriter::write(result, path);
}

OutputResult ImageFileOps::rotate(const QString& path, int degrees)
{
    if (degrees % 90 != 0)
        return OutputResult::failure(
            QStringLiteral("pictures turn by quarter turns only, not %1 degrees").arg(degrees));
    const int turn = ((degrees % 360) + 360) % 360;
    const OutputResult checked = ImageWriter::checkPath(path);
    if (!checked)
        return checked;
    if (QFileInfo(path).suffix().toLower() == QLatin1String("pdf"))
        return OutputResult::failure(QStringLiteral("cannot turn a PDF: %1").arg(path));
    QString error;
    const QImage image = read(path, &error);
    if (image.isNull())
        return OutputResult::failure(error);
    // The file is still read at zero degrees, so an unreadable file fails even then, but a
    // readable one is not rewritten.
    if (turn == 0)
        return OutputResult::success();
    return ImageWriter::write(image.transformed(QTransform().rotate(turn)), path);
}
