#include "cameralib/media/ffmpegvideoencoder.h"

#include "cameralib/outputs/recorder.h"

#include <QFileInfo>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace {

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// The largest even-sized rectangle of the picture's aspect inside the video,
// centred on even coordinates so the chroma planes line up.
QRect fitted(const QSize& picture, const QSize& video)
{
    const double scale = std::min(double(video.width()) / picture.width(),
                                  double(video.height()) / picture.height());
    const int w = std::max(2, int(picture.width() * scale) & ~1);
    const int h = std::max(2, int(picture.height() * scale) & ~1);
    return QRect(((video.width() - w) / 2) & ~1, ((video.height() - h) / 2) & ~1, w, h);
}

} // namespace

FfmpegVideoEncoder::~FfmpegVideoEncoder()
{
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
    if (m_format) {
        avio_closep(&m_format->pb);
        avformat_free_context(m_format);
    }
}

QString FfmpegVideoEncoder::open(const QString& path, const QSize& size, bool* fileCreated)
{
    *fileCreated = false;
    // FFmpeg's notes go to stderr; failures come back as results instead.
    av_log_set_level(AV_LOG_ERROR);
    const bool mp4 = QFileInfo(path).suffix().toLower() == QLatin1String("mp4");
    const QByteArray file = path.toLocal8Bit();
    const char* container = mp4 ? "mp4" : "asf";
    if (avformat_alloc_output_context2(&m_format, nullptr, container, file.constData()) < 0)
        return QStringLiteral("no %1 writer").arg(QLatin1String(container));
    const AVCodec* encoder =
        mp4 ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder(AV_CODEC_ID_WMV2);
    if (!encoder)
        return QStringLiteral("no %1 encoder").arg(mp4 ? "H.264" : "WMV2");
    m_stream = avformat_new_stream(m_format, nullptr);
    m_codec = avcodec_alloc_context3(encoder);
    if (!m_stream || !m_codec)
        return QStringLiteral("out of memory");
    m_codec->width = size.width();
    m_codec->height = size.height();
    m_codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // Milliseconds: the capture clock decides when each picture shows.
    m_codec->time_base = AVRational{1, 1000};
    m_codec->framerate = AVRational{Recorder::kNominalFrameRate, 1};
    // A key frame, and so an MP4 fragment, every two seconds.
    m_codec->gop_size = 2 * Recorder::kNominalFrameRate;
    if (mp4) {
        av_opt_set(m_codec->priv_data, "preset", "ultrafast", 0);
        // A fixed quantiser: it spends a third less CPU than x264's default
        // constant-quality control, which analyses every picture at half
        // size first, for files of about the same size and look; and no rate
        // control reads the millisecond time base as a frame rate.
        av_opt_set_int(m_codec->priv_data, "qp", 20, 0);
        // One thread encodes 1080p30 at twice the pace needed here and
        // spends a sixth less CPU than x264's frame threads, whose
        // hand-overs cost more than they save at this preset.
        m_codec->thread_count = 1;
    } else {
        // A fixed quantiser: rate control would read the millisecond time
        // base as a thousand pictures a second.
        m_codec->flags |= AV_CODEC_FLAG_QSCALE;
        m_codec->global_quality = FF_QP2LAMBDA * 4;
    }
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(m_codec, encoder, nullptr);
    if (rc < 0)
        return QStringLiteral("cannot start the encoder: %1").arg(avError(rc));
    avcodec_parameters_from_context(m_stream->codecpar, m_codec);
    m_stream->time_base = m_codec->time_base;
    // Hand every packet to the file at once: a crash loses at most the
    // fragment being built.
    m_format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    rc = avio_open(&m_format->pb, file.constData(), AVIO_FLAG_WRITE);
    if (rc < 0)
        return QStringLiteral("cannot write %1: %2").arg(path, avError(rc));
    *fileCreated = true;
    AVDictionary* options = nullptr;
    if (mp4)
        av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    rc = avformat_write_header(m_format, &options);
    av_dict_free(&options);
    if (rc < 0)
        return QStringLiteral("cannot write %1: %2").arg(path, avError(rc));
    m_headerWritten = true;

    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet)
        return QStringLiteral("out of memory");
    m_frame->format = m_codec->pix_fmt;
    m_frame->width = m_codec->width;
    m_frame->height = m_codec->height;
    rc = av_frame_get_buffer(m_frame, 0);
    if (rc < 0)
        return QStringLiteral("out of memory");
    return {};
}

