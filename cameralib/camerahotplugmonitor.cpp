/*
 * Turns udev events for video4linux devices into the cameraAdded and cameraRemoved signals, and
 * keeps a process-wide list of living monitors so that notifyAll can send the same signals for
 * virtual cameras. Each monitor owns a UdevWatch. The watch opens a udev netlink monitor and wakes
 * through a QSocketNotifier on that monitor's descriptor. When any udev step fails, the watch
 * stays inactive and only notifyAll reaches the monitor.
 */
#include "cameralib/camerahotplugmonitor.h"

#include <QPointer>
#include <QSocketNotifier>

#include <libudev.h>

#include <cstring>
#include <vector>

namespace {

// A function-local static, so the list exists before the first monitor registers.
std::vector<QPointer<CameraHotplugMonitor>>& monitors()
{
    static std::vector<QPointer<CameraHotplugMonitor>> list;
    return list;
}

} // namespace

class CameraHotplugMonitor::UdevWatch
{
public:
    explicit UdevWatch(CameraHotplugMonitor* owner)
    {
        m_udev = udev_new();
        if (!m_udev)
            return;
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
        if (!m_monitor)
            return;
        // On failure the monitor is released and nulled here, so the destructor does not release
        // it a second time.
        if (udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "video4linux", nullptr) <
                0 ||
            udev_monitor_enable_receiving(m_monitor) < 0) {
            udev_monitor_unref(m_monitor);
            m_monitor = nullptr;
            return;
        }
        m_notifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(m_monitor),
                                                       QSocketNotifier::Read);
        // The owner is the connection's context, so the slot is dropped once the owner is gone.
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, owner,
                         [this, owner] { receive(owner); });
    }

    ~UdevWatch()
    {
        // The notifier goes first, so it stops reading the descriptor before the udev monitor that
        // owns it is released.
        m_notifier.reset();
        if (m_monitor)
            udev_monitor_unref(m_monitor);
        if (m_udev)
            udev_unref(m_udev);
    }

    bool isActive() const { return m_notifier != nullptr; }

private:
    void receive(CameraHotplugMonitor* owner)
    {
        udev_device* dev = udev_monitor_receive_device(m_monitor);
        if (!dev)
            return;
        const char* action = udev_device_get_action(dev);
        // udev's v4l_id marks capture nodes; a camera's metadata node lacks it.
        const char* caps = udev_device_get_property_value(dev, "ID_V4L_CAPABILITIES");
        // A device without the property counts as capture; only one whose capability list lacks
        // ":capture:" is dropped.
        const bool capture = !caps || std::strstr(caps, ":capture:");
        const bool added = action && std::strcmp(action, "add") == 0;
        const bool removed = action && std::strcmp(action, "remove") == 0;
        // Everything needed is now held in booleans, because action and caps point into the device
        // released here.
        udev_device_unref(dev);
        if (!capture)
            return;
        // Other actions, such as "change", emit nothing.
        if (added)
            emit owner->cameraAdded();
        else if (removed)
            emit owner->cameraRemoved();
    }

    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

CameraHotplugMonitor::CameraHotplugMonitor(QObject* parent)
    : QObject(parent), m_udev(std::make_unique<UdevWatch>(this))
{
    monitors().push_back(this);
}

CameraHotplugMonitor::~CameraHotplugMonitor()
{
    auto& list = monitors();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool CameraHotplugMonitor::isWatchingSystem() const
{
    return m_udev->isActive();
}

void CameraHotplugMonitor::notifyAll(bool added)
{
    // A copy: a slot may create or delete monitors.
    const auto list = monitors();
    // A monitor deleted by an earlier slot reads null through its QPointer and is skipped.
    for (const QPointer<CameraHotplugMonitor>& m : list) {
        if (!m)
            continue;
        if (added)
            emit m->cameraAdded();
        else
            emit m->cameraRemoved();
    }
}
