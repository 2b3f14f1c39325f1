/*
 * Writes presented pictures into a WMV/ASF or fragmented MP4 file on a worker thread. start()
 * opens the encoder on the calling thread, then launches run(). push() queues pictures and capture
 * times under m_mutex and drops any that arrive while the queue is full. run() passes each through
 * the prepare callback when one is set, and RecorderEncoder fits it into the video frame, converts
 * it to YUV 4:2:0, stamps it in milliseconds and writes packets. stop() ends intake, lets run()
 * encode what is queued and finish the file, joins, and caches one result that every later call
 * returns. On an error fail() logs it at once, ends intake and discards the queue.
 */
#include "cameralib/recorder.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRect>

#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

Q_LOGGING_CATEGORY(lcRecorder, "divazu.cameralib.recorder")

namespace {

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

bool isMp4(const QString& path)
{
    // Any other suffix that isSupported accepts (wmv, asf) goes to the ASF writer.
    return QFileInfo(path).suffix().toLower() == QLatin1String("mp4");
}

// The largest even-sized rectangle of the picture's aspect inside the video,
// centred on even coordinates so the chroma planes line up.
QRect fitted(const QSize& picture, const QSize& video)
{
    // 1000x750 into a 640x360 video: scale min(0.64, 0.48) = 0.48, so w=480, h=360, x=80, y=0.
    const double scale = std::min(double(video.width()) / picture.width(),
                                  double(video.height()) / picture.height());
    // &~1 rounds down to even; at least 2 so the half-size chroma planes never vanish.
    const int w = std::max(2, int(picture.width() * scale) & ~1);
    const int h = std::max(2, int(picture.height() * scale) & ~1);
    return QRect(((video.width() - w) / 2) & ~1, ((video.height() - h) / 2) & ~1, w, h);
}

} // namespace

