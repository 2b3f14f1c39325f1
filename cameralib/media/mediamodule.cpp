/*
 * Implements MediaCodecs inside the codec library: video encoders and decoders come from the
 * FFmpeg classes, pictures from MagickPictures, and the exported divazuMediaCodecsV1 hands out one
 * static instance.
 */
#include "cameralib/media/mediamodule.h"

#include "cameralib/media/ffmpegvideodecoder.h"
#include "cameralib/media/ffmpegvideoencoder.h"
#include "cameralib/media/magickpictures.h"

std::unique_ptr<VideoEncoder> MediaModule::createVideoEncoder()
{
    return std::make_unique<FfmpegVideoEncoder>();
}

std::unique_ptr<VideoDecoder> MediaModule::createVideoDecoder()
{
    return std::make_unique<FfmpegVideoDecoder>();
}

QByteArray MediaModule::encodePicture(const QImage& image, const QString& format, QString* error)
{
    return MagickPictures::encode(image, format, error);
}

QImage MediaModule::decodePicture(const QByteArray& data, const QString& format, QString* error)
{
    return MagickPictures::decode(data, format, error);
}

MediaCodecs* divazuMediaCodecsV1()
{
    // Every call returns this same object, which lives until the process ends.
    static MediaModule codecs;
    return &codecs;
}
