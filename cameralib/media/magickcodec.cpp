/*
 * Maps the suffixes tga, pcx, pgx and ras to Magick++ format names and passes encoding and
 * decoding of those formats to the codec library reached through MediaCodecs::get. An unknown
 * suffix, or a library that cannot be loaded, gives an empty result with the reason in error.
 */
#include "cameralib/media/magickcodec.h"

#include "cameralib/media/mediacodecs.h"

QString MagickCodec::formatForSuffix(const QString& suffix)
{
    // Lower-cased first, so "TGA" and "Tga" give the same name; any other suffix gives an empty
    // string.
    const QString s = suffix.toLower();
    if (s == QLatin1String("tga"))
        return QStringLiteral("TGA");
    if (s == QLatin1String("pcx"))
        return QStringLiteral("PCX");
    if (s == QLatin1String("pgx"))
        return QStringLiteral("PGX");
    if (s == QLatin1String("ras"))
        return QStringLiteral("SUN");
    return {};
}

QByteArray MagickCodec::encode(const QImage& image, const QString& suffix, QString* error)
{
    const QString format = formatForSuffix(suffix);
    if (format.isEmpty()) {
        *error = QStringLiteral("unknown picture format \"%1\"").arg(suffix);
        return {};
    }
    // The suffix is checked before the library is asked for, so an unknown format never starts the
    // library's load.
    QString unavailable;
    MediaCodecs* codecs = MediaCodecs::get(&unavailable);
    if (!codecs) {
        *error = QStringLiteral("cannot encode %1: %2").arg(format, unavailable);
        return {};
    }
    // The library's reason reaches the caller through the same error pointer.
    return codecs->encodePicture(image, format, error);
}

QImage MagickCodec::decode(const QByteArray& data, const QString& suffix, QString* error)
{
    const QString format = formatForSuffix(suffix);
    if (format.isEmpty()) {
        *error = QStringLiteral("unknown picture format \"%1\"").arg(suffix);
        return {};
    }
    QString unavailable;
    MediaCodecs* codecs = MediaCodecs::get(&unavailable);
    if (!codecs) {
        *error = QStringLiteral("cannot decode %1: %2").arg(format, unavailable);
        return {};
    }
    return codecs->decodePicture(data, format, error);
}
