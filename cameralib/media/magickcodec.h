#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The picture formats Qt has no writer for (tga, pcx, pgx, ras), through
// Magick++ in the codec library. Safe to call from any thread.
class MagickCodec
{
public:
    // The Magick++ format name for a file suffix ("ras" -> "SUN"), or empty.
    static QString formatForSuffix(const QString& suffix);

    // error receives the reason when the result is empty / null.
    static QByteArray encode(const QImage& image, const QString& suffix, QString* error);
    static QImage decode(const QByteArray& data, const QString& suffix, QString* error);
};
