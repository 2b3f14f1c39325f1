#pragma once

#include <QString>

// Which virtual cameras are unplugged (by key): they stay out of the device
// list until replugged, across fnUninit and fnInit. GUI thread only.
class VirtualCameraPlugState
{
public:
    static bool isUnplugged(const QString& key);
    static void setUnplugged(const QString& key, bool unplugged);
};
