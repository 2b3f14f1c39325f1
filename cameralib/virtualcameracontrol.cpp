/*
 * Simulates pulling out and plugging back a virtual camera. Unplug marks its key unplugged,
 * remembers the key under its index, marks the device gone and notifies the hotplug monitors.
 * Replug clears the mark and notifies them again.
 */
#include "cameralib/virtualcameracontrol.h"

#include "cameralib/camerahotplugmonitor.h"
#include "cameralib/devices/virtual/virtualcamera.h"
#include "cameralib/devices/virtual/virtualcameraplugstate.h"
#include "cameralib/session/cameraregistry.h"
#include "cameralib/session/camerasession.h"
#include "cameralib/session/camerasessionprivate.h"

#include <QHash>

namespace {

// Keys of the cameras pulled out, by the index they had.
QHash<int, QString>& pulledOut()
{
    static QHash<int, QString> keys;
    return keys;
}

} // namespace

bool simulateUnplug(int index)
{
    CameraSession* session = cameraSession(index);
    if (!session)
        return false;
    // Only virtual devices qualify; one already gone answers false, so a second unplug does
    // nothing.
    auto* camera = dynamic_cast<VirtualCamera*>(session->d()->device());
    if (!camera || camera->isGone())
        return false;
    const QString key = camera->info().key;
    VirtualCameraPlugState::setUnplugged(key, true);
    pulledOut().insert(index, key);
    camera->markGone();
    CameraHotplugMonitor::notifyAll(false);
    return true;
}

bool simulateReplug(int index)
{
    if (!pulledOut().contains(index))
        return false;
    // take() removes the entry, so a second replug of the index answers false.
    VirtualCameraPlugState::setUnplugged(pulledOut().take(index), false);
    CameraHotplugMonitor::notifyAll(true);
    return true;
}