QString FfmpegVideoEncoder::encode(const QImage& input, qint64 timeUs, bool* skipped)
{
    *skipped = false;
    if (m_firstUs < 0)
        m_firstUs = timeUs;
    const int64_t pts = (timeUs - m_firstUs + 500) / 1000;
    if (pts <= m_lastPts || input.isNull()) {
        *skipped = true;
        return {};
    }
    QImage picture = input;
    if (picture.format() != QImage::Format_BGR888 && picture.format() != QImage::Format_RGB888)
        picture = picture.convertToFormat(QImage::Format_BGR888);
    if (picture.isNull())
        return QStringLiteral("out of memory");

    // The encoder may still hold the last picture: then this gives a new
    // buffer with the old content, borders included.
    int rc = av_frame_make_writable(m_frame);
    if (rc < 0)
        return QStringLiteral("out of memory");
    if (picture.size() != m_sourceSize || picture.format() != m_sourceFormat) {
        m_sourceSize = picture.size();
        m_sourceFormat = picture.format();
        m_target = fitted(m_sourceSize, QSize(m_frame->width, m_frame->height));
        ptrdiff_t lines[4] = {m_frame->linesize[0], m_frame->linesize[1], m_frame->linesize[2], 0};
        av_image_fill_black(m_frame->data, lines, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG,
                            m_frame->width, m_frame->height);
    }

    const int w = m_target.width();
    const int h = m_target.height();
    const cv::Mat source(picture.height(), picture.width(), CV_8UC3,
                         const_cast<uchar*>(picture.constBits()), size_t(picture.bytesPerLine()));
    cv::Mat sized = source;
    if (source.cols != w || source.rows != h) {
        // Shrinking, as a 4K camera into 1080p, averages whole blocks of
        // pixels; the rare enlargement is bilinear.
        cv::resize(source, m_fitted, cv::Size(w, h), 0, 0,
                   w < source.cols ? cv::INTER_AREA : cv::INTER_LINEAR);
        sized = m_fitted;
    }
    // BT.601 in the video range, as FFmpeg's own conversion gives, at about a
    // third of its cost. The result is one block: Y, then U, then V.
    cv::cvtColor(sized, m_yuv,
                 picture.format() == QImage::Format_BGR888 ? cv::COLOR_BGR2YUV_I420
                                                           : cv::COLOR_RGB2YUV_I420);
    const uchar* yPlane = m_yuv.ptr();
    const uchar* uPlane = yPlane + size_t(w) * h;
    const uchar* vPlane = uPlane + size_t(w / 2) * (h / 2);
    const int x = m_target.x(), y = m_target.y();
    for (int row = 0; row < h; ++row)
        std::memcpy(m_frame->data[0] + (y + row) * m_frame->linesize[0] + x,
                    yPlane + size_t(row) * w, size_t(w));
    for (int row = 0; row < h / 2; ++row) {
        std::memcpy(m_frame->data[1] + (y / 2 + row) * m_frame->linesize[1] + x / 2,
                    uPlane + size_t(row) * (w / 2), size_t(w / 2));
        std::memcpy(m_frame->data[2] + (y / 2 + row) * m_frame->linesize[2] + x / 2,
                    vPlane + size_t(row) * (w / 2), size_t(w / 2));
    }

    m_frame->pts = pts;
    m_frame->quality = m_codec->global_quality;
    m_lastPts = pts;
    rc = avcodec_send_frame(m_codec, m_frame);
    if (rc < 0)
        return QStringLiteral("encoder failed: %1").arg(avError(rc));
    return drain();
}

QString FfmpegVideoEncoder::drain()
{
    for (;;) {
        int rc = avcodec_receive_packet(m_codec, m_packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return {};
        if (rc < 0)
            return QStringLiteral("encoder failed: %1").arg(avError(rc));
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        rc = av_interleaved_write_frame(m_format, m_packet);
        if (rc >= 0 && m_format->pb->error < 0)
            rc = m_format->pb->error;
        if (rc < 0)
            return QStringLiteral("cannot write %1: %2")
                .arg(QString::fromLocal8Bit(m_format->url), avError(rc));
    }
}

QString FfmpegVideoEncoder::finish()
{
    if (m_finished)
        return {};
    m_finished = true;
    QString error;
    if (m_codec && avcodec_is_open(m_codec) && m_frame) {
        avcodec_send_frame(m_codec, nullptr);
        error = drain();
    }
    if (m_headerWritten) {
        const int rc = av_write_trailer(m_format);
        if (error.isEmpty() && (rc < 0 || m_format->pb->error < 0))
            error = QStringLiteral("cannot write %1: %2")
                        .arg(QString::fromLocal8Bit(m_format->url),
                             avError(rc < 0 ? rc : m_format->pb->error));
    }
    if (m_format && m_format->pb) {
        const int rc = avio_closep(&m_format->pb);
        if (error.isEmpty() && rc < 0)
            error = QStringLiteral("cannot write %1: %2")
                        .arg(QString::fromLocal8Bit(m_format->url), avError(rc));
    }
    return error;
}
