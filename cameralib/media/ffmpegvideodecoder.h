/*
 * Declares a VideoDecoder that reads one video stream of a file through FFmpeg's format and codec
 * contexts, reusing a single frame and packet, and converts pictures with a swscale context.
 * Between calls to frameAt it keeps the start of the current loop and the last picture shown, with
 * its time stamp and size.
 */
#pragma once

#include "cameralib/media/videodecoder.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// Video files through FFmpeg, converted with swscale.
class FfmpegVideoDecoder : public VideoDecoder
{
public:
    FfmpegVideoDecoder() = default;
    ~FfmpegVideoDecoder() override;
    // Copying is deleted, so each set of raw FFmpeg pointers belongs to exactly one object.
    FfmpegVideoDecoder(const FfmpegVideoDecoder&) = delete;
    FfmpegVideoDecoder& operator=(const FfmpegVideoDecoder&) = delete;

    bool open(const QString& path, QString* error) override;
    QImage frameAt(double seconds, const QSize& size) override;
    double duration() const override { return m_duration; }

private:
    bool decodeNext();
    bool rewind();
    double ptsSeconds() const;
    QImage convert(const QSize& size);

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_sws = nullptr;
    int m_stream = -1;
    double m_timeBase = 0;
    double m_startTime = 0;
    double m_duration = 0;
    // Playback seconds where the current loop started, and the last frame shown.
    double m_loopStart = 0;
    double m_shownPts = -1;
    QImage m_shown;
    QSize m_shownSize;
};
