#pragma once

#include "cameralib/devices/cameradevice.h"
#include "cameralib/devices/virtual/virtualcameraconfig.h"

#include <QDateTime>
#include <QImage>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class DeskFrames;
class EncodedFrameLoop;
class OrderedJpegDecoder;
class V4l2FrameDecoder;
class VideoFileSource;

// A camera made of pictures: the generated desk page, or the picture or video
// named by its source. It keeps its own time (default 30 frames a second) and
// honours its controls as a real camera would (see VirtualCameraOptics).
class VirtualCamera : public CameraDevice
{
public:
    // Focus: the value at which the desk is sharp, and the range.
    static constexpr int FocusSharp = 600;
    static constexpr int FocusMax = 1023;
    // Optical zoom 1..10: 10 shows a quarter of the width and height.
    static constexpr int ZoomMax = 10;
    static constexpr double ZoomMaxFactor = 4.0;

    VirtualCamera(const VirtualCameraSpec& spec, int position);
    ~VirtualCamera() override;

    // Starts drawing in the background the generated desk that a camera of
    // spec shows at its first resolution; nothing for a camera with a source.
    static void prepareDesk(const VirtualCameraSpec& spec);
    // The key of the camera at position in DIVAZU_VIRTUAL_CAMERAS.
    static QString keyFor(int position, VirtualCameraRole role);

    CameraDeviceInfo info() const override;
    QList<QSize> resolutions() const override;
    bool startStream(int resolution, QString* error) override;
    void stopStream() override;
    FrameReadResult readFrame(QImage* frame, int timeoutMs) override;
    const uchar* bottomUpRows(const QImage& frame) override;
    void setDecodeSize(const QSize& atLeast) override;
    QByteArray compressedFrame() const override;
    QSize sentFrameSize(const QImage& frame) const override;
    qint64 frameTimeUs() const override { return m_frameTimeUs; }
    bool isGone() const override;
    CameraFaultReport fault() const override;
    QList<CameraFormatInfo> formats() const override;
    double usbSpeedMbps() const override;
    QList<CameraControlInfo> controls() override;
    std::optional<CameraControlInfo> control(quint32 id) override;
    bool setControl(quint32 id, int value) override;

    // Behaves from now on as an unplugged camera. Any thread.
    void markGone();

private:
    QImage nextPicture(const QDateTime& now);
    // With a format other than pixels: the loop the camera replays.
    void startLoop();
    QImage replayedPicture();
    // Whole JPEG frames decoded on more than one thread.
    QImage decodedOnThreads(const QByteArray& sent);
    // The fault the camera stands for is in force now.
    bool faultActive(CameraFault fault) const;
    int value(quint32 id) const;
    CameraControlInfo* find(quint32 id);
    void settleFocus();

    const VirtualCameraSpec m_spec;
    const CameraDeviceInfo m_info;
    // GUI thread.
    CameraFaultReport m_fault;

    mutable std::mutex m_controlMutex;
    std::vector<CameraControlInfo> m_controls;

    std::atomic<bool> m_gone{false};
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;

    // Stream state: GUI thread while stopped, capture thread while streaming.
    bool m_streaming = false;
    QSize m_size;
    std::chrono::steady_clock::duration m_interval{};
    std::chrono::steady_clock::time_point m_next;
    quint64 m_frameNumber = 0;
    std::unique_ptr<DeskFrames> m_deskFrames;
    // The last frame read is the desk frame itself, untouched by the optics.
    bool m_returnedDeskFrame = false;
    QImage m_sourcePicture;
    QImage m_fittedPicture;
    std::unique_ptr<VideoFileSource> m_video;
    std::chrono::steady_clock::time_point m_videoStart;
    // What the camera sends, and how it is decoded: capture thread.
    std::unique_ptr<EncodedFrameLoop> m_loop;
    std::unique_ptr<V4l2FrameDecoder> m_decoder;
    QSize m_decodeSize;
    QByteArray m_compressed;
    QSize m_sentSize;
    quint64 m_loopIndex = 0;
    // How long a whole frame takes to decode on the capture thread (ms,
    // smoothed); beyond most of a frame's interval, whole frames are decoded
    // on threads.
    double m_wholeDecodeMs = 0;
    std::unique_ptr<OrderedJpegDecoder> m_threads;
    qint64 m_frameTimeUs = 0;
};
