/*
 * Wraps a VideoDecoder from MediaCodecs for a virtual camera: open() creates and opens one, and
 * duration() and frameAt() forward to it, giving 0 and a null image while none is open.
 */
#include "cameralib/devices/virtual/videofilesource.h"

#include "cameralib/media/mediacodecs.h"

VideoFileSource::VideoFileSource() = default;
VideoFileSource::~VideoFileSource() = default;

bool VideoFileSource::open(const QString& path, QString* error)
{
    MediaCodecs* codecs = MediaCodecs::get(error);
    if (!codecs)
        return false;
    std::unique_ptr<VideoDecoder> decoder = codecs->createVideoDecoder();
    // On failure m_decoder is left as it was.
    if (!decoder->open(path, error))
        return false;
    m_decoder = std::move(decoder);
    return true;
}

double VideoFileSource::duration() const
{
    return m_decoder ? m_decoder->duration() : 0;
}

QImage VideoFileSource::frameAt(double seconds, const QSize& size)
{
    return m_decoder ? m_decoder->frameAt(seconds, size) : QImage();
}
