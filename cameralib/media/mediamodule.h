#pragma once

#include "cameralib/media/mediacodecs.h"

// The codecs this library provides to the camera library, which loads it.
class MediaModule : public MediaCodecs
{
public:
    std::unique_ptr<VideoEncoder> createVideoEncoder() override;
    std::unique_ptr<VideoDecoder> createVideoDecoder() override;
    QByteArray encodePicture(const QImage& image, const QString& format, QString* error) override;
    QImage decodePicture(const QByteArray& data, const QString& format, QString* error) override;
};

extern "C" __attribute__((visibility("default"))) MediaCodecs* divazuMediaCodecsV1();
