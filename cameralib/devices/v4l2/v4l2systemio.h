#pragma once

#include "cameralib/devices/v4l2/v4l2io.h"

// The real system: libudev for the device list, the kernel's calls for the
// device. Not libv4l2: its format conversion hides the device's own formats
// behind emulated ones for the cameras in its quirk list (or with its
// environment flags set), and the frames are decoded here anyway.
class V4l2SystemIo : public V4l2Io
{
public:
    std::vector<V4l2NodeInfo> listNodes() override;
    int open(const std::string& path) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void* arg) override;
    void* mmap(int fd, std::size_t length, std::int64_t offset) override;
    int munmap(void* address, std::size_t length) override;
    int poll(int fd, int timeoutMs, short* revents) override;
};
