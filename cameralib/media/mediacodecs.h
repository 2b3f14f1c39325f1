#pragma once

#include "cameralib/media/videodecoder.h"
#include "cameralib/media/videoencoder.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

// The codecs that need FFmpeg's and ImageMagick's libraries: recording,
// video files as a virtual camera's desk, and the picture formats Qt lacks.
// Those libraries pull in about a hundred more, which would cost every start
// of the program a tenth of a second, so the codecs live in a library of
// their own (libdivazu_media.so, beside the program) that is loaded the first
// time one of them is needed.
class MediaCodecs
{
public:
    virtual ~MediaCodecs() = default;

    virtual std::unique_ptr<VideoEncoder> createVideoEncoder() = 0;
    virtual std::unique_ptr<VideoDecoder> createVideoDecoder() = 0;
    // format: an ImageMagick format name ("TGA", "SUN"). Any thread.
    virtual QByteArray encodePicture(const QImage& image, const QString& format,
                                     QString* error) = 0;
    virtual QImage decodePicture(const QByteArray& data, const QString& format, QString* error) = 0;

    // The codecs, loaded on the first call from any thread; null, with the
    // reason in error, when their library cannot be loaded.
    static MediaCodecs* get(QString* error);
    // Loads them on a pool thread, so that the first recording or picture
    // that needs them does not wait for the load.
    static void preload();
};

// The library's entry point, an extern "C" function looked up by this name
// after loading it.
using MediaCodecsEntry = MediaCodecs* (*)();
#define DIVAZU_MEDIA_CODECS_ENTRY "divazuMediaCodecsV1"
