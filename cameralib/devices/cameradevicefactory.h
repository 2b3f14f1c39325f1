#pragma once

#include "cameralib/devices/cameradevice.h"

#include <memory>
#include <vector>

class V4l2Io;

// Makes the devices of the family in use: the virtual cameras when
// DIVAZU_VIRTUAL_CAMERAS is set (only they exist then), else the V4L2 cameras.
class CameraDeviceFactory
{
public:
    static bool usesVirtualCameras();
    // The cameras present now, in a stable order. Malformed virtual entries
    // are reported on stderr (once per value of the variable) and skipped.
    static std::vector<std::unique_ptr<CameraDevice>> enumerate();
    // Starts in the background what opening the main head will wait for: the
    // generated desk of a virtual main camera at its first resolution.
    static void prepare();
    // V4L2 through io instead of the system (tests); null restores the system.
    static void setV4l2Io(std::shared_ptr<V4l2Io> io);
};
