#pragma once

#include "cameralib/outputs/outputresult.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// Picture files in the format named by the path's extension: jpg (quality 92)
// through libjpeg-turbo; bmp, tif and png through Qt's writers; tga, pcx, pgx
// and ras through Magick++; pdf as one A4 page holding the JPEG. A file appears complete at
// its path or not at all: a reader waiting for it never sees half a file.
class ImageWriter
{
public:
    static constexpr int kJpegQuality = 92;

    // "jpg", "bmp", ... in lower case; "jpeg" and "tiff" are accepted too.
    static QStringList suffixes();
    static bool isSupported(const QString& suffix);
    // Refuses a path before any work is done: unknown extension, name too
    // long for the system, folder missing.
    static OutputResult checkPath(const QString& path);

    static QByteArray encode(const QImage& image, const QString& suffix, QString* error);
    static QByteArray encodeJpeg(const QImage& image, int quality = kJpegQuality);
    static OutputResult write(const QImage& image, const QString& path);
    // True when a path names a format that can hold a JPEG as it is (jpg, pdf).
    static bool holdsJpegAsIs(const QString& path);
    // A camera's JPEG written as it came (a PDF page embeds it), with the
    // standard Huffman tables put in when the camera left them out.
    static OutputResult writeJpegAsIs(const QByteArray& jpeg, const QString& path);
    // jpeg with the standard Huffman tables when it has none; empty when it
    // is no JPEG.
    static QByteArray withHuffmanTables(const QByteArray& jpeg);
    // Puts bytes at path atomically (temporary file in the same folder, then rename).
    static OutputResult writeFile(const QByteArray& bytes, const QString& path);
};
