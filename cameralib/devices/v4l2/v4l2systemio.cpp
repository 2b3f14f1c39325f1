/*
 * Implements V4l2Io with the real system calls. listNodes asks libudev for every video4linux
 * device and records its node path, symbolic links, sysfs index and, when it has a USB parent,
 * that device's ids and sysfs path. open, ioctl and poll retry when a signal interrupts them, and
 * mmap turns MAP_FAILED into nullptr, so callers see the -1-or-nullptr-with-errno convention
 * V4l2Io declares.
 */
#include "cameralib/devices/v4l2/v4l2systemio.h"

#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

std::string text(const char* s)
{
    // udev getters return null for a missing value; it becomes an empty string, since a
    // std::string cannot be built from null.
    return s ? std::string(s) : std::string();
}

} // namespace

std::vector<V4l2NodeInfo> V4l2SystemIo::listNodes()
{
    std::vector<V4l2NodeInfo> nodes;
    udev* u = udev_new();
    if (!u)
        return nodes;
    udev_enumerate* e = udev_enumerate_new(u);
    udev_enumerate_add_match_subsystem(e, "video4linux");
    udev_enumerate_scan_devices(e);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e))
    {
        udev_device* dev = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
        if (!dev)
            continue;
        V4l2NodeInfo node;
        node.devicePath = text(udev_device_get_devnode(dev));
        // A device without a node in /dev is left out.
        if (!node.devicePath.empty()) {
            // DEVLINKS holds the links separated by spaces; operator>> splits on whitespace.
            std::istringstream links(text(udev_device_get_property_value(dev, "DEVLINKS")));
            for (std::string link; links >> link;)
                node.links.push_back(link);
            // atoi gives 0 for a missing or non-numeric index, the same as a camera's first node.
            node.index = std::atoi(text(udev_device_get_sysattr_value(dev, "index")).c_str());
            // Owned by dev; not to be unreferenced.
            udev_device* usb =
                udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
            if (usb) {
                node.usbVendorId = text(udev_device_get_sysattr_value(usb, "idVendor"));
                node.usbProductId = text(udev_device_get_sysattr_value(usb, "idProduct"));
                node.usbDevicePath = text(udev_device_get_syspath(usb));
            }
            nodes.push_back(node);
        }
        // Unreferenced whether or not it was kept: node holds copies of the strings.
        udev_device_unref(dev);
    }
    udev_enumerate_unref(e);
    udev_unref(u);
    return nodes;
}

int V4l2SystemIo::open(const std::string& path)
{
    int fd;
    do {
        // Non-blocking, so a dequeue with no frame ready returns at once rather than waiting;
        // O_CLOEXEC keeps the descriptor out of child processes.
        fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int V4l2SystemIo::close(int fd)
{
    return ::close(fd);
}

int V4l2SystemIo::ioctl(int fd, unsigned long request, void* arg)
{
    int r;
    do {
        r = ::ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}

void* V4l2SystemIo::mmap(int fd, std::size_t length, std::int64_t offset)
{
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    return p == MAP_FAILED ? nullptr : p;
}

int V4l2SystemIo::munmap(void* address, std::size_t length)
{
    return ::munmap(address, length);
}

int V4l2SystemIo::poll(int fd, int timeoutMs, short* revents)
{
    // POLLPRI is included as well, since V4L2 reports device events through it.
    pollfd p{fd, POLLIN | POLLPRI, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r == -1 && errno == EINTR);
    *revents = p.revents;
    return r;
}
