#pragma once

#include "cameralib/camerafacts.h"
#include "cameralib/camerafault.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>

#include <optional>

// What a device says about itself. key identifies the physical camera across
// unplug and replug (its /dev/v4l/by-id name, USB path, or virtual position).
struct CameraDeviceInfo
{
    QString key;
    QString name;
    // 4 upper-case hex digits, or empty when unknown.
    QString vendorId;
    QString productId;
    // The USB port as the system numbers it ("1.2": port 2 of the hub on
    // port 1), or empty when the device is no USB device.
    QString port;
};

// One device control. Ids are V4L2 control ids for both device families, so
// the property numbers and the settings dialog map them in one place.
struct CameraControlInfo
{
    enum class Type
    {
        Integer,
        Boolean,
        Menu,
        Button
    };

    quint32 id = 0;
    QString name;
    Type type = Type::Integer;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int defaultValue = 0;
    int value = 0;
    // Menu entries (value, label), only for Type::Menu.
    QList<QPair<int, QString>> menu;
    bool readOnly = false;
    // Present but not applicable now (e.g. manual focus while focus is automatic).
    bool inactive = false;
};

enum class FrameReadResult
{
    Frame,
    // Nothing within the timeout, or a damaged frame that was skipped.
    NoFrame,
    // The device is gone (unplugged); no frame will come again.
    DeviceGone,
    // No frame for a while (a camera whose stream stopped after a USB
    // transfer error): the device has restarted its stream, or is trying to.
    Stalled,
};

// One camera, real or virtual. Threads: startStream/stopStream on the GUI
// thread while no readFrame runs; readFrame on the capture thread; the
// control calls on the GUI thread at any time, also while frames are read.
class CameraDevice
{
public:
    virtual ~CameraDevice() = default;

    virtual CameraDeviceInfo info() const = 0;
    // Native resolutions, largest first, never changing for one device.
    virtual QList<QSize> resolutions() const = 0;

    // Starts streaming at resolutions()[resolution]. On failure returns false
    // and says why in error.
    virtual bool startStream(int resolution, QString* error) = 0;
    // Safe to call when not streaming or after the device is gone.
    virtual void stopStream() = 0;
    // Waits up to timeoutMs for the next frame: top-down, Format_BGR888.
    virtual FrameReadResult readFrame(QImage* frame, int timeoutMs) = 0;
    // The frame readFrame has just returned in the frame callback's order
    // (width*height*3 bytes, rows bottom-up, not padded), when the device
    // has it at hand and frame is that frame; nullptr otherwise, and the
    // caller flips the frame itself. Capture thread; read-only, valid until
    // the next readFrame or stopStream.
    virtual const uchar* bottomUpRows(const QImage& frame)
    {
        Q_UNUSED(frame);
        return nullptr;
    }
    // When the frame readFrame has just returned was taken (steady clock,
    // microseconds), as the device tells it; 0 when it cannot, and the
    // caller takes the time of reading. Capture thread.
    virtual qint64 frameTimeUs() const { return 0; }
    // The size the next frames are wanted at (empty: their own). A device
    // that decodes its frames (Motion-JPEG, raw YUV) may then decode them
    // smaller, but never below that size. Capture thread, between reads.
    virtual void setDecodeSize(const QSize& atLeast) { Q_UNUSED(atLeast); }
    // The frame readFrame has just returned as the camera sent it, when that
    // was a JPEG; empty otherwise. Shares the bytes. Capture thread.
    virtual QByteArray compressedFrame() const { return QByteArray(); }
    // The size of the frame readFrame has just returned as the camera sent
    // it: larger than the frame when it was decoded smaller. Capture thread.
    virtual QSize sentFrameSize(const QImage& frame) const { return frame.size(); }
    // Why the last startStream failed, or that it streams below the size
    // asked for; None after a clean start. A camera this user may not open
    // says Denied from the start. GUI thread.
    virtual CameraFaultReport fault() const { return {}; }
    // Each size the device offers with the format it streams it in.
    virtual QList<CameraFormatInfo> formats() const { return {}; }
    // The USB link's speed in Mbit/s, 0 when unknown.
    virtual double usbSpeedMbps() const { return 0; }
    // True once the device was found unplugged.
    virtual bool isGone() const = 0;

    // Every control the device reports, with current values.
    virtual QList<CameraControlInfo> controls() = 0;
    virtual std::optional<CameraControlInfo> control(quint32 id) = 0;
    virtual bool setControl(quint32 id, int value) = 0;
};
