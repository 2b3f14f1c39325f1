#pragma once

#include "cameralib/devices/cameradevice.h"
#include "cameralib/devices/v4l2/orderedjpegdecoder.h"
#include "cameralib/devices/v4l2/v4l2framedecoder.h"
#include "cameralib/devices/v4l2/v4l2io.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// One way to stream a frame size: the device's pixel format for it and the
// frame interval asked for (0/0: the device's own).
struct V4l2Mode
{
    QSize size;
    std::uint32_t pixelFormat = 0;
    std::uint32_t intervalNumerator = 0;
    std::uint32_t intervalDenominator = 0;

    bool operator==(const V4l2Mode& o) const
    {
        return size == o.size && pixelFormat == o.pixelFormat &&
               intervalNumerator == o.intervalNumerator &&
               intervalDenominator == o.intervalDenominator;
    }
};

// A USB (UVC) camera through V4L2. The device logic lives here; every system
// call goes through V4l2Io.
class V4l2Camera : public CameraDevice
{
public:
    // Frames per second asked for when the device offers a choice.
    static constexpr int WantedFps = 30;

    // The video capture nodes of the system (metadata and output nodes left
    // out), one camera each, in a stable order (by USB port).
    static std::vector<std::unique_ptr<V4l2Camera>> discover(const std::shared_ptr<V4l2Io>& io);
    // "046d" -> "046D"; anything but 4 hex digits -> "".
    static QString hexId(const std::string& sysfsId);
    // The USB port chain in a /dev/v4l/by-path name ("1.2"); empty for none.
    static QString usbPort(const QString& byPath);

    ~V4l2Camera() override;

    // One mode per frame size, largest first; per size Motion-JPEG where the
    // device has it (raw YUYV at large sizes exceeds USB 2 bandwidth).
    const QList<V4l2Mode>& modes() const { return m_modes; }
    QString devicePath() const;

    CameraDeviceInfo info() const override;
    QList<QSize> resolutions() const override;
    bool startStream(int resolution, QString* error) override;
    void stopStream() override;
    FrameReadResult readFrame(QImage* frame, int timeoutMs) override;
    qint64 frameTimeUs() const override { return m_frameTimeUs; }
    void setDecodeSize(const QSize& atLeast) override { m_decodeSize = atLeast; }
    QByteArray compressedFrame() const override { return m_compressed; }
    QSize sentFrameSize(const QImage& frame) const override;
    bool isGone() const override;
    CameraFaultReport fault() const override;
    QList<CameraFormatInfo> formats() const override;
    double usbSpeedMbps() const override;
    QList<CameraControlInfo> controls() override;
    std::optional<CameraControlInfo> control(quint32 id) override;
    bool setControl(quint32 id, int value) override;

private:
    struct Buffer
    {
        void* start = nullptr;
        std::size_t length = 0;
    };

    V4l2Camera(std::shared_ptr<V4l2Io> io, V4l2NodeInfo node, CameraDeviceInfo info,
               QList<V4l2Mode> modes);
    static QList<V4l2Mode> readModes(V4l2Io& io, int fd);
    bool ensureOpen();
    // Notes a failed call; true when it means the device is gone.
    bool failed(int error);
    // Format, buffers and stream on, on the open device.
    bool setUp(int resolution, QString* error);
    // Records what a failed open or start means for the user.
    void noteStartFault(int error);
    // Stream off and buffers freed; the device stays open.
    void halt();
    void releaseBuffers();
    // QBUF of buffer index; 0 or the error.
    int queue(std::uint32_t index);
    // DQBUF; 0 or the error. held: the index of a buffer taken already.
    int dequeue(struct v4l2_buffer* b, int held = -1);
    bool usable(const struct v4l2_buffer& b) const;
    qint64 timeOf(const struct v4l2_buffer& b);
    bool stalledTooLong() const;
    // Restarts a stream that gives no frames: stream off and on first, the
    // device closed and opened again when that did not help.
    FrameReadResult recover(const char* why);
    bool restartStream();
    std::optional<CameraControlInfo> describe(const struct v4l2_queryctrl& q);
    void addControl(const struct v4l2_queryctrl& q, QList<CameraControlInfo>* list);

    std::shared_ptr<V4l2Io> m_io;
    const V4l2NodeInfo m_node;
    const CameraDeviceInfo m_info;
    const QList<V4l2Mode> m_modes;
    // Held while the descriptor is used from the GUI thread or replaced on
    // the capture thread (a reopen while streaming).
    std::mutex m_fdMutex;
    int m_fd = -1;
    std::atomic<bool> m_gone{false};

    // Stream state: GUI thread while stopped, capture thread while streaming.
    // m_wanted: between a successful startStream and stopStream, also while
    // a restart is pending; m_streaming: buffers and stream are on.
    bool m_wanted = false;
    bool m_streaming = false;
    int m_resolution = -1;
    std::uint32_t m_pixelFormat = 0;
    int m_width = 0;
    int m_height = 0;
    int m_bytesPerLine = 0;
    std::vector<Buffer> m_buffers;
    V4l2FrameDecoder m_decoder;
    int m_failures = 0;
    std::chrono::steady_clock::time_point m_lastProgress;
    bool m_hadFrame = false;
    bool m_restartedSinceFrame = false;
    bool m_sizeMismatchTold = false;
    qint64 m_frameTimeUs = 0;
    // Capture thread: the size frames are wanted at, and the last JPEG frame.
    QSize m_decodeSize;
    QByteArray m_compressed;
    QSize m_sentSize;
    // Whole JPEG frames that take most of the time between two frames to
    // decode (ms, smoothed, as the buffers' stamps space them) are decoded
    // on threads; their frames come a frame or two late instead of dropped.
    double m_wholeDecodeUs = 0;
    double m_frameGapUs = 0;
    qint64 m_lastBufferUs = 0;
    std::unique_ptr<OrderedJpegDecoder> m_threads;
    // The errno of setUp's failing call, 0 when it failed otherwise.
    int m_setUpError = 0;
    // GUI thread.
    CameraFaultReport m_fault;
};
