#pragma once

#include "cameralib/media/videoencoder.h"

#include <QRect>

#include <opencv2/core.hpp>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// Video files through FFmpeg: fragmented MP4 with H.264 (libx264 ultrafast,
// one thread), or ASF with WMV2 at a fixed quantiser. Pictures are turned
// into YUV 4:2:0 with OpenCV's vectorised colour conversion.
class FfmpegVideoEncoder : public VideoEncoder
{
public:
    FfmpegVideoEncoder() = default;
    ~FfmpegVideoEncoder() override;
    FfmpegVideoEncoder(const FfmpegVideoEncoder&) = delete;
    FfmpegVideoEncoder& operator=(const FfmpegVideoEncoder&) = delete;

    QString open(const QString& path, const QSize& size, bool* fileCreated) override;
    QString encode(const QImage& picture, qint64 timeUs, bool* skipped) override;
    QString finish() override;

private:
    QString drain();

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVStream* m_stream = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    // Where pictures of the last size and format go in the video.
    QSize m_sourceSize;
    QImage::Format m_sourceFormat = QImage::Format_Invalid;
    QRect m_target;
    cv::Mat m_fitted;
    cv::Mat m_yuv;
    qint64 m_firstUs = -1;
    int64_t m_lastPts = -1;
    bool m_headerWritten = false;
    bool m_finished = false;
};
