#pragma once

#include <QString>

// The USB device a video4linux node belongs to, as sysfs tells it.
struct UsbLinkFacts
{
    // "speed": 1.5, 12, 480, 5000, 10000 or 20000; 0 when unknown.
    double speedMbps = 0;
    // "devpath": the port chain ("2", "1.4"); empty when unknown.
    QString port;
};

// Reads sysRoot/class/video4linux/NODE/device (the USB interface), and its
// parent, the USB device. sysRoot is "/sys" but for tests.
UsbLinkFacts usbLinkOfVideoNode(const QString& sysRoot, const QString& node);