// The FFmpeg side of one recording; used by the encoder thread only (and by
// start() before that thread exists).
struct RecorderEncoder
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    QSize sourceSize;
    QImage::Format sourceFormat = QImage::Format_Invalid;
    QRect target;
    bool areaShrink = false;
    QImage shrunk;
    std::vector<uint8_t> paddedRow;
    // Capture time of the first picture; every pts counts milliseconds from it, and lastPts of -1
    // lets the first pts of 0 through.
    qint64 firstUs = -1;
    int64_t lastPts = -1;
    bool headerWritten = false;
    // Makes finish() run once, whether called from run() or not.
    bool finished = false;

    ~RecorderEncoder()
    {
        // The free calls accept null, so an encoder that failed partway through open() can still
        // be destroyed.
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            // The I/O context is closed first because freeing the format context does not close
            // it.
            avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    QString open(const QString& path, const QSize& size)
    {
        const bool mp4 = isMp4(path);
        const QByteArray file = path.toLocal8Bit();
        const char* container = mp4 ? "mp4" : "asf";
        if (avformat_alloc_output_context2(&format, nullptr, container, file.constData()) < 0)
            return QStringLiteral("no %1 writer").arg(QLatin1String(container));
        const AVCodec* encoder =
            mp4 ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder(AV_CODEC_ID_WMV2);
        if (!encoder)
            return QStringLiteral("no %1 encoder").arg(mp4 ? "H.264" : "WMV2");
        stream = avformat_new_stream(format, nullptr);
        codec = avcodec_alloc_context3(encoder);
        if (!stream || !codec)
            return QStringLiteral("out of memory");
        // videoSizeFor gives even sizes, which 4:2:0 needs.
        codec->width = size.width();
        codec->height = size.height();
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        // Milliseconds: the capture clock decides when each picture shows.
        codec->time_base = AVRational{1, 1000};
        codec->framerate = AVRational{Recorder::kNominalFrameRate, 1};
        // A key frame, and so an MP4 fragment, every two seconds.
        codec->gop_size = 2 * Recorder::kNominalFrameRate;
        if (mp4) {
            av_opt_set(codec->priv_data, "preset", "ultrafast", 0);
            // One thread encodes 1080p30 at twice the pace needed here and
            // spends a sixth less CPU than x264's frame threads, whose
            // hand-overs cost more than they save at this preset.
            codec->thread_count = 1;
        } else {
            // A fixed quantiser: rate control would read the millisecond time
            // base as a thousand pictures a second.
            codec->flags |= AV_CODEC_FLAG_QSCALE;
            codec->global_quality = FF_QP2LAMBDA * 4;
        }
        // Containers that want codec headers up front get them in extradata instead of in the
        // stream.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int rc = avcodec_open2(codec, encoder, nullptr);
        if (rc < 0)
            return QStringLiteral("cannot start the encoder: %1").arg(avError(rc));
        avcodec_parameters_from_context(stream->codecpar, codec);
        stream->time_base = codec->time_base;
        // Hand every packet to the file at once: a crash loses at most the
        // fragment being built.
        format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
        rc = avio_open(&format->pb, file.constData(), AVIO_FLAG_WRITE);
        if (rc < 0)
            return QStringLiteral("cannot write %1: %2").arg(path, avError(rc));
        AVDictionary* options = nullptr;
        // empty_moov writes the header boxes at the start and frag_keyframe starts a fragment at
        // each key frame, so the file plays without a trailer.
        if (mp4)
            av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
        rc = avformat_write_header(format, &options);
        av_dict_free(&options);
        if (rc < 0)
            return QStringLiteral("cannot write %1: %2").arg(path, avError(rc));
        // From here on finish() writes a trailer, even if allocation below fails.
        headerWritten = true;

        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!frame || !packet)
            return QStringLiteral("out of memory");
        frame->format = codec->pix_fmt;
        frame->width = codec->width;
        frame->height = codec->height;
        // Allocated once and reused for every picture; encode() makes it writable before each use.
        rc = av_frame_get_buffer(frame, 0);
        if (rc < 0)
            return QStringLiteral("out of memory");
        return {};
    }

    // Empty when the picture was encoded or skipped; *skipped when its time
    // stamp did not move past the previous one.
    QString encode(const QImage& input, qint64 timeUs, bool* skipped)
    {
        *skipped = false;
        if (firstUs < 0)
            firstUs = timeUs;
        // Rounded to the nearest millisecond: 0, 33400 and 33700 µs after the first picture give
        // pts 0, 33 and 34.
        const int64_t pts = (timeUs - firstUs + 500) / 1000;
        // A pts must rise, so a picture landing on the previous millisecond is skipped, as is a
        // null one.
        if (pts <= lastPts || input.isNull()) {
            *skipped = true;
            return {};
        }
        QImage picture = input;
        // Only 24-bit RGB or BGR pass unchanged; the scaler is set up for exactly these two.
        if (picture.format() != QImage::Format_BGR888 && picture.format() != QImage::Format_RGB888)
            picture = picture.convertToFormat(QImage::Format_BGR888);

        int rc = av_frame_make_writable(frame);
        if (rc < 0)
            return QStringLiteral("out of memory");
        // Set up again only when size or format changes; otherwise the cached scaler, target and
        // shrink choice are reused.
        if (picture.size() != sourceSize || picture.format() != sourceFormat) {
            sourceSize = picture.size();
            sourceFormat = picture.format();
            target = fitted(sourceSize, QSize(frame->width, frame->height));
            // A whole-number shrink (a 4K camera into 1080p) is averaged by
            // OpenCV's vectorised area filter in a third of swscale's time;
            // swscale then only converts the colours.
            const int factor = sourceSize.width() / target.width();
            // 3840x2160 into 1920x1080 gives factor 2 with both sides exact, so area shrink
            // applies; 1280x720 into 1920x1080 gives factor 0 and swscale scales alone.
            areaShrink = factor > 1 && target.width() * factor == sourceSize.width() &&
                         target.height() * factor == sourceSize.height();
            const QSize scalerInput = areaShrink ? target.size() : sourceSize;
            scaler = sws_getCachedContext(scaler, scalerInput.width(), scalerInput.height(),
                                          sourceFormat == QImage::Format_BGR888 ? AV_PIX_FMT_BGR24
                                                                                : AV_PIX_FMT_RGB24,
                                          target.width(), target.height(), AV_PIX_FMT_YUV420P,
                                          SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!scaler)
                return QStringLiteral("cannot convert %1x%2 pictures")
                    .arg(sourceSize.width())
                    .arg(sourceSize.height());
            ptrdiff_t lines[4] = {frame->linesize[0], frame->linesize[1], frame->linesize[2], 0};
            // Bars around a target that does not fill the frame are blackened once here; each
            // picture then writes only inside the target.
            av_image_fill_black(frame->data, lines, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG,
                                frame->width, frame->height);
        }
        if (areaShrink) {
            // Reallocated only when the target or format changes.
            if (shrunk.size() != target.size() || shrunk.format() != picture.format())
                shrunk = QImage(target.size(), picture.format());
            if (shrunk.isNull())
                return QStringLiteral("out of memory");
            // Both Mats wrap the images' buffers without copying, using their own row strides.
            const cv::Mat from(picture.height(), picture.width(), CV_8UC3,
                               const_cast<uchar*>(picture.constBits()),
                               size_t(picture.bytesPerLine()));
            cv::Mat to(shrunk.height(), shrunk.width(), CV_8UC3, shrunk.bits(),
                       size_t(shrunk.bytesPerLine()));
            cv::resize(from, to, to.size(), 0, 0, cv::INTER_AREA);
            picture = shrunk;
        }
        const uint8_t* source[4] = {picture.constBits(), nullptr, nullptr, nullptr};
        const int sourceStride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
        const int x = target.x(), y = target.y();
        // Each plane starts at the target's corner; chroma planes are half size, which is why
        // fitted() keeps x and y even.
        uint8_t* destination[4] = {
            frame->data[0] + y * frame->linesize[0] + x,
            frame->data[1] + (y / 2) * frame->linesize[1] + x / 2,
            frame->data[2] + (y / 2) * frame->linesize[2] + x / 2,
            nullptr,
        };
        // swscale's vector code reads a little past the end of a row: the last
        // row goes through a padded copy so that nothing is read beyond the
        // picture (a buffer that ends on a page boundary would fault).
        const int lastRow = picture.height() - 1;
        // A one-row picture skips this and goes only through the padded copy.
        if (lastRow > 0)
            sws_scale(scaler, source, sourceStride, 0, lastRow, destination, frame->linesize);
        const size_t rowBytes = size_t(picture.width()) * 3;
        // Leaves 64 zero bytes of slack after the row's pixels.
        paddedRow.assign(rowBytes + 64, 0);
        memcpy(paddedRow.data(), picture.constScanLine(lastRow), rowBytes);
        const uint8_t* last[4] = {paddedRow.data(), nullptr, nullptr, nullptr};
        // srcSliceY = lastRow tells swscale where this one-row slice sits, so it completes the
        // same output rows.
        sws_scale(scaler, last, sourceStride, lastRow, 1, destination, frame->linesize);
        frame->pts = pts;
        // Carries the fixed quantiser from open() onto every frame.
        frame->quality = codec->global_quality;
        lastPts = pts;
        rc = avcodec_send_frame(codec, frame);
        if (rc < 0)
            return QStringLiteral("encoder failed: %1").arg(avError(rc));
        return drain();
    }

    QString drain()
    {
        for (;;) {
            int rc = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input; EOF follows the flush in finish().
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return {};
            if (rc < 0)
                return QStringLiteral("encoder failed: %1").arg(avError(rc));
            // Converts from the codec's millisecond base to the stream's, which writing the header
            // may have changed.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(format, packet);
            // A flushed write can fail inside the I/O context without an error return, so its
            // error field is checked too.
            if (rc >= 0 && format->pb->error < 0)
                rc = format->pb->error;
            if (rc < 0)
                return QStringLiteral("cannot write %1: %2")
                    .arg(QString::fromLocal8Bit(format->url), avError(rc));
        }
    }

    // Ends the file so that it plays; after a write error it still closes
    // what can be closed. Empty on success.
    QString finish()
    {
        if (finished)
            return {};
        finished = true;
        QString error;
        // Only an opened encoder with a frame is flushed; a failed open() may leave neither.
        if (codec && avcodec_is_open(codec) && frame) {
            avcodec_send_frame(codec, nullptr);
            error = drain();
        }
        // Tied to headerWritten, since a trailer needs a header before it.
        if (headerWritten) {
            const int rc = av_write_trailer(format);
            if (error.isEmpty() && (rc < 0 || format->pb->error < 0))
                error = QStringLiteral("cannot write %1: %2")
                            .arg(QString::fromLocal8Bit(format->url),
                                 avError(rc < 0 ? rc : format->pb->error));
        }
        if (format && format->pb) {
            // Closing flushes the last buffered bytes and can fail; the first error found is the
            // one returned.
            const int rc = avio_closep(&format->pb);
            if (error.isEmpty() && rc < 0)
                error = QStringLiteral("cannot write %1: %2")
                            .arg(QString::fromLocal8Bit(format->url), avError(rc));
        }
        return error;
    }
};

