/*
 * Finds the USB device behind a video4linux node in sysfs. The node's device link resolves to the
 * USB interface folder, and its parent folder, the USB device, holds the speed and devpath files.
 */
#include "cameralib/devices/usbsysfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Reads only the first line, trimmed; a file that cannot be opened gives an empty string.
QString readLine(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readLine()).trimmed() : QString();
}

} // namespace

UsbLinkFacts usbLinkOfVideoNode(const QString& sysRoot, const QString& node)
{
    UsbLinkFacts facts;
    const QString interface =
        QFileInfo(QDir(sysRoot).filePath(QStringLiteral("class/video4linux/%1/device").arg(node)))
            .canonicalFilePath();
    // canonicalFilePath is empty when the link does not resolve, so the facts keep speed 0 and an
    // empty port.
    if (interface.isEmpty())
        return facts;
    // The interface ("1-2:1.0") sits in its USB device's folder ("1-2").
    const QString device = QFileInfo(interface).absolutePath();
    facts.speedMbps = readLine(device + QStringLiteral("/speed")).toDouble();
    facts.port = readLine(device + QStringLiteral("/devpath"));
    return facts;
}
