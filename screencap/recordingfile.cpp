#include "screencap/recordingfile.h"

#include "screencap/audiocapture.h"
#include "screencap/averror.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/hal/hal.hpp>

#include <cstring>

namespace {

constexpr int kMaxWidth = 1920;
constexpr int kMaxHeight = 1080;
// A key frame, and so a fragment of the file, every this many seconds.
constexpr int kFragmentSeconds = 2;
// OpenCV's index of U in a two-plane picture: NV12 has U first.
constexpr int kNv12ChromaOrder = 1;

} // namespace

QSize RecordingFile::videoSize(const QSize& source)
{
    if (source.width() <= kMaxWidth && source.height() <= kMaxHeight)
        return QSize(source.width() & ~1, source.height() & ~1);
    const double scale =
        std::min(double(kMaxWidth) / source.width(), double(kMaxHeight) / source.height());
    return QSize(std::max(2, int(source.width() * scale) & ~1),
                 std::max(2, int(source.height() * scale) & ~1));
}

RecordingFile::~RecordingFile()
{
    finish();
    av_packet_free(&m_packet);
    av_frame_free(&m_picture);
    av_frame_free(&m_sound);
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    if (m_format) {
        avio_closep(&m_format->pb);
        avformat_free_context(m_format);
    }
}

QString RecordingFile::writeFailed(int code) const
{
    return QStringLiteral("cannot write %1: %2").arg(m_path, avErrorText(code));
}

QString RecordingFile::open(const QString& path, const Format& format)
{
    m_path = path;
    av_log_set_level(AV_LOG_ERROR);
    const QByteArray file = path.toLocal8Bit();
    if (avformat_alloc_output_context2(&m_format, nullptr, "mp4", file.constData()) < 0)
        return QStringLiteral("no MP4 writer");
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264)
        return QStringLiteral("no H.264 encoder");
    const QSize size = videoSize(format.source);
    m_videoStream = avformat_new_stream(m_format, nullptr);
    m_video = avcodec_alloc_context3(h264);
    if (!m_videoStream || !m_video)
        return QStringLiteral("out of memory");
    m_video->width = size.width();
    m_video->height = size.height();
    // The encoder works in NV12: pictures come in that way, without a copy
    // that reorders the chroma.
    m_video->pix_fmt = AV_PIX_FMT_NV12;
    m_video->time_base = AVRational{1, format.frameRate};
    m_video->framerate = AVRational{format.frameRate, 1};
    m_video->gop_size = kFragmentSeconds * format.frameRate;
    m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(m_video->priv_data, "preset", "ultrafast", 0);
    // Screen text stays sharp at this quantiser; no look-ahead, so the first
    // picture reaches the file at once.
    av_opt_set_int(m_video->priv_data, "qp", 23, 0);
    av_opt_set(m_video->priv_data, "tune", "zerolatency", 0);
    // Two threads: capture and conversion take the rest of a core.
    m_video->thread_count = 2;
    int rc = avcodec_open2(m_video, h264, nullptr);
    if (rc < 0)
        return QStringLiteral("cannot start the video encoder: %1").arg(avErrorText(rc));
    avcodec_parameters_from_context(m_videoStream->codecpar, m_video);
    m_videoStream->time_base = m_video->time_base;

    if (format.audio) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac)
            return QStringLiteral("no AAC encoder");
        m_audioStream = avformat_new_stream(m_format, nullptr);
        m_audio = avcodec_alloc_context3(aac);
        if (!m_audioStream || !m_audio)
            return QStringLiteral("out of memory");
        m_audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_audio->sample_rate = AudioCapture::kSampleRate;
        av_channel_layout_default(&m_audio->ch_layout, AudioCapture::kChannels);
        m_audio->bit_rate = 128000;
        m_audio->time_base = AVRational{1, AudioCapture::kSampleRate};
        m_audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The fast coder: a voice at 128 kbit/s sounds the same, at half the
        // time of the default one.
        av_opt_set(m_audio->priv_data, "aac_coder", "fast", 0);
        rc = avcodec_open2(m_audio, aac, nullptr);
        if (rc < 0)
            return QStringLiteral("cannot start the sound encoder: %1").arg(avErrorText(rc));
        avcodec_parameters_from_context(m_audioStream->codecpar, m_audio);
        m_audioStream->time_base = m_audio->time_base;
        m_sound = av_frame_alloc();
        if (!m_sound)
            return QStringLiteral("out of memory");
        m_sound->format = m_audio->sample_fmt;
        m_sound->sample_rate = m_audio->sample_rate;
        m_sound->nb_samples = m_audio->frame_size;
        av_channel_layout_copy(&m_sound->ch_layout, &m_audio->ch_layout);
        if (av_frame_get_buffer(m_sound, 0) < 0)
            return QStringLiteral("out of memory");
    }

    // The conversion runs on the recording's thread alone: OpenCV's pool of
    // threads costs more in waking and waiting than a changed part of the
    // screen takes to convert (this program uses OpenCV for nothing else).
    cv::setNumThreads(0);

    // Every packet goes to the file at once: a crash loses at most the
    // fragment being built.
    m_format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    rc = avio_open(&m_format->pb, file.constData(), AVIO_FLAG_WRITE);
    if (rc < 0)
        return writeFailed(rc);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    rc = avformat_write_header(m_format, &options);
    av_dict_free(&options);
    if (rc < 0)
        return writeFailed(rc);
    m_headerWritten = true;

    m_picture = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_picture || !m_packet)
        return QStringLiteral("out of memory");
    m_picture->format = AV_PIX_FMT_NV12;
    m_picture->width = size.width();
    m_picture->height = size.height();
    // The conversion writes both planes with one line step.
    if (av_frame_get_buffer(m_picture, 0) < 0 || m_picture->linesize[0] != m_picture->linesize[1])
        return QStringLiteral("out of memory");
    return {};
}

