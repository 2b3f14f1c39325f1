#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

// Reads the program's own pictures (the ":/Resources" bundle, files beside the
// program). Qt's readers, asked for a file by name, first offer it to every
// image-format plugin installed, loading each with its libraries; our pictures
// are PNGs in formats Qt reads itself, so they are read with the format their
// name gives and nothing else is loaded. A picture that is not what its name
// says is still read, the slow way.
class BundledPictures
{
public:
    static QImage image(const QString& path);
    static QPixmap pixmap(const QString& path);
    static QIcon icon(const QString& path);
};
