/*
 * Picks the device family and builds its CameraDevice objects. When the environment variable is
 * set, the only devices are the virtual cameras parsed from its value, minus those marked
 * unplugged. Otherwise V4L2 discovery runs through the io given to setV4l2Io, or through a new
 * V4l2SystemIo when none was given. prepare acts only for virtual cameras, starting the desk of
 * each spec with the Main role.
 */
#include "cameralib/devices/cameradevicefactory.h"

#include "cameralib/devices/v4l2/v4l2camera.h"
#include "cameralib/devices/v4l2/v4l2systemio.h"
#include "cameralib/devices/virtual/virtualcamera.h"
#include "cameralib/devices/virtual/virtualcameraconfig.h"
#include "cameralib/devices/virtual/virtualcameraplugstate.h"

#include <QByteArray>

#include <cstdio>

namespace {

std::shared_ptr<V4l2Io>& v4l2Io()
{
    // A function-local static holds the injected io for the whole process; empty means the system
    // is used.
    static std::shared_ptr<V4l2Io> io;
    return io;
}

const char VariableName[] = "DIVAZU_VIRTUAL_CAMERAS";

} // namespace

bool CameraDeviceFactory::usesVirtualCameras()
{
    // Only presence is tested, so the variable counts even when its value is empty.
    return qEnvironmentVariableIsSet(VariableName);
}

void CameraDeviceFactory::setV4l2Io(std::shared_ptr<V4l2Io> io)
{
    v4l2Io() = std::move(io);
}

void CameraDeviceFactory::prepare()
{
    if (!usesVirtualCameras())
        return;
    // Parse errors are dropped here; enumerate reports them.
    QStringList errors;
    const QList<VirtualCameraSpec> specs =
        VirtualCameraConfig::parse(qEnvironmentVariable(VariableName), &errors);
    for (const VirtualCameraSpec& spec : specs)
        if (spec.role == VirtualCameraRole::Main)
            VirtualCamera::prepareDesk(spec);
}

std::vector<std::unique_ptr<CameraDevice>> CameraDeviceFactory::enumerate()
{
    std::vector<std::unique_ptr<CameraDevice>> devices;
    if (usesVirtualCameras()) {
        const QString text = qEnvironmentVariable(VariableName);
        QStringList errors;
        const QList<VirtualCameraSpec> specs = VirtualCameraConfig::parse(text, &errors);
        // fnInit runs again on every hot-plug; say it once.
        static QString reported;
        if (text != reported) {
            reported = text;
            for (const QString& e : errors)
                std::fprintf(stderr, "%s\n", e.toLocal8Bit().constData());
        }
        for (int i = 0; i < specs.size(); ++i) {
            // A camera's key comes from its position in the list and its role, so the unplugged
            // state follows that position.
            if (VirtualCameraPlugState::isUnplugged(VirtualCamera::keyFor(i, specs.at(i).role)))
                continue;
            devices.push_back(std::make_unique<VirtualCamera>(specs.at(i), i));
        }
        return devices;
    }
    std::shared_ptr<V4l2Io> io = v4l2Io();
    // A system io made here is used for this call only and is not stored.
    if (!io)
        io = std::make_shared<V4l2SystemIo>();
    for (auto& camera : V4l2Camera::discover(io))
        devices.push_back(std::move(camera));
    return devices;
}