QString RecordingFile::writeVideo(const ScreenPicture& picture, qint64 index)
{
    if (!m_picture)
        return {};
    const int w = m_picture->width, h = m_picture->height;
    const QRect whole(0, 0, w, h);
    if (picture.changed || !m_hasPicture) {
        const bool scaled = picture.width != w || picture.height != h;
        m_pendingDirty |= !m_hasPicture || scaled || picture.dirty.isNull()
                              ? whole
                              : picture.dirty.intersected(whole);
    }
    if (index <= m_lastIndex)
        return {};
    if (!m_pendingDirty.isEmpty()) {
        // The encoder may still hold the last picture: then this gives a
        // buffer of its own with the same content.
        if (av_frame_make_writable(m_picture) < 0)
            return QStringLiteral("out of memory");
        const cv::Mat source(picture.height, picture.width, CV_8UC4,
                             const_cast<uint8_t*>(picture.data), size_t(picture.bytesPerLine));
        const uint8_t* pixels = picture.data;
        size_t pixelsStep = size_t(picture.bytesPerLine);
        if (source.cols != w || source.rows != h) {
            // A screen above 1080p: whole blocks of pixels averaged.
            cv::resize(source, m_fitted, cv::Size(w, h), 0, 0, cv::INTER_AREA);
            pixels = m_fitted.ptr();
            pixelsStep = m_fitted.step;
        }
        // Only what changed, widened to whole 2×2 blocks of the chroma planes,
        // straight into the encoder's own NV12 layout (BT.601, video range).
        const int left = m_pendingDirty.left() & ~1;
        const int top = m_pendingDirty.top() & ~1;
        const int right = std::min(w, (m_pendingDirty.right() + 2) & ~1);
        const int bottom = std::min(h, (m_pendingDirty.bottom() + 2) & ~1);
        const size_t step = size_t(m_picture->linesize[0]);
        cv::hal::cvtBGRtoTwoPlaneYUV(pixels + size_t(top) * pixelsStep + size_t(left) * 4,
                                     pixelsStep, m_picture->data[0] + size_t(top) * step + left,
                                     m_picture->data[1] + size_t(top / 2) * step + left, step,
                                     right - left, bottom - top, 4, false, kNv12ChromaOrder);
        m_pendingDirty = QRect();
        m_hasPicture = true;
    }
    m_picture->pts = index;
    m_lastIndex = index;
    const int rc = avcodec_send_frame(m_video, m_picture);
    if (rc < 0)
        return QStringLiteral("video encoder failed: %1").arg(avErrorText(rc));
    return drain(m_video, m_videoStream);
}

