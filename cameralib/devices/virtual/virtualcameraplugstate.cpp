/*
 * Holds unplugged keys in one process-wide static set; inserting a key already present or removing
 * an absent one leaves the set unchanged.
 */
#include "cameralib/devices/virtual/virtualcameraplugstate.h"

#include <QSet>

namespace {

QSet<QString>& unpluggedKeys()
{
    static QSet<QString> keys;
    return keys;
}

} // namespace

bool VirtualCameraPlugState::isUnplugged(const QString& key)
{
    return unpluggedKeys().contains(key);
}

void VirtualCameraPlugState::setUnplugged(const QString& key, bool unplugged)
{
    if (unplugged)
        unpluggedKeys().insert(key);
    else
        unpluggedKeys().remove(key);
}
