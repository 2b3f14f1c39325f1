#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures in the formats Qt has no writer for, through Magick++. Safe to
// call from any thread.
class MagickPictures
{
public:
    // format: an ImageMagick format name ("TGA", "SUN"). error receives the
    // reason when the result is empty / null.
    static QByteArray encode(const QImage& image, const QString& format, QString* error);
    static QImage decode(const QByteArray& data, const QString& format, QString* error);
};
