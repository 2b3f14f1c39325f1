#pragma once

#include "cameralib/camerafault.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

enum class VirtualCameraRole
{
    Main,
    Sub,
    Other
};

// What the camera sends: finished pixels, or what real cameras send, a JPEG
// per frame (Motion-JPEG) or raw YUYV, decoded as a V4L2 camera's frames are.
enum class VirtualCameraFormat
{
    Pixels,
    Mjpeg,
    Yuyv
};

struct VirtualCameraSpec
{
    VirtualCameraRole role = VirtualCameraRole::Main;
    // A picture or video shown as the desk; empty: the generated desk page.
    QString source;
    // Largest first, no duplicates.
    QList<QSize> resolutions;
    // Frames a second; Unpaced: as fast as the pictures can be made.
    int fps = 30;
    static constexpr int Unpaced = 0;
    VirtualCameraFormat format = VirtualCameraFormat::Pixels;
    // The device fault the camera stands for, and for how many seconds after
    // the program's first look at it (0: for good).
    CameraFault fault = CameraFault::None;
    int faultSeconds = 0;
};

// The DIVAZU_VIRTUAL_CAMERAS grammar: a comma-separated list of entries, each
// a role (main, sub, other) followed by options ":source=FILE",
// ":res=WxH|WxH...", ":fps=N" or ":fps=max" (no pacing: as fast as the
// pictures can be made), ":format=mjpeg|yuyv", ":fault=KIND" or
// ":fault=KIND/SECONDS" (KIND denied, busy, bandwidth or noframe) in any
// order, each at most once.
class VirtualCameraConfig
{
public:
    static constexpr int MinSide = 16;
    static constexpr int MaxWidth = 7680;
    static constexpr int MaxHeight = 4320;
    static constexpr int MaxFps = 120;
    static constexpr int MaxFaultSeconds = 3600;

    // Valid entries in order; every malformed entry is left out and described
    // in errors (one line each).
    static QList<VirtualCameraSpec> parse(const QString& text, QStringList* errors);
    static QList<QSize> defaultResolutions();
    static QString vendorId(VirtualCameraRole role);
    static QString productId(VirtualCameraRole role);
    static QString roleName(VirtualCameraRole role);
};
