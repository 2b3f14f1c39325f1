/*
 * Checks an output path, encodes a picture by the path's suffix and writes the bytes to disk;
 * write runs these steps in that order: checkPath, encode, writeFile. JPEG goes through Qt after a
 * BGR-to-RGB swap, and PDF wraps that same JPEG in an Image2Pdf document. bmp, png and tiff go to
 * Qt's writer, and every other suffix goes to MagickCodec.
 */
#include "cameralib/imagewriter.h"

#include "cameralib/magickcodec.h"
#include "image2pdf/image2pdf.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <opencv2/imgproc.hpp>

#include <climits>

namespace {

// Qt's own writer name for a suffix, or empty when Qt does not write it.
QByteArray qtFormat(const QString& suffix)
{
    // Expects a lower-case suffix; isSupported and encode lower the suffix before calling.
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "jpeg";
    if (suffix == QLatin1String("bmp"))
        return "bmp";
    if (suffix == QLatin1String("png"))
        return "png";
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        return "tiff";
    return {};
}

QByteArray encodeWithQt(const QImage& image, const QByteArray& format, int quality, QString* error)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        *error = QStringLiteral("cannot encode %1: %2")
                     .arg(QString::fromLatin1(format), writer.errorString());
        return {};
    }
    return buffer.data();
}

} // namespace

QStringList ImageWriter::suffixes()
{
    return {QStringLiteral("jpg"), QStringLiteral("bmp"), QStringLiteral("tif"),
            QStringLiteral("png"), QStringLiteral("pdf"), QStringLiteral("tga"),
            QStringLiteral("pcx"), QStringLiteral("pgx"), QStringLiteral("ras")};
}

bool ImageWriter::isSupported(const QString& suffix)
{
    const QString s = suffix.toLower();
    return !qtFormat(s).isEmpty() || !MagickCodec::formatForSuffix(s).isEmpty() ||
           s == QLatin1String("pdf");
}

OutputResult ImageWriter::checkPath(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || info.fileName().isEmpty())
        return OutputResult::failure(QStringLiteral("no file name given"));
    // Lengths are counted in bytes of the local 8-bit encoding. The path must leave room for the
    // terminating NUL, so a path of exactly PATH_MAX bytes fails.
    if (path.toLocal8Bit().size() >= PATH_MAX || info.fileName().toLocal8Bit().size() > NAME_MAX)
        return OutputResult::failure(QStringLiteral("file name too long: %1").arg(path));
    if (!isSupported(info.suffix()))
        return OutputResult::failure(
            QStringLiteral("unknown picture format \"%1\" (known: %2)")
                .arg(info.suffix(), suffixes().join(QStringLiteral(", "))));
    // absolutePath resolves a relative path against the working folder, so "out.png" is checked
    // there.
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return OutputResult::failure(
            QStringLiteral("folder does not exist: %1").arg(folder.filePath()));
    if (info.isDir())
        return OutputResult::failure(QStringLiteral("a folder has that name: %1").arg(path));
    return OutputResult::success();
}

QByteArray ImageWriter::encodeJpeg(const QImage& image, int quality)
{
    // libjpeg takes RGB rows as they are; any other layout costs a slow
    // conversion pixel by pixel inside the writer. Camera pictures are BGR:
    // OpenCV's vectorised swap costs a third of Qt's conversion.
    QImage rgb;
    // An RGB888 picture is used as it is, sharing its pixels.
    if (image.format() == QImage::Format_RGB888) {
        rgb = image;
    } else if (image.format() == QImage::Format_BGR888) {
        rgb = QImage(image.size(), QImage::Format_RGB888);
        // A failed allocation returns empty, which encode reports as a JPEG failure.
        if (rgb.isNull())
            return {};
        const cv::Mat from(image.height(), image.width(), CV_8UC3,
                           const_cast<uchar*>(image.constBits()), size_t(image.bytesPerLine()));
        cv::Mat to(rgb.height(), rgb.width(), CV_8UC3, rgb.bits(), size_t(rgb.bytesPerLine()));
        cv::cvtColor(from, to, cv::COLOR_BGR2RGB);
    } else {
        rgb = image.convertToFormat(QImage::Format_RGB888);
    }
    // The reason is dropped; callers see only the empty result.
    QString ignored;
    return encodeWithQt(rgb, "jpeg", quality, &ignored);
}

QByteArray ImageWriter::encode(const QImage& image, const QString& suffix, QString* error)
{
    const QString s = suffix.toLower();
    if (image.isNull()) {
        *error = QStringLiteral("no picture");
        return {};
    }
    if (s == QLatin1String("jpg") || s == QLatin1String("jpeg")) {
        QByteArray jpeg = encodeJpeg(image);
        if (jpeg.isEmpty())
            *error = QStringLiteral("cannot encode JPEG");
        return jpeg;
    }
    // The PDF page is built from the JPEG, so a PDF holds the same lossy picture a .jpg would.
    if (s == QLatin1String("pdf")) {
        Image2Pdf doc;
        QByteArray pdf;
        PdfResult result = doc.addJpeg(encodeJpeg(image));
        if (result)
            result = doc.render(&pdf);
        if (!result)
            *error = result.error;
        return pdf;
    }
    const QByteArray format = qtFormat(s);
    // -1 leaves the quality at the writer's default.
    if (!format.isEmpty())
        return encodeWithQt(image, format, -1, error);
    // Any suffix not handled above goes to MagickCodec, including one that isSupported would
    // reject; write checks the path before this point.
    return MagickCodec::encode(image, s, error);
}

OutputResult ImageWriter::writeFile(const QByteArray& bytes, const QString& path)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failure leaves
    // any earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return OutputResult::failure(
            QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    // commit() reports success even when the buffered bytes could not all be
    // written (a full disk leaves a cut picture), so the flush is checked first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        // cancelWriting marks the write as failed, so the temporary file is thrown away and path
        // stays untouched.
        file.cancelWriting();
        return OutputResult::failure(QStringLiteral("cannot write %1: %2").arg(path, why));
    }
    if (!file.commit())
        return OutputResult::failure(
            QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return OutputResult::success();
}

OutputResult ImageWriter::write(const QImage& image, const QString& path)
{
    const OutputResult checked = checkPath(path);
    if (!checked)
        return checked;
    QString error;
    const QByteArray bytes = encode(image, QFileInfo(path).suffix(), &error);
    // An empty result with no message still fails, with a generic reason.
    if (bytes.isEmpty())
        return OutputResult::failure(error.isEmpty() ? QStringLiteral("cannot encode picture")
                                                     : error);
    return writeFile(bytes, path);
}