Recorder::Recorder() = default;

Recorder::~Recorder()
{
    stop();
}

bool Recorder::isSupported(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("wmv") || suffix == QLatin1String("asf") ||
           suffix == QLatin1String("mp4");
}

QSize Recorder::videoSizeFor(const QSize& pictureSize)
{
    // An empty picture gives an empty size; start() refuses that case before calling here.
    if (pictureSize.isEmpty())
        return {};
    const int longSide = std::max(pictureSize.width(), pictureSize.height());
    const int shortSide = std::min(pictureSize.width(), pictureSize.height());
    // The tighter of the long-side and short-side limits wins, and 1.0 caps the scale so pictures
    // are only shrunk.
    const double scale =
        std::min({1.0, double(kMaxLongSide) / longSide, double(kMaxShortSide) / shortSide});
    return QSize(std::max(2, int(pictureSize.width() * scale) & ~1),
                 std::max(2, int(pictureSize.height() * scale) & ~1));
}

int Recorder::queueCapacityFor(const QSize& pictureSize)
{
    // max(1, ...) keeps the divisor nonzero; the count is how many 24-bit pictures fit in
    // kQueueBytes, clamped to the capacity bounds.
    const qint64 bytes =
        qint64(std::max(1, pictureSize.width())) * std::max(1, pictureSize.height()) * 3;
    return int(std::clamp<qint64>(kQueueBytes / bytes, kMinQueueCapacity, kMaxQueueCapacity));
}

