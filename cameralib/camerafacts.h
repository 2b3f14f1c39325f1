#pragma once

#include "cameralib/camerafault.h"

#include <QList>
#include <QSize>
#include <QString>

// One frame size a camera offers, and the pixel format it streams it in.
struct CameraFormatInfo
{
    QSize size;
    // The format's four-character code ("MJPG", "YUYV").
    QString format;
    // Compressed (Motion-JPEG, H.264) rather than raw pixels.
    bool compressed = false;
};

// What the program finds out about one attached camera, for the fault guide.
struct CameraFacts
{
    bool present = false;
    QString name;
    QString port;
    // The USB link's speed as the system reports it (12, 480, 5000 ...);
    // 0 when unknown.
    double usbSpeedMbps = 0;
    QList<CameraFormatInfo> formats;
    CameraFaultReport fault;
    bool streaming = false;
    // Frames a second delivered over the last second.
    double fps = 0;
};
