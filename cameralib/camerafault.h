#pragma once

#include <QSize>
#include <QString>

// What stands between a camera and a live picture.
enum class CameraFault
{
    None,
    // The device node may not be opened by this user (EACCES).
    Denied,
    // Another program streams from the camera (EBUSY).
    Busy,
    // The USB port cannot carry the size asked for (ENOSPC at stream on): the
    // camera streams a smaller size instead, or not at all.
    Bandwidth,
    // The camera streams but no frame came within NoFrameTimeoutMs of the
    // start, or it stopped sending them; the stream is being restarted.
    NoFrame,
};

struct CameraFaultReport
{
    CameraFault fault = CameraFault::None;
    // Busy: the programs holding the device node ("name (pid N)", comma-separated),
    // empty when the system does not tell.
    QString holder;
    // Bandwidth: the size streamed instead of the one asked for; empty when
    // nothing could be streamed.
    QSize reducedTo;
    // The device node ("/dev/video0"), empty for a virtual camera.
    QString devicePath;

    bool operator==(const CameraFaultReport& o) const
    {
        return fault == o.fault && holder == o.holder && reducedTo == o.reducedTo &&
               devicePath == o.devicePath;
    }
    bool operator!=(const CameraFaultReport& o) const { return !(*this == o); }
};

// Without a first frame for this long after a stream starts, it counts as a
// fault and is started again.
constexpr int NoFrameTimeoutMs = 3000;
