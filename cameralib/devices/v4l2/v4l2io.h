#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A video4linux device node as the system describes it.
struct V4l2NodeInfo
{
    // "/dev/video0"
    std::string devicePath;
    // Symbolic names of the node: /dev/v4l/by-id/... and /dev/v4l/by-path/...
    std::vector<std::string> links;
    // sysfs "index": 0 for a camera's first node, 1 for its metadata node...
    int index = 0;
    // From the USB device the node belongs to, as sysfs writes them ("046d");
    // empty for a node that is not on USB.
    std::string usbVendorId;
    std::string usbProductId;
    // The USB device's sysfs path (its port), e.g. ".../usb1/1-2".
    std::string usbDevicePath;
};

// The system calls of the V4L2 device logic, kept thin so that the logic can
// be tested against a fake camera. Errors: -1 (or nullptr) with errno set, as
// the system calls themselves.
class V4l2Io
{
public:
    virtual ~V4l2Io() = default;

    virtual std::vector<V4l2NodeInfo> listNodes() = 0;
    // Opens read-write and non-blocking.
    virtual int open(const std::string& path) = 0;
    virtual int close(int fd) = 0;
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual void* mmap(int fd, std::size_t length, std::int64_t offset) = 0;
    virtual int munmap(void* address, std::size_t length) = 0;
    // Waits for a frame: 1 readable, 0 timeout, -1 error; revents gets poll's events.
    virtual int poll(int fd, int timeoutMs, short* revents) = 0;
};
