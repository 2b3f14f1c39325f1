#pragma once

#include "cameralib/outputs/outputresult.h"

#include <QImage>
#include <QSize>
#include <QString>

// Rewrites picture files in place, keeping their format; the new file
// replaces the old one atomically, and on any failure the old one stays.
class ImageFileOps
{
public:
    static QImage read(const QString& path, QString* error);
    // Area averaging when shrinking, Lanczos when enlarging.
    static QImage resampled(const QImage& image, const QSize& size);

    // image resampled to size (unless size is empty), then turned by
    // degrees; null with error set for a size or an angle that resample()
    // and rotate() refuse.
    static QImage resampledAndTurned(const QImage& image, const QSize& size, int degrees,
                                     QString* error);

    static OutputResult resample(const QString& path, const QSize& size);
    // Quarter turns only (90, 180, 270, also negative or beyond 360); any
    // other angle leaves the file alone and fails; a full turn does nothing.
    static OutputResult rotate(const QString& path, int degrees);
};
