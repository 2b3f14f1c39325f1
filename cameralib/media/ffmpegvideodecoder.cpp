/*
 * Plays a video file as a source of still frames. open finds the best video stream, sets up its
 * decoder and decodes the first frame. frameAt then decodes forward to the wanted time and scales
 * that frame into a centred BGR picture. Past the end it rewinds and keeps counting time across
 * loops, so the video repeats. The last converted picture is kept, so a call that needs no new
 * frame at the same size returns it unchanged.
 */
#include "cameralib/media/ffmpegvideodecoder.h"

#include <QRect>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

FfmpegVideoDecoder::~FfmpegVideoDecoder()
{
    // open may stop partway, and these FFmpeg frees treat members never allocated as nothing to
    // free.
    sws_freeContext(m_sws);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
}

bool FfmpegVideoDecoder::open(const QString& path, QString* error)
{
    // Only FFmpeg messages of error level or worse are logged; the level applies to the whole
    // process.
    av_log_set_level(AV_LOG_ERROR);
    const QByteArray file = path.toLocal8Bit();
    if (avformat_open_input(&m_format, file.constData(), nullptr, nullptr) < 0) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    if (avformat_find_stream_info(m_format, nullptr) < 0) {
        *error = QStringLiteral("cannot read the streams of %1").arg(path);
        return false;
    }
    const AVCodec* codec = nullptr;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (m_stream < 0 || !codec) {
        *error = QStringLiteral("%1 holds no video that can be decoded").arg(path);
        return false;
    }
    AVStream* stream = m_format->streams[m_stream];
    m_codec = avcodec_alloc_context3(codec);
    if (!m_codec || avcodec_parameters_to_context(m_codec, stream->codecpar) < 0 ||
        avcodec_open2(m_codec, codec, nullptr) < 0) {
        *error = QStringLiteral("cannot decode the video of %1").arg(path);
        return false;
    }
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    m_timeBase = av_q2d(stream->time_base);
    if (stream->start_time != AV_NOPTS_VALUE)
        m_startTime = stream->start_time * m_timeBase;
    // The stream's duration is used first, else the container's, which is in AV_TIME_BASE units
    // (microseconds).
    if (stream->duration != AV_NOPTS_VALUE)
        m_duration = stream->duration * m_timeBase;
    else if (m_format->duration != AV_NOPTS_VALUE)
        m_duration = double(m_format->duration) / AV_TIME_BASE;
    // Decoding one frame now proves the file playable and gives frameAt a frame to show.
    if (!decodeNext()) {
        *error = QStringLiteral("%1 holds no video frame").arg(path);
        return false;
    }
    m_shownPts = ptsSeconds();
    return true;
}

QImage FfmpegVideoDecoder::frameAt(double seconds, const QSize& size)
{
    if (!m_frame)
        return QImage();
    bool changed = m_shown.isNull() || m_shownSize != size;
    // Show the first frame not earlier than the wanted time; a long jump
    // costs at most a bounded number of decodes.
    for (int guard = 0; m_shownPts < seconds - m_loopStart && guard < 600; ++guard) {
        if (!decodeNext()) {
            // With an unknown or short duration, a loop still lasts at least until the last
            // frame's time plus one frame at 30 a second.
            m_loopStart += std::max(m_duration, m_shownPts + 1.0 / 30);
            if (!rewind() || !decodeNext())
                return m_shown;
        }
        m_shownPts = ptsSeconds();
        changed = true;
    }
    if (changed) {
        QImage converted = convert(size);
        if (!converted.isNull()) {
            m_shown = converted;
            m_shownSize = size;
        }
    }
    return m_shown;
}

bool FfmpegVideoDecoder::decodeNext()
{
    for (;;) {
        const int r = avcodec_receive_frame(m_codec, m_frame);
        if (r == 0)
            return true;
        if (r != AVERROR(EAGAIN))
            return false;
        const int read = av_read_frame(m_format, m_packet);
        // At the end of the file, a null packet puts the decoder into draining, so the frames it
        // still holds come out before receive reports the end.
        if (read < 0) {
            avcodec_send_packet(m_codec, nullptr);
            continue;
        }
        // Packets of other streams are dropped.
        if (m_packet->stream_index == m_stream)
            avcodec_send_packet(m_codec, m_packet);
        av_packet_unref(m_packet);
    }
}

bool FfmpegVideoDecoder::rewind()
{
    if (av_seek_frame(m_format, m_stream, 0, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(m_codec);
    return true;
}

double FfmpegVideoDecoder::ptsSeconds() const
{
    const int64_t pts = m_frame->best_effort_timestamp;
    // A frame without a time is taken to follow the last one by 1/30 s. With time base 1/90000 and
    // start 0, pts 180000 gives 2.0 s.
    return pts == AV_NOPTS_VALUE ? m_shownPts + 1.0 / 30 : pts * m_timeBase - m_startTime;
}

QImage FfmpegVideoDecoder::convert(const QSize& size)
{
    if (m_frame->width <= 0 || m_frame->height <= 0 || size.isEmpty())
        return QImage();
    // The frame's aspect, as large as fits, centred.
    const QSizeF shown =
        QSizeF(m_frame->width, m_frame->height).scaled(QSizeF(size), Qt::KeepAspectRatio);
    // A 1920x1080 frame in a 640x480 picture fills 640x360 from (0, 60), leaving black bars above
    // and below.
    const QRect fit =
        QRectF(QPointF((size.width() - shown.width()) / 2, (size.height() - shown.height()) / 2),
               shown)
            .toRect()
            .intersected(QRect(QPoint(0, 0), size));
    if (fit.isEmpty())
        return QImage();
    QImage out(size, QImage::Format_BGR888);
    if (out.isNull())
        return QImage();
    out.fill(Qt::black);
    m_sws = sws_getCachedContext(
        m_sws, m_frame->width, m_frame->height, static_cast<AVPixelFormat>(m_frame->format),
        fit.width(), fit.height(), AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_sws)
        return QImage();
    // Only the first plane is used: the output pointer starts at the fit rectangle's corner and
    // steps by whole rows of out.
    uint8_t* dst[4] = {out.bits() + fit.top() * out.bytesPerLine() + fit.left() * 3, nullptr,
                       nullptr, nullptr};
    const int dstStride[4] = {int(out.bytesPerLine()), 0, 0, 0};
    sws_scale(m_sws, m_frame->data, m_frame->linesize, 0, m_frame->height, dst, dstStride);
    return out;
}