QString RecordingFile::writeAudio(const float* samples, int frames)
{
    if (!m_audio)
        return {};
    m_pendingSound.insert(m_pendingSound.end(), samples,
                          samples + size_t(frames) * AudioCapture::kChannels);
    const size_t frameSamples = size_t(m_audio->frame_size) * AudioCapture::kChannels;
    while (m_pendingSound.size() >= frameSamples) {
        const QString error = encodeAudioFrame();
        if (!error.isEmpty())
            return error;
    }
    return {};
}

QString RecordingFile::encodeAudioFrame()
{
    const int frameSize = m_audio->frame_size;
    const size_t frameSamples = size_t(frameSize) * AudioCapture::kChannels;
    if (m_pendingSound.size() < frameSamples)
        m_pendingSound.resize(frameSamples, 0.0f);
    if (av_frame_make_writable(m_sound) < 0)
        return QStringLiteral("out of memory");
    auto* left = reinterpret_cast<float*>(m_sound->data[0]);
    auto* right = reinterpret_cast<float*>(m_sound->data[1]);
    for (int i = 0; i < frameSize; ++i) {
        left[i] = m_pendingSound[size_t(i) * 2];
        right[i] = m_pendingSound[size_t(i) * 2 + 1];
    }
    m_pendingSound.erase(m_pendingSound.begin(), m_pendingSound.begin() + ptrdiff_t(frameSamples));
    m_sound->pts = m_audioPts;
    m_audioPts += frameSize;
    m_audioFrames += frameSize;
    const int rc = avcodec_send_frame(m_audio, m_sound);
    if (rc < 0)
        return QStringLiteral("sound encoder failed: %1").arg(avErrorText(rc));
    return drain(m_audio, m_audioStream);
}

QString RecordingFile::drain(AVCodecContext* codec, AVStream* stream)
{
    for (;;) {
        int rc = avcodec_receive_packet(codec, m_packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return {};
        if (rc < 0)
            return QStringLiteral("encoder failed: %1").arg(avErrorText(rc));
        av_packet_rescale_ts(m_packet, codec->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        // MP4 keeps each stream's samples apart: no interleaving buffer, so
        // nothing waits in memory for the other stream.
        rc = av_write_frame(m_format, m_packet);
        av_packet_unref(m_packet);
        if (rc >= 0 && m_format->pb->error < 0)
            rc = m_format->pb->error;
        if (rc < 0)
            return writeFailed(rc);
    }
}

qint64 RecordingFile::size() const
{
    return m_format && m_format->pb ? avio_tell(m_format->pb) : 0;
}

QString RecordingFile::finish()
{
    if (m_finished)
        return {};
    m_finished = true;
    QString error;
    if (m_video && avcodec_is_open(m_video) && m_picture && m_headerWritten) {
        avcodec_send_frame(m_video, nullptr);
        error = drain(m_video, m_videoStream);
    }
    if (m_audio && avcodec_is_open(m_audio) && m_sound && m_headerWritten && error.isEmpty()) {
        if (!m_pendingSound.empty())
            error = encodeAudioFrame();
        avcodec_send_frame(m_audio, nullptr);
        if (error.isEmpty())
            error = drain(m_audio, m_audioStream);
    }
    if (m_headerWritten) {
        const int rc = av_write_trailer(m_format);
        if (error.isEmpty() && (rc < 0 || m_format->pb->error < 0))
            error = writeFailed(rc < 0 ? rc : m_format->pb->error);
    }
    if (m_format && m_format->pb) {
        const int rc = avio_closep(&m_format->pb);
        if (error.isEmpty() && rc < 0)
            error = writeFailed(rc);
    }
    return error;
}
