#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// One video file being written: opened once, fed pictures in time order,
// finished once. Used by one thread at a time.
class VideoEncoder
{
public:
    virtual ~VideoEncoder() = default;

    // The container and codec follow the file's suffix: .mp4 is fragmented
    // MP4 with H.264, anything else ASF with WMV2. Empty on success, else the
    // reason; *fileCreated says whether a file was left at path all the same.
    virtual QString open(const QString& path, const QSize& size, bool* fileCreated) = 0;
    // Empty when the picture was encoded or skipped; *skipped when its time
    // stamp did not move past the previous one. A picture of another size is
    // fitted into the video on black.
    virtual QString encode(const QImage& picture, qint64 timeUs, bool* skipped) = 0;
    // Ends the file so that it plays; after a write error it still closes
    // what can be closed. Empty on success.
    virtual QString finish() = 0;
};
