/*
 * Copies the audio and video packets of a fragmented MP4 into a new MP4 written with the faststart
 * flag, then puts it in the old file's place. rewriteAsFastStart opens the source and has
 * copyPackets write a hidden ".name.part" file beside it. It then flushes that file to disk and
 * renames it over the source. On any failure it deletes the temporary file and leaves the source
 * as it was. copyPackets remaps stream indexes, stops at the end of the file or at a damaged tail,
 * and always finishes and closes what it opened.
 */
#include "screencap/faststart.h"

#include "screencap/averror.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

QString copyPackets(AVFormatContext* input, const QByteArray& target)
{
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "mp4", target.constData()) < 0)
        return QStringLiteral("no MP4 writer");
    QString error;
    // Maps each input stream index to its output index, or to -1 for a dropped stream. For
    // example, inputs video, data, audio give {0, -1, 1}.
    std::vector<int> map(input->nb_streams, -1);
    int streams = 0;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* parameters = input->streams[i]->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_VIDEO &&
            parameters->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        AVStream* stream = avformat_new_stream(output, nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, parameters) < 0) {
            error = QStringLiteral("out of memory");
            break;
        }
        // Clears the input's codec tag so the MP4 writer picks its own tag for the copied
        // parameters.
        stream->codecpar->codec_tag = 0;
        stream->time_base = input->streams[i]->time_base;
        map[i] = streams++;
    }
    int rc = 0;
    bool headerWritten = false;
    if (error.isEmpty() && streams == 0)
        error = QStringLiteral("the recording holds no pictures");
    if (error.isEmpty()) {
        rc = avio_open(&output->pb, target.constData(), AVIO_FLAG_WRITE);
        if (rc < 0)
            error = avErrorText(rc);
    }
    if (error.isEmpty()) {
        // faststart makes the writer move the index ahead of the media data when it writes the
        // trailer.
        AVDictionary* options = nullptr;
        av_dict_set(&options, "movflags", "faststart", 0);
        rc = avformat_write_header(output, &options);
        av_dict_free(&options);
        if (rc < 0)
            error = avErrorText(rc);
        else
            headerWritten = true;
    }
    AVPacket* packet = av_packet_alloc();
    while (error.isEmpty() && packet) {
        rc = av_read_frame(input, packet);
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0) {
            // A fragment cut short by a crash ends what can be read.
            if (rc == AVERROR_INVALIDDATA)
                break;
            error = avErrorText(rc);
            break;
        }
        const int index = map[size_t(packet->stream_index)];
        if (index >= 0) {
            av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base,
                                 output->streams[index]->time_base);
            packet->stream_index = index;
            // A byte position in the input means nothing in the output file.
            packet->pos = -1;
            rc = av_interleaved_write_frame(output, packet);
            if (rc < 0)
                error = avErrorText(rc);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // The trailer is written even after a copy error, but only once a header exists. Only the
    // first error is kept and returned.
    if (headerWritten) {
        rc = av_write_trailer(output);
        if (error.isEmpty() && rc < 0)
            error = avErrorText(rc);
    }
    // The output is closed even after an error, so the caller can delete the temporary file.
    if (output->pb) {
        if (error.isEmpty() && output->pb->error < 0)
            error = avErrorText(output->pb->error);
        rc = avio_closep(&output->pb);
        if (error.isEmpty() && rc < 0)
            error = avErrorText(rc);
    }
    avformat_free_context(output);
    return error;
}

} // namespace

QString rewriteAsFastStart(const QString& path)
{
    // Keeps FFmpeg's own log quiet except for fatal messages; failures come back as the returned
    // text.
    av_log_set_level(AV_LOG_FATAL);
    const QByteArray source = QFile::encodeName(path);
    const QFileInfo info(path);
    // For /home/u/a.mp4 this gives /home/u/.a.mp4.part: the same folder, so the rename stays on
    // one file system, and a leading dot that hides the file.
    const QString temporaryPath =
        info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
    const QByteArray target = QFile::encodeName(temporaryPath);

    AVFormatContext* input = nullptr;
    int rc = avformat_open_input(&input, source.constData(), nullptr, nullptr);
    if (rc < 0)
        return QStringLiteral("cannot read %1: %2").arg(path, avErrorText(rc));
    QString error = copyPackets(input, target);
    avformat_close_input(&input);
    if (error.isEmpty()) {
        // On disk before it takes the name, so a power cut leaves one whole file.
        const int fd = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0)
            error = QStringLiteral("cannot write %1").arg(temporaryPath);
        if (fd >= 0)
            ::close(fd);
    }
    // rename replaces the old file in one step, so a reader finds either the old file or the new
    // one.
    if (error.isEmpty() && ::rename(target.constData(), source.constData()) != 0)
        error = QStringLiteral("cannot rename %1").arg(temporaryPath);
    if (!error.isEmpty()) {
        QFile::remove(temporaryPath);
        return QStringLiteral("%1 stays fragmented: %2").arg(path, error);
    }
    return {};
}
