/*
 * Reads a picture with the format its suffix names and format detection off. If that read fails,
 * it falls back to a probing reader. The pixmap and icon forms wrap that same image.
 */
#include "resources/bundledpictures.h"

#include <QFileInfo>
#include <QImageReader>

QImage BundledPictures::image(const QString& path)
{
    // A reader told the format takes a missing file for bad data, and warns.
    if (!QFileInfo::exists(path))
        return QImage();
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (!format.isEmpty()) {
        QImageReader reader(path, format);
        reader.setAutoDetectImageFormat(false);
        QImage picture;
        if (reader.read(&picture))
            return picture;
    }
    // Reached for a file with no suffix or whose data does not match it; a null image comes back
    // if probing fails too, and icon() then gives an empty icon.
    return QImageReader(path).read();
}

QPixmap BundledPictures::pixmap(const QString& path)
{
    return QPixmap::fromImage(image(path));
}

QIcon BundledPictures::icon(const QString& path)
{
    const QPixmap picture = pixmap(path);
    return picture.isNull() ? QIcon() : QIcon(picture);
}
