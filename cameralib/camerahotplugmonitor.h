#pragma once

#include <QObject>

#include <memory>

// Watches the system for video capture devices coming and going (udev,
// subsystem video4linux; a camera's metadata nodes are not reported). Virtual
// cameras report through it too (virtualcameracontrol.h). Signals are
// delivered on the thread that owns the monitor.
class CameraHotplugMonitor : public QObject
{
    Q_OBJECT
public:
    explicit CameraHotplugMonitor(QObject* parent = nullptr);
    ~CameraHotplugMonitor() override;

    // False when the system offers no device events (no udev); virtual
    // camera events still arrive.
    bool isWatchingSystem() const;

    // Reports a virtual camera's unplug or replug through every monitor.
    static void notifyAll(bool added);

signals:
    void cameraAdded();
    void cameraRemoved();

private:
    class UdevWatch;
    std::unique_ptr<UdevWatch> m_udev;
};
