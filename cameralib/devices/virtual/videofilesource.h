#pragma once

#include <QImage>
#include <QString>

#include <memory>

class VideoDecoder;

// A video file played as a virtual camera's desk, endlessly: at its end it
// starts again from the beginning.
class VideoFileSource
{
public:
    VideoFileSource();
    ~VideoFileSource();
    VideoFileSource(const VideoFileSource&) = delete;
    VideoFileSource& operator=(const VideoFileSource&) = delete;

    // False (with the reason in error) when the file holds no decodable video.
    bool open(const QString& path, QString* error);
    // The picture at `seconds` since the start of the playback (only forward
    // steps are cheap; time wraps around the video's length), fitted into
    // size on a black ground, Format_BGR888. Null when decoding fails.
    QImage frameAt(double seconds, const QSize& size);
    // Length in seconds, 0 before the first loop when the file does not say.
    double duration() const;

private:
    std::unique_ptr<VideoDecoder> m_decoder;
};
