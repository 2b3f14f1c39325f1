#include "cameralib/outputs/imagewriter.h"

#include "cameralib/image/jpegerror.h"
#include "cameralib/media/magickcodec.h"
#include "image2pdf/image2pdf.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Qt's own writer name for a suffix, or empty when Qt does not write it.
QByteArray qtFormat(const QString& suffix)
{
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

// Baseline JPEG with libjpeg's standard tables at the quality given, 4:2:0,
// and the picture's resolution in the JFIF header, as Qt's writer makes it.
// Into the buffer *bytes of *size bytes, or, when that is too small, into one
// libjpeg mallocs in its place (also on failure): the caller frees that one.
bool compressJpeg(const QImage& image, J_COLOR_SPACE space, int quality, unsigned char** bytes,
                  unsigned long* size)
{
    jpeg_compress_struct info;
    JpegError error;
    info.err = error.install();
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, bytes, size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 3;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.density_unit = 1; // dots per inch
    info.X_density = UINT16(std::clamp(qRound(image.dotsPerMeterX() * 0.0254), 1, 65535));
    info.Y_density = UINT16(std::clamp(qRound(image.dotsPerMeterY() * 0.0254), 1, 65535));
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar*>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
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
    if (path.toLocal8Bit().size() >= PATH_MAX || info.fileName().toLocal8Bit().size() > NAME_MAX)
        return OutputResult::failure(QStringLiteral("file name too long: %1").arg(path));
    if (!isSupported(info.suffix()))
        return OutputResult::failure(
            QStringLiteral("unknown picture format \"%1\" (known: %2)")
                .arg(info.suffix(), suffixes().join(QStringLiteral(", "))));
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
    // libjpeg-turbo reads camera pictures' BGR rows, and RGB ones, as they
    // are: no converted copy of a 4K frame first.
    QImage source = image;
    J_COLOR_SPACE space = JCS_EXT_BGR;
    if (image.format() == QImage::Format_RGB888) {
        space = JCS_RGB;
    } else if (image.format() != QImage::Format_BGR888) {
        source = image.convertToFormat(QImage::Format_RGB888);
        space = JCS_RGB;
    }
    if (source.isNull())
        return {};
    // Written straight into the result, sized for a detailed page at high
    // quality; libjpeg moves to a larger buffer of its own only beyond that.
    QByteArray jpeg(qsizetype(source.width()) * source.height() / 2 + 65536, Qt::Uninitialized);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(jpeg.data());
    unsigned long size = static_cast<unsigned long>(jpeg.size());
    const bool done = compressJpeg(source, space, quality, &bytes, &size);
    const bool own = bytes == reinterpret_cast<unsigned char*>(jpeg.data());
    if (done && own)
        jpeg.truncate(qsizetype(size));
    else if (done)
        jpeg = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size));
    if (!own)
        std::free(bytes);
    return done ? jpeg : QByteArray();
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
    if (!format.isEmpty())
        return encodeWithQt(image, format, -1, error);
    return MagickCodec::encode(image, s, error);
}

OutputResult ImageWriter::writeFile(const QByteArray& bytes, const QString& path)
{
    QSaveFile file(path);
    // Unbuffered: a 4K photo goes to the kernel in one write, not hundreds.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return OutputResult::failure(
            QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    // commit() reports success even when the buffered bytes could not all be
    // written (a full disk leaves a cut picture), so the flush is checked first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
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
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0 && !image.isNull()) {
        // The PDF library writes the file itself, without a copy of the whole
        // document in memory first.
        Image2Pdf doc;
        PdfResult result = doc.addJpeg(encodeJpeg(image));
        if (result)
            result = doc.makePdf(path);
        return result ? OutputResult::success() : OutputResult::failure(result.error);
    }
    QString error;
    const QByteArray bytes = encode(image, suffix, &error);
    if (bytes.isEmpty())
        return OutputResult::failure(error.isEmpty() ? QStringLiteral("cannot encode picture")
                                                     : error);
    return writeFile(bytes, path);
}

namespace {

// The standard Huffman tables (DHT segments) as libjpeg writes them without
// optimised coding: taken from a tiny picture it encodes.
QByteArray standardHuffmanTables()
{
    static const QByteArray tables = [] {
        QImage tiny(8, 8, QImage::Format_RGB888);
        tiny.fill(Qt::gray);
        const QByteArray jpeg = ImageWriter::encodeJpeg(tiny, 75);
        QByteArray found;
        const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
        qsizetype at = 2;
        while (at + 4 <= jpeg.size() && bytes[at] == 0xff && bytes[at + 1] != 0xda) {
            const qsizetype length = bytes[at + 2] << 8 | bytes[at + 3];
            if (bytes[at + 1] == 0xc4)
                found += jpeg.mid(at, length + 2);
            at += length + 2;
        }
        return found;
    }();
    return tables;
}

} // namespace

QByteArray ImageWriter::withHuffmanTables(const QByteArray& jpeg)
{
    const qsizetype at = JpegHeader::missingHuffmanTablesAt(jpeg);
    if (at < 0)
        return QByteArray();
    if (at == 0)
        return jpeg;
    const QByteArray tables = standardHuffmanTables();
    if (tables.isEmpty())
        return QByteArray();
    return jpeg.left(at) + tables + jpeg.mid(at);
}

bool ImageWriter::holdsJpegAsIs(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ||
           suffix == QLatin1String("pdf");
}

OutputResult ImageWriter::writeJpegAsIs(const QByteArray& jpeg, const QString& path)
{
    const OutputResult checked = checkPath(path);
    if (!checked)
        return checked;
    const QByteArray whole = withHuffmanTables(jpeg);
    if (whole.isEmpty() || !JpegHeader::read(whole).isValid())
        return OutputResult::failure(QStringLiteral("the camera's picture is no usable JPEG"));
    if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
        Image2Pdf doc;
        PdfResult result = doc.addJpeg(whole);
        if (result)
            result = doc.makePdf(path);
        return result ? OutputResult::success() : OutputResult::failure(result.error);
    }
    return writeFile(whole, path);
}