OutputResult Recorder::start(const QString& path, const QSize& pictureSize, Prepare prepare)
{
    // FFmpeg's notes go to stderr; failures come back as results instead.
    av_log_set_level(AV_LOG_ERROR);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Also refuses after stop(), which leaves m_stopping set for good, so each Recorder
        // records once.
        if (m_started || m_stopping)
            return OutputResult::failure(QStringLiteral("already recording"));
    }
    if (!isSupported(path))
        return OutputResult::failure(
            QStringLiteral("unknown video format \"%1\" (known: wmv, asf, mp4)")
                .arg(QFileInfo(path).suffix()));
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return OutputResult::failure(
            QStringLiteral("folder does not exist: %1").arg(QFileInfo(path).absolutePath()));
    if (pictureSize.isEmpty())
        return OutputResult::failure(QStringLiteral("no picture to record"));

    auto encoder = std::make_unique<RecorderEncoder>();
    const QSize videoSize = videoSizeFor(pictureSize);
    const QString error = encoder->open(path, videoSize);
    if (!error.isEmpty()) {
        // open() may fail after the file was created; the partial file is removed only after the
        // encoder has closed it.
        const bool created = encoder->format && encoder->format->pb;
        encoder.reset();
        if (created)
            QFile::remove(path);
        return OutputResult::failure(error);
    }
    // Set before the thread starts, so run() reads them without the lock.
    m_encoder = std::move(encoder);
    m_prepare = std::move(prepare);
    m_path = path;
    m_videoSize = videoSize;
    m_queueCapacity = queueCapacityFor(pictureSize);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_started = true;
        m_accepting = true;
    }
    m_thread = std::thread(&Recorder::run, this);
    return OutputResult::success();
}

bool Recorder::push(const QImage& picture, qint64 captureTimeUs)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_accepting)
            return false;
        // A full queue drops the new picture, not the oldest, and counts it.
        if (int(m_queue.size()) >= m_queueCapacity) {
            ++m_dropped;
            return false;
        }
        m_queue.push_back({picture, captureTimeUs});
    }
    m_wake.notify_one();
    return true;
}

void Recorder::run()
{
    for (;;) {
        Item item;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Wakes for a picture or for stop; after stop, queued pictures are still encoded
            // before the loop ends.
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
            if (m_queue.empty())
                break;
            item = std::move(m_queue.front());
            m_queue.pop_front();
        }
        const QImage picture = m_prepare ? m_prepare(item.picture) : item.picture;
        item.picture = QImage(); // let the camera reuse its buffer
        bool skipped = false;
        const QString error = m_encoder->encode(picture, item.timeUs, &skipped);
        if (!error.isEmpty()) {
            // fail() ends intake and clears the queue; finish() below still closes the file.
            fail(error);
            break;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // A skipped picture counts as dropped.
        if (skipped)
            ++m_dropped;
        else
            ++m_written;
    }
    const QString error = m_encoder->finish();
    if (!error.isEmpty())
        fail(error);
}

void Recorder::fail(const QString& why)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the first error is kept and logged.
    if (!m_failed) {
        // Said now: the caller hears of it only when it stops the recording.
        qCWarning(lcRecorder, "recording stopped: %s", qPrintable(why));
        m_failed = true;
        m_error = why;
    }
    m_accepting = false;
    // Pictures still queued count as dropped.
    m_dropped += qint64(m_queue.size());
    m_queue.clear();
}

OutputResult Recorder::stop()
{
    // Serialises concurrent calls, the destructor's included: the first does the work, later ones
    // return its cached result.
    std::lock_guard<std::mutex> stopLock(m_stopMutex);
    if (m_stopped)
        return m_stopResult;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_accepting = false;
        m_stopping = true;
    }
    m_wake.notify_all();
    // A thread that was never started (start() failed or was never called) gives "not recording".
    if (!m_thread.joinable()) {
        m_stopResult = OutputResult::failure(QStringLiteral("not recording"));
    } else {
        m_thread.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopResult = m_failed ? OutputResult::failure(m_error) : OutputResult::success();
    }
    m_stopped = true;
    // Freed only after the join, since run() uses it until it returns.
    m_encoder.reset();
    return m_stopResult;
}

bool Recorder::isRecording() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once stop() has run this stays false.
    return m_started && !m_stopping;
}

bool Recorder::hasFailed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

qint64 Recorder::framesWritten() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
}

qint64 Recorder::framesDropped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}

QSize Recorder::videoSize() const
{
    return m_videoSize;
}
