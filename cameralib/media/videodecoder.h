#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// A video file played endlessly: at its end it starts again from the
// beginning. Used by one thread at a time.
class VideoDecoder
{
public:
    virtual ~VideoDecoder() = default;

    // False (with the reason in error) when the file holds no decodable video.
    virtual bool open(const QString& path, QString* error) = 0;
    // The picture at `seconds` since the start of the playback, fitted into
    // size on a black ground, Format_BGR888. Null when decoding fails.
    virtual QImage frameAt(double seconds, const QSize& size) = 0;
    // Length in seconds, 0 when the file does not say.
    virtual double duration() const = 0;
};
