/*
 * Encodes and decodes pictures in a named ImageMagick format through Magick++ blobs held in
 * memory. Both calls first make sure ImageMagick is initialised once per process, and turn any
 * exception Magick++ throws into an empty result with the reason in error.
 */
#include "cameralib/media/magickpictures.h"

#include <Magick++.h>

#include <mutex>

namespace {

void initializeMagick()
{
    static std::once_flag once;
    // call_once runs the initialisation exactly once, even when the first calls come from several
    // threads at the same time.
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

} // namespace

QByteArray MagickPictures::encode(const QImage& image, const QString& format, QString* error)
{
    initializeMagick();
    // RGBX rows are 4*width bytes: no padding for Magick++ to skip.
    const QImage rgbx = image.convertToFormat(QImage::Format_RGBX8888);
    try {
        // The map string tells Magick++ how each pixel's four bytes are laid out; the fourth is
        // the X byte of RGBX8888.
        Magick::Image picture(size_t(rgbx.width()), size_t(rgbx.height()), "RGBP",
                              Magick::CharPixel, rgbx.constBits());
        // Quiet keeps warnings from being thrown, so only real errors reach the catch below.
        picture.quiet(true);
        picture.magick(format.toStdString());
        Magick::Blob blob;
        picture.write(&blob);
        return QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
    } catch (const std::exception& e) {
        *error =
            QStringLiteral("cannot encode %1: %2").arg(format, QString::fromLocal8Bit(e.what()));
        return {};
    }
}

QImage MagickPictures::decode(const QByteArray& data, const QString& format, QString* error)
{
    initializeMagick();
    try {
        Magick::Image picture;
        picture.quiet(true);
        picture.magick(format.toStdString());
        picture.read(Magick::Blob(data.constData(), size_t(data.size())));
        // A size QImage cannot allocate gives a null image; checking here keeps the write below
        // from filling a null buffer.
        QImage image(int(picture.columns()), int(picture.rows()), QImage::Format_RGBA8888);
        if (image.isNull()) {
            *error = QStringLiteral("picture too large");
            return {};
        }
        // Magick++ writes its pixels as R, G, B, A bytes straight into the QImage's RGBA8888
        // buffer.
        picture.write(0, 0, picture.columns(), picture.rows(), "RGBA", Magick::CharPixel,
                      image.bits());
        return image;
    } catch (const std::exception& e) {
        *error =
            QStringLiteral("cannot decode %1: %2").arg(format, QString::fromLocal8Bit(e.what()));
        return {};
    }
}
