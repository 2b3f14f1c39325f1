#pragma once

#include "screencap/capturesource.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <opencv2/core.hpp>

#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// One screen recording being written: MP4 with H.264 and, when there is
// sound, AAC, as fragments of two seconds each reaching the file as they are
// made, so a crash, a power cut or a full disk loses at most the last two.
// Pictures become YUV 4:2:0 (NV12, as the encoder keeps them) through
// OpenCV's vectorised conversion, at a third of what FFmpeg's own costs, and
// only where the screen changed. Used by one thread at a time.
class RecordingFile
{
public:
    struct Format
    {
        QSize source; // the screen pictures' size
        int frameRate = 30;
        bool audio = false; // stereo, AudioCapture::kSampleRate
    };

    RecordingFile() = default;
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // The video's size for a screen of that size: the same, or scaled to fit
    // 1920×1080 with the aspect kept, both sides even.
    static QSize videoSize(const QSize& source);

    // Writes into path, which the caller has created (empty) so that no other
    // recording is overwritten. Empty on success, else the reason.
    QString open(const QString& path, const Format& format);
    // The picture shown from frame number index on (counted in frames of the
    // frame rate). A picture that did not change is sent again as it was;
    // of one that did, only its dirty rectangle is converted anew.
    QString writeVideo(const ScreenPicture& picture, qint64 index);
    // Interleaved stereo sound, following the sound written before.
    QString writeAudio(const float* samples, int frames);
    // Ends the file so that it plays; after a write error it still closes
    // what can be closed. Empty on success.
    QString finish();

    QString path() const { return m_path; }
    // Bytes in the file so far.
    qint64 size() const;
    qint64 audioFramesWritten() const { return m_audioFrames; }

private:
    QString drain(AVCodecContext* codec, AVStream* stream);
    QString encodeAudioFrame();
    QString writeFailed(int code) const;

    QString m_path;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    AVStream* m_videoStream = nullptr;
    AVStream* m_audioStream = nullptr;
    AVFrame* m_picture = nullptr;
    AVFrame* m_sound = nullptr;
    AVPacket* m_packet = nullptr;
    cv::Mat m_fitted;
    bool m_hasPicture = false;
    // Changed in pictures given but not yet converted.
    QRect m_pendingDirty;
    qint64 m_lastIndex = -1;
    std::vector<float> m_pendingSound; // interleaved, less than one AAC frame
    qint64 m_audioFrames = 0;
    qint64 m_audioPts = 0;
    bool m_headerWritten = false;
    bool m_finished = false;
};
