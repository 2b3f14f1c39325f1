/*
 * Plays a video file through FFmpeg as a looping picture source. open() builds a Decoder that owns
 * every FFmpeg handle and decodes the first frame, and installs it only when each step succeeds.
 * frameAt() then decodes forward until the shown frame reaches the asked time, rewinding at the
 * end of the file. It scales that frame into a black BGR888 image of the asked size. The decoder
 * remembers the shown frame and size, so a repeated call costs nothing.
 */
#include "cameralib/videofilesource.h"

#include "cameralib/picturestate.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

struct VideoFileSource::Decoder
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    int stream = -1;
    // Seconds per stream timestamp tick; startTime is subtracted so the first frame lands near 0
    // s.
    double timeBase = 0;
    double startTime = 0;
    double duration = 0;
    // Playback seconds where the current loop started, and the last frame shown.
    double loopStart = 0;
    // -1 before any frame is decoded.
    double shownPts = -1;
    QImage shown;
    QSize shownSize;

    // The members are freed in reverse order of use. The FFmpeg free calls accept null, so a
    // Decoder dropped part-way through open() is released too.
    ~Decoder()
    {
        sws_freeContext(sws);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Next decoded frame into `frame`; false at the end of the file or on error.
    bool decodeNext()
    {
        // EAGAIN means the decoder wants more input. Packets are read until a frame comes out, and
        // any other error, including end of stream, ends the call with false.
        for (;;) {
            const int r = avcodec_receive_frame(codec, frame);
            if (r == 0)
                return true;
            if (r != AVERROR(EAGAIN))
                return false;
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                // At end of file a null packet puts the decoder into draining, so its buffered
                // frames still come out before it reports the end.
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            // Packets of other streams, such as audio, are dropped.
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
    }

    bool rewind()
    {
        // Seeks to the keyframe at or before timestamp 0. The flush then drops frames of the old
        // position and leaves the draining state, so decodeNext() works again.
        if (av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        avcodec_flush_buffers(codec);
        return true;
    }

    double ptsSeconds() const
    {
        const int64_t pts = frame->best_effort_timestamp;
        // Example: a time base of 1/90000, start 0 and pts 180000 give 2.0 s. A frame without a
        // timestamp is placed 1/30 s after the last one shown.
        return pts == AV_NOPTS_VALUE ? shownPts + 1.0 / 30 : pts * timeBase - startTime;
    }

    QImage convert(const QSize& size)
    {
        // The picture goes into the area that fitRect gives, clipped to size, and the rest stays
        // black; an empty area gives a null image.
        const QRect fit = fitRect(QSizeF(frame->width, frame->height), QSizeF(size))
                              .toRect()
                              .intersected(QRect(QPoint(0, 0), size));
        if (fit.isEmpty())
            return QImage();
        QImage out(size, QImage::Format_BGR888);
        out.fill(Qt::black);
        // The context is reused while source and target parameters stay the same.
        sws = sws_getCachedContext(
            sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
            fit.width(), fit.height(), AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws)
            return QImage();
        // Points at the fitted area's top-left corner (3 bytes per BGR pixel) with the whole
        // image's stride, so scaling writes only inside that area.
        uint8_t* dst[4] = {out.bits() + fit.top() * out.bytesPerLine() + fit.left() * 3, nullptr,
                           nullptr, nullptr};
        const int dstStride[4] = {int(out.bytesPerLine()), 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
        return out;
    }
};

VideoFileSource::VideoFileSource() = default;
VideoFileSource::~VideoFileSource() = default;

// error must be non-null. On failure m_d is left as it was, because the new decoder is installed
// only at the end.
bool VideoFileSource::open(const QString& path, QString* error)
{
    auto d = std::make_unique<Decoder>();
    const QByteArray file = path.toLocal8Bit();
    if (avformat_open_input(&d->format, file.constData(), nullptr, nullptr) < 0) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    if (avformat_find_stream_info(d->format, nullptr) < 0) {
        *error = QStringLiteral("cannot read the streams of %1").arg(path);
        return false;
    }
    const AVCodec* codec = nullptr;
    d->stream = av_find_best_stream(d->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (d->stream < 0 || !codec) {
        *error = QStringLiteral("%1 holds no video that can be decoded").arg(path);
        return false;
    }
    AVStream* stream = d->format->streams[d->stream];
    d->codec = avcodec_alloc_context3(codec);
    if (!d->codec || avcodec_parameters_to_context(d->codec, stream->codecpar) < 0 ||
        avcodec_open2(d->codec, codec, nullptr) < 0) {
        *error = QStringLiteral("cannot decode the video of %1").arg(path);
        return false;
    }
    d->frame = av_frame_alloc();
    d->packet = av_packet_alloc();
    d->timeBase = av_q2d(stream->time_base);
    if (stream->start_time != AV_NOPTS_VALUE)
        d->startTime = stream->start_time * d->timeBase;
    // Prefers the stream's duration, then the container's, which is in AV_TIME_BASE units;
    // otherwise it stays 0.
    if (stream->duration != AV_NOPTS_VALUE)
        d->duration = stream->duration * d->timeBase;
    else if (d->format->duration != AV_NOPTS_VALUE)
        d->duration = double(d->format->duration) / AV_TIME_BASE;
    if (!d->decodeNext()) {
        *error = QStringLiteral("%1 holds no video frame").arg(path);
        return false;
    }
    d->shownPts = d->ptsSeconds();
    m_d = std::move(d);
    return true;
}

double VideoFileSource::duration() const
{
    return m_d ? m_d->duration : 0;
}

// seconds counts playback across loops. Example: with duration 10 and seconds 10.5, the end of
// file moves loopStart to 10, and after the rewind frames are decoded until one reaches 0.5.
QImage VideoFileSource::frameAt(double seconds, const QSize& size)
{
    if (!m_d)
        return QImage();
    Decoder& d = *m_d;
    // A new size alone forces a fresh conversion of the same frame.
    bool changed = d.shown.isNull() || d.shownSize != size;
    // Show the first frame not earlier than the wanted time; a long jump
    // costs at most a bounded number of decodes.
    for (int guard = 0; d.shownPts < seconds - d.loopStart && guard < 600; ++guard) {
        if (!d.decodeNext()) {
            // With an unknown duration (0), the loop length is the last frame's time plus one
            // frame.
            d.loopStart += std::max(d.duration, d.shownPts + 1.0 / 30);
            if (!d.rewind() || !d.decodeNext())
                return d.shown;
        }
        d.shownPts = d.ptsSeconds();
        changed = true;
    }
    if (changed) {
        // A failed conversion keeps the previous picture and size, so the next call with this size
        // tries again.
        QImage converted = d.convert(size);
        if (!converted.isNull()) {
            d.shown = converted;
            d.shownSize = size;
        }
    }
    return d.shown;
}
