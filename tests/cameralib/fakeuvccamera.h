/*
 * Implements the V4l2Io system-call layer over an in-memory list of cameras, so device tests run
 * without hardware or kernel. Each camera has a capture node /dev/videoN (index 0) and a metadata
 * node N+1 (index 1). Open maps a new descriptor to that pair, and every later call looks the pair
 * up and works on per-camera maps keyed by the camera's position in the list, all under one mutex.
 * Calls follow the driver's order: S_FMT claims the stream and sets the buffer size, REQBUFS
 * allocates buffers that QUERYBUF and mmap hand out, QBUF queues them, STREAMON starts a frame
 * clock, and poll and DQBUF run advance to fill queued buffers with the test picture in the
 * current format. Tests steer it with unplug, replug, change and setBusyElsewhere, and read back
 * its counters.
 */
#pragma once

// A fake system with UVC document cameras behind the V4L2 system-call layer:
// what the kernel's uvcvideo driver answers for a typical USB camera (a
// capture node and a metadata node, Motion-JPEG and YUYV with their sizes and
// frame rates, the usual controls with automatic modes, mmap streaming), and
// what it answers once the camera is pulled out (ENODEV, POLLERR). Faults
// that real cameras show are switched on one by one through Camera::faults.

#include "cameralib/devices/v4l2/v4l2io.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <linux/videodev2.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FakeUvcCamera : public V4l2Io
{
public:
    // One discrete frame size. fps lists its rates in frames a second, and S_FMT starts the stream
    // at fps.front().
    struct Size
    {
        std::uint32_t w, h;
        std::vector<std::uint32_t> fps;
    };
    // A pixel format and its sizes. S_FMT falls back to sizes.front() when the requested size is
    // not listed.
    struct Format
    {
        std::uint32_t fourcc;
        const char* description;
        std::vector<Size> sizes;
    };
    // One control as QUERYCTRL, G_CTRL and S_CTRL report it. S_CTRL clamps to min and max, def is
    // reported as the default, and value is the current setting.
    struct Control
    {
        std::uint32_t id;
        std::uint32_t type;
        const char* name;
        std::int32_t min, max, step, def;
        std::int32_t value;
        std::uint32_t autoId = 0; // inactive while this control is automatic
        // Menu entries as (index, name) pairs. QUERYMENU matches on the index, not on the position
        // in this list, and S_CTRL refuses indices that are not listed.
        std::vector<std::pair<std::uint32_t, const char*>> menu = {};
    };
    // What cheap or worn cameras do; each off by default. Counts are used up
    // frame by frame (or call by call); -1 means until the device is reopened.
    struct Faults
    {
        // Motion-JPEG frames that lose their second half (a lost USB packet).
        int cutJpegFrames = 0;
        // Motion-JPEG frames with a stray marker in their entropy data.
        int corruptJpegFrames = 0;
        // Motion-JPEG frames with zero bytes before their end marker (harmless).
        int paddedJpegFrames = 0;
        // Motion-JPEG frames at this size whatever the stream was set to.
        std::uint32_t jpegWidth = 0, jpegHeight = 0;
        // The stream stops after a USB transfer error: no frame, no error.
        // A stream restart (STREAMOFF, STREAMON) cures it unless
        // stallNeedsReopen; closing the device cures it always.
        bool stalled = false;
        bool stallNeedsReopen = false;
        // Controls whose QUERYCTRL and G_CTRL fail with EIO (a stalled USB
        // control request): id -> failures left.
        std::map<std::uint32_t, int> failingControls = {};
        // Frames dequeued with bytesused 0 and nothing new in the buffer.
        int emptyFrames = 0;
        // DQBUF fails with EIO after taking a buffer off the queue ...
        int eioWithBuffer = 0;
        // ... or without one.
        int eioWithoutBuffer = 0;
        // Every format flagged as one libv4l converts to.
        bool emulatedOnly = false;
        // S_FMT grants this size instead of the one asked for.
        std::uint32_t grantedWidth = 0, grantedHeight = 0;
        // S_FMT answers bytesperline 0 for raw formats.
        bool zeroStride = false;
        // REQBUFS for buffers fails with ENOMEM.
        bool noMemory = false;
        // This user may not open the device's nodes (EACCES).
        bool denied = false;
        // The USB port carries streams of at most this many pixels a frame;
        // STREAMON of a larger one fails with ENOSPC (0: any).
        std::uint32_t maxStreamPixels = 0;
        // Buffer time stamps: monotonic from the start of exposure (as
        // uvcvideo), or none (0, clock unknown).
        bool timestamps = true;
    };
    // Everything the fake keeps about one camera. gone and streaming are switched by unplug,
    // STREAMON, STREAMOFF and the owner's close, and busyElsewhere makes S_FMT fail with EBUSY.
    struct Camera
    {
        std::string byId;
        std::string byPath;
        std::string vendor;
        std::string product;
        std::string card;
        int nodeNumber = 0; // /dev/videoN of the capture node; N+1 is metadata
        std::vector<Format> formats;
        std::vector<Control> controls;
        bool gone = false;
        bool streaming = false;
        bool busyElsewhere = false;
        Faults faults = {};
    };

    // The usual USB document camera: Motion-JPEG up to 3264x2448, YUYV up to
    // 1280x720 (and 320x240 only as YUYV), UVC's controls.
    static Camera documentCamera(const std::string& serial, int port, int nodeNumber)
    {
        Camera c;
        // byId and byPath must end in the 13 characters -video-index0, because listNodes cuts them
        // off to build each node's links.
        c.byId = "/dev/v4l/by-id/usb-Acme_Doc_Camera_" + serial + "-video-index0";
        c.byPath =
            "/dev/v4l/by-path/pci-0000:00:14.0-usb-0:" + std::to_string(port) + ":1.0-video-index0";
        c.vendor = "0bda";
        c.product = "58b0";
        c.card = "Acme Doc Camera: Acme Doc Came";
        c.nodeNumber = nodeNumber;
        // YUYV is listed first, so it is ENUM_FMT index 0 and what S_FMT picks for an unknown
        // format.
        c.formats = {
            {V4L2_PIX_FMT_YUYV,
             "YUYV 4:2:2",
             {{1280, 720, {10, 5}}, {640, 480, {30, 15}}, {320, 240, {30}}}},
            {V4L2_PIX_FMT_MJPEG,
             "Motion-JPEG",
             {{3264, 2448, {15}}, {1920, 1080, {30, 15}}, {1280, 720, {30}}, {640, 480, {60, 30}}}},
        };
        // Fields in order: id, type, name, min, max, step, default, value, then the automatic
        // control and the menu. Saturation and focus start away from their defaults, so tests can
        // tell current from default. White balance temperature is inactive while automatic white
        // balance is on, exposure time while Auto Exposure is 3, and focus while automatic focus
        // is on. Auto Exposure offers only 1 and 3, so S_CTRL with 0 or 2 fails with EINVAL. Class
        // entries answer QUERYCTRL but not G_CTRL or S_CTRL.
        c.controls = {
            {V4L2_CID_USER_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "User Controls", 0, 0, 0, 0, 0},
            {V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", -64, 64, 1, 0, 0},
            {V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "Contrast", 0, 64, 1, 32, 32},
            {V4L2_CID_SATURATION, V4L2_CTRL_TYPE_INTEGER, "Saturation", 0, 128, 1, 64, 70},
            {V4L2_CID_HUE, V4L2_CTRL_TYPE_INTEGER, "Hue", -40, 40, 1, 0, 0},
            {V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, "White Balance, Automatic", 0, 1,
             1, 1, 1},
            {V4L2_CID_GAMMA, V4L2_CTRL_TYPE_INTEGER, "Gamma", 72, 500, 1, 100, 100},
            {V4L2_CID_GAIN, V4L2_CTRL_TYPE_INTEGER, "Gain", 0, 100, 1, 0, 0},
            {V4L2_CID_POWER_LINE_FREQUENCY,
             V4L2_CTRL_TYPE_MENU,
             "Power Line Frequency",
             0,
             2,
             1,
             1,
             1,
             0,
             {{0, "Disabled"}, {1, "50 Hz"}, {2, "60 Hz"}}},
            {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CTRL_TYPE_INTEGER,
             "White Balance Temperature", 2800, 6500, 1, 4600, 4600, V4L2_CID_AUTO_WHITE_BALANCE},
            {V4L2_CID_SHARPNESS, V4L2_CTRL_TYPE_INTEGER, "Sharpness", 0, 6, 1, 3, 3},
            {V4L2_CID_CAMERA_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "Camera Controls", 0, 0, 0, 0, 0},
            {V4L2_CID_EXPOSURE_AUTO,
             V4L2_CTRL_TYPE_MENU,
             "Auto Exposure",
             0,
             3,
             1,
             3,
             3,
             0,
             {{1, "Manual Mode"}, {3, "Aperture Priority Mode"}}},
            {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "Exposure Time, Absolute", 3, 2047,
             1, 250, 250, V4L2_CID_EXPOSURE_AUTO},
            {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "Focus, Absolute", 0, 1023, 1, 68,
             300, V4L2_CID_FOCUS_AUTO},
            {V4L2_CID_FOCUS_AUTO, V4L2_CTRL_TYPE_BOOLEAN, "Focus, Automatic Continuous", 0, 1, 1, 1,
             1},
            {V4L2_CID_ZOOM_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "Zoom, Absolute", 100, 500, 1, 100,
             100},
        };
        return c;
    }

    // A camera that streams NV12 only.
    static Camera nv12Camera(const std::string& serial, int port, int nodeNumber)
    {
        // Keeps the document camera's names, node layout and controls, and replaces only its
        // formats.
        Camera c = documentCamera(serial, port, nodeNumber);
        c.formats = {{V4L2_PIX_FMT_NV12, "Y/CbCr 4:2:0", {{640, 480, {30}}}}};
        return c;
    }

    // The picture every frame shows: white, a red square in the top-left
    // quarter, a blue one in the bottom-right quarter.
    static QImage testPicture(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.fillRect(markerRect(w, h), QColor(255, 0, 0));
        // The blue square is w/8 by h/8, centred at three quarters of each side. At 640x480 it
        // spans x 440 to 519 and y 330 to 389.
        p.fillRect(QRect(w * 3 / 4 - w / 16, h * 3 / 4 - h / 16, w / 8, h / 8), QColor(0, 0, 255));
        return image;
    }
    // At 1280x720 the marker is the rectangle at (160, 90), 160 by 90.
    static QRect markerRect(int w, int h) { return QRect(w / 8, h / 8, w / 8, h / 8); }

    // A camera's position in this vector is the index i that every test hook and per-camera map
    // uses.
    explicit FakeUvcCamera(std::vector<Camera> cameras) : m_cameras(std::move(cameras)) {}
    ~FakeUvcCamera() override = default;

    // Pull out / plug back camera i; a replugged camera gets node number
    // newNode (the kernel hands out the next free one), -1 keeps the old one.
    void unplug(std::size_t i)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Open descriptors stay in m_open. Until they are closed, their ioctl and mmap fail with
        // ENODEV and poll reports POLLERR | POLLHUP.
        m_cameras[i].gone = true;
        m_cameras[i].streaming = false;
    }
    void replug(std::size_t i, int newNode = -1)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Faults, buffers and stream ownership are left as they were; only presence and, if asked,
        // the node number change.
        m_cameras[i].gone = false;
        if (newNode >= 0)
            m_cameras[i].nodeNumber = newNode;
    }
    // Changes camera i (its faults, controls...) under the fake's lock.
    template <class F> void change(std::size_t i, F f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // f runs while the fake's non-recursive mutex is held, so it must not call the fake's own
        // members.
        f(m_cameras[i]);
    }
    // Frames camera i has put into buffers since it was made.
    int framesFilled(std::size_t i) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_filled.find(i);
        // Counts empty frames too, since advance counts every buffer it takes, filled or not.
        return it == m_filled.end() ? 0 : it->second;
    }
    // STREAMON calls and opens of camera i.
    int streamStarts(std::size_t i) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_streamStarts.find(i);
        return it == m_streamStarts.end() ? 0 : it->second;
    }
    // Counts opens of the capture node only; opens of the metadata node are not included.
    int opens(std::size_t i) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_opens.find(i);
        return it == m_opens.end() ? 0 : it->second;
    }
    void setBusyElsewhere(std::size_t i, bool busy)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cameras[i].busyElsewhere = busy;
    }
    // Counts descriptors of both nodes, including those of unplugged cameras that are not yet
    // closed.
    int openDescriptors() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_open.size());
    }
    int mappedBuffers() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // mmap adds one and munmap takes one away whatever address it gets, so balanced mapping
        // ends at 0.
        return m_mapped;
    }
    std::int32_t controlValue(std::size_t camera, std::uint32_t id) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Control& c : m_cameras[camera].controls)
            if (c.id == id)
                return c.value;
        // Returns -9999 when the camera has no control with this id.
        return -9999;
    }
    // The format and size the stream of camera i was last set to.
    v4l2_pix_format lastFormat(std::size_t i) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_lastFormat.find(i);
        // Returns a zeroed struct before the first S_FMT. G_FMT does not change this record.
        return it == m_lastFormat.end() ? v4l2_pix_format{} : it->second;
    }
    v4l2_fract lastInterval(std::size_t i) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_lastInterval.find(i);
        // Set by S_PARM only; the interval that S_FMT picks is not recorded here.
        return it == m_lastInterval.end() ? v4l2_fract{} : it->second;
    }

    std::vector<V4l2NodeInfo> listNodes() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<V4l2NodeInfo> nodes;
        for (const Camera& c : m_cameras) {
            // Unplugged cameras vanish from the listing, while their descriptors stay open.
            if (c.gone)
                continue;
            for (int index = 0; index < 2; ++index) {
                V4l2NodeInfo n;
                n.devicePath = "/dev/video" + std::to_string(c.nodeNumber + index);
                const std::string suffix = "-video-index" + std::to_string(index);
                // Strips -video-index0 from the camera's links and appends this node's index.
                n.links = {c.byId.substr(0, c.byId.size() - 13) + suffix,
                           c.byPath.substr(0, c.byPath.size() - 13) + suffix};
                n.index = index;
                n.usbVendorId = c.vendor;
                n.usbProductId = c.product;
                // The whole by-path string is appended, so both nodes of a camera share one USB
                // device path.
                n.usbDevicePath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-" + c.byPath;
                nodes.push_back(n);
            }
        }
        // udev lists by node number, not by port.
        std::sort(nodes.begin(), nodes.end(), [](const V4l2NodeInfo& a, const V4l2NodeInfo& b) {
            // This is a descending string comparison: nodes 0 to 3 come as video3, video2, video1,
            // video0, and video9 sorts before video10.
            return a.devicePath > b.devicePath;
        });
        return nodes;
    }

    int open(const std::string& path) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t i = 0; i < m_cameras.size(); ++i) {
            const Camera& c = m_cameras[i];
            for (int index = 0; index < 2; ++index) {
                // The path must match exactly; the links from listNodes are not accepted here.
                if (path == "/dev/video" + std::to_string(c.nodeNumber + index)) {
                    if (c.gone)
                        return fail(ENOENT);
                    if (c.faults.denied)
                        return fail(EACCES);
                    // Descriptors start at 100 and only grow, so a closed one is never handed out
                    // again.
                    const int fd = m_nextFd++;
                    m_open[fd] = {i, index};
                    if (index == 0)
                        ++m_opens[i];
                    return fd;
                }
            }
        }
        return fail(ENOENT);
    }

    int close(int fd) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_open.find(fd);
        if (it == m_open.end())
            return fail(EBADF);
        Camera& c = m_cameras[it->second.camera];
        // Closing the handle that owns the stream frees it and stops streaming. The buffers
        // themselves stay in m_buffers.
        if (m_streamOwner.count(it->second.camera) && m_streamOwner[it->second.camera] == fd) {
            m_streamOwner.erase(it->second.camera);
            c.streaming = false;
        }
        // Closing the capture node clears both stall faults and an endless (-1) eioWithoutBuffer.
        // Positive counts survive a reopen.
        if (it->second.index == 0) {
            c.faults.stalled = false;
            c.faults.stallNeedsReopen = false;
            if (c.faults.eioWithoutBuffer < 0)
                c.faults.eioWithoutBuffer = 0;
        }
        m_open.erase(it);
        return 0;
    }

    void* mmap(int fd, std::size_t length, std::int64_t offset) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_open.find(fd);
        if (it == m_open.end()) {
            errno = EBADF;
            return nullptr;
        }
        if (m_cameras[it->second.camera].gone) {
            errno = ENODEV;
            return nullptr;
        }
        // The offset from QUERYBUF is index * BufferStride, so offset 0x2000000 maps buffer 2.
        const std::size_t index = std::size_t(offset / BufferStride);
        auto& buffers = m_buffers[it->second.camera];
        // A mapping may be shorter than the buffer but not longer.
        if (index >= buffers.size() || length > buffers[index].data->size()) {
            errno = EINVAL;
            return nullptr;
        }
        ++m_mapped;
        // Memory stays with the fake: a mapping outlives an unplug.
        m_keep.push_back(buffers[index].data);
        return buffers[index].data->data();
    }

    int munmap(void*, std::size_t) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The address and length are ignored; only the count changes.
        --m_mapped;
        return 0;
    }

    int poll(int fd, int timeoutMs, short* revents) override
    {
        // A negative timeout puts the deadline in the past, so the call returns after one check.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                auto it = m_open.find(fd);
                if (it == m_open.end())
                    return fail(EBADF);
                const Camera& c = m_cameras[it->second.camera];
                if (c.gone) {
                    *revents = POLLERR | POLLHUP;
                    return 1;
                }
                // A node that is not streaming gets POLLERR at once instead of waiting.
                if (!c.streaming) {
                    *revents = POLLERR;
                    return 1;
                }
                // Frames that came due are filled before the check. A pending eioWithoutBuffer
                // also reports POLLIN, so the caller reaches DQBUF and its EIO.
                advance(it->second.camera);
                if (!m_ready[it->second.camera].empty() ||
                    m_cameras[it->second.camera].faults.eioWithoutBuffer != 0) {
                    *revents = POLLIN;
                    return 1;
                }
            }
            // The lock was released at the end of the block above, so test threads can unplug or
            // change the camera while poll waits.
            if (Clock::now() >= deadline) {
                *revents = 0;
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    int ioctl(int fd, unsigned long request, void* arg) override
    {
        // The whole request runs under the lock, so advance and the fault counters see one
        // consistent state.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_open.find(fd);
        if (it == m_open.end())
            return fail(EBADF);
        const std::size_t ci = it->second.camera;
        const bool metadata = it->second.index == 1;
        Camera& c = m_cameras[ci];
        // An unplugged camera fails every request with ENODEV, QUERYCAP included.
        if (c.gone)
            return fail(ENODEV);
        switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* cap = static_cast<v4l2_capability*>(arg);
            std::memset(cap, 0, sizeof *cap);
            std::strncpy(reinterpret_cast<char*>(cap->driver), "uvcvideo", sizeof cap->driver);
            std::strncpy(reinterpret_cast<char*>(cap->card), c.card.c_str(), sizeof cap->card - 1);
            // capabilities describes the whole device, while device_caps describes only the opened
            // node: capture or metadata.
            cap->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE |
                                V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
            cap->device_caps =
                (metadata ? V4L2_CAP_META_CAPTURE : V4L2_CAP_VIDEO_CAPTURE) | V4L2_CAP_STREAMING;
            return 0;
        }
        case VIDIOC_ENUM_FMT: {
            auto* f = static_cast<v4l2_fmtdesc*>(arg);
            // Only the capture node enumerates formats. An index past the list ends the
            // enumeration with EINVAL.
            if (metadata || f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || f->index >= c.formats.size())
                return fail(EINVAL);
            const Format& fmt = c.formats[f->index];
            f->pixelformat = fmt.fourcc;
            // Only Motion-JPEG is flagged as compressed.
            f->flags = fmt.fourcc == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
            if (c.faults.emulatedOnly)
                f->flags |= V4L2_FMT_FLAG_EMULATED;
            std::strncpy(reinterpret_cast<char*>(f->description), fmt.description,
                         sizeof f->description - 1);
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto* s = static_cast<v4l2_frmsizeenum*>(arg);
            const Format* fmt = findFormat(c, s->pixel_format);
            // Sizes and rates are answered only for listed formats and exactly listed sizes, and
            // only as discrete values.
            if (metadata || !fmt || s->index >= fmt->sizes.size())
                return fail(EINVAL);
            s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            s->discrete.width = fmt->sizes[s->index].w;
            s->discrete.height = fmt->sizes[s->index].h;
            return 0;
        }
        case VIDIOC_ENUM_FRAMEINTERVALS: {
            auto* iv = static_cast<v4l2_frmivalenum*>(arg);
            const Size* size = findSize(c, iv->pixel_format, iv->width, iv->height);
            if (metadata || !size || iv->index >= size->fps.size())
                return fail(EINVAL);
            iv->type = V4L2_FRMIVAL_TYPE_DISCRETE;
            // Rates are listed as frame intervals, so 15 fps becomes 1/15 of a second.
            iv->discrete = {1, size->fps[iv->index]};
            return 0;
        }
        case VIDIOC_S_FMT:
        case VIDIOC_G_FMT: {
            auto* f = static_cast<v4l2_format*>(arg);
            if (metadata || f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
                return fail(EINVAL);
            if (request == VIDIOC_S_FMT) {
                // uvcvideo: the first handle to set a format owns the stream
                // until it frees its buffers or closes.
                if (c.busyElsewhere || c.streaming ||
                    (m_streamOwner.count(ci) && m_streamOwner[ci] != fd))
                    return fail(EBUSY);
                // Ownership is taken before the format is checked, so even an unknown format
                // claims the stream.
                m_streamOwner[ci] = fd;
                const Format* fmt = findFormat(c, f->fmt.pix.pixelformat);
                // Unknown formats and sizes are replaced, not refused. Motion-JPEG at 800x600 is
                // granted 3264x2448, the first listed size.
                if (!fmt)
                    fmt = &c.formats.front();
                const Size* size = findSize(c, fmt->fourcc, f->fmt.pix.width, f->fmt.pix.height);
                if (!size)
                    size = &fmt->sizes.front();
                v4l2_pix_format& pix = m_format[ci];
                pix = {};
                pix.width = c.faults.grantedWidth ? c.faults.grantedWidth : size->w;
                pix.height = c.faults.grantedHeight ? c.faults.grantedHeight : size->h;
                pix.pixelformat = fmt->fourcc;
                pix.field = V4L2_FIELD_NONE;
                // bytesperline is 2 bytes a pixel for YUYV, the luma width for NV12, and 0 for
                // Motion-JPEG.
                pix.bytesperline = fmt->fourcc == V4L2_PIX_FMT_YUYV   ? pix.width * 2
                                   : fmt->fourcc == V4L2_PIX_FMT_NV12 ? pix.width
                                                                      : 0;
                if (c.faults.zeroStride)
                    pix.bytesperline = 0;
                // Every format but NV12 gets width * height * 2 bytes, Motion-JPEG included. For
                // example, 1920x1080 gets 4147200 bytes, the size of each buffer REQBUFS then
                // makes.
                pix.sizeimage = fmt->fourcc == V4L2_PIX_FMT_NV12 ? pix.width * pix.height * 3 / 2
                                                                 : pix.width * pix.height * 2;
                m_lastFormat[ci] = pix;
                // Each S_FMT resets the frame interval to the size's first rate, so S_PARM must
                // come after it to take effect.
                m_interval[ci] = {1, size->fps.front()};
            }
            // G_FMT before any S_FMT answers a zeroed format, because m_format then holds a
            // default entry.
            f->fmt.pix = m_format[ci];
            return 0;
        }
        case VIDIOC_S_PARM: {
            auto* p = static_cast<v4l2_streamparm*>(arg);
            // Any interval is taken as given, without checking the listed rates or stream
            // ownership. A zero denominator makes advance use 33333 µs.
            m_interval[ci] = p->parm.capture.timeperframe;
            m_lastInterval[ci] = p->parm.capture.timeperframe;
            return 0;
        }
        case VIDIOC_REQBUFS: {
            auto* r = static_cast<v4l2_requestbuffers*>(arg);
            if (r->memory != V4L2_MEMORY_MMAP)
                return fail(EINVAL);
            if (c.streaming)
                return fail(EBUSY);
            // Freeing with count 0 always succeeds, even with noMemory set.
            if (r->count && c.faults.noMemory)
                return fail(ENOMEM);
            auto& buffers = m_buffers[ci];
            // Old buffers are dropped, but mapped ones stay alive through m_keep.
            buffers.clear();
            m_ready[ci].clear();
            // At most four buffers are made, each sizeimage bytes of the current format, and the
            // granted count is written back.
            r->count = std::min<std::uint32_t>(r->count, 4);
            for (std::uint32_t i = 0; i < r->count; ++i)
                buffers.push_back(
                    {std::make_shared<std::vector<unsigned char>>(m_format[ci].sizeimage), false});
            // A nonzero count claims the stream. When the owner frees its buffers, the stream is
            // released and another handle can call S_FMT.
            if (r->count)
                m_streamOwner[ci] = fd;
            else if (m_streamOwner.count(ci) && m_streamOwner[ci] == fd)
                m_streamOwner.erase(ci);
            return 0;
        }
        case VIDIOC_QUERYBUF: {
            auto* b = static_cast<v4l2_buffer*>(arg);
            auto& buffers = m_buffers[ci];
            if (b->index >= buffers.size())
                return fail(EINVAL);
            b->length = std::uint32_t(buffers[b->index].data->size());
            // Buffers sit 16 MiB apart in the offset space, which mmap divides back into an index.
            b->m.offset = b->index * BufferStride;
            return 0;
        }
        case VIDIOC_QBUF: {
            auto* b = static_cast<v4l2_buffer*>(arg);
            auto& buffers = m_buffers[ci];
            // A buffer that is already queued, or filled and waiting to be dequeued, cannot be
            // queued again.
            if (b->index >= buffers.size() || buffers[b->index].queued)
                return fail(EINVAL);
            for (const Ready& r : m_ready[ci])
                if (r.index == b->index)
                    return fail(EINVAL);
            buffers[b->index].queued = true;
            return 0;
        }
        case VIDIOC_DQBUF: {
            auto* b = static_cast<v4l2_buffer*>(arg);
            if (!c.streaming)
                return fail(EINVAL);
            // Checked before advance, so no buffer is taken. A value of -1 keeps failing until the
            // capture node is closed.
            if (c.faults.eioWithoutBuffer != 0) {
                if (c.faults.eioWithoutBuffer > 0)
                    --c.faults.eioWithoutBuffer;
                return fail(EIO);
            }
            advance(ci);
            auto& ready = m_ready[ci];
            // When nothing is due yet, the call gives EAGAIN rather than blocking.
            if (ready.empty())
                return fail(EAGAIN);
            const Ready r = ready.front();
            ready.pop_front();
            b->index = r.index;
            // The buffer is neither queued nor waiting any more, so it stays out of use until it
            // is queued again.
            if (c.faults.eioWithBuffer > 0) {
                // The buffer is off the queue, and the caller is not told.
                --c.faults.eioWithBuffer;
                b->flags = V4L2_BUF_FLAG_MAPPED;
                return fail(EIO);
            }
            // bytesused is 0 for an empty frame, and the length of the copied JPEG for
            // Motion-JPEG.
            b->bytesused = r.bytesused;
            b->sequence = r.sequence;
            b->flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_DONE;
            b->timestamp = {};
            // The stamp is the frame's due time on the steady clock, not the time of this call.
            // For example, 2500000 µs gives 2 s and 500000 µs.
            if (c.faults.timestamps) {
                const auto us =
                    std::chrono::duration_cast<std::chrono::microseconds>(r.time.time_since_epoch())
                        .count();
                b->timestamp.tv_sec = us / 1000000;
                b->timestamp.tv_usec = us % 1000000;
                b->flags |= V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC | V4L2_BUF_FLAG_TSTAMP_SRC_SOE;
            }
            return 0;
        }
        case VIDIOC_STREAMON:
            // With maxStreamPixels at 2000000, a 1920x1080 stream (2073600 pixels) fails with
            // ENOSPC while 1280x720 starts.
            if (c.faults.maxStreamPixels &&
                m_format[ci].width * m_format[ci].height > c.faults.maxStreamPixels)
                return fail(ENOSPC);
            c.streaming = true;
            ++m_streamStarts[ci];
            // A plain stall ends with the restart; stallNeedsReopen keeps it until the device is
            // closed.
            if (!c.faults.stallNeedsReopen)
                c.faults.stalled = false;
            // The first frame is due at once, and later ones one interval apart.
            m_nextFrame[ci] = Clock::now();
            return 0;
        case VIDIOC_STREAMOFF:
            // STREAMOFF takes every buffer off the queue and drops filled ones, but keeps stream
            // ownership and the sequence counter.
            c.streaming = false;
            for (auto& b : m_buffers[ci])
                b.queued = false;
            m_ready[ci].clear();
            return 0;
        case VIDIOC_QUERYCTRL: {
            auto* q = static_cast<v4l2_queryctrl*>(arg);
            // With NEXT_CTRL, the smallest control id above the given one is found, so enumeration
            // runs in id order whatever the list's order. Starting from 0 gives the lowest id.
            const bool next = q->id & V4L2_CTRL_FLAG_NEXT_CTRL;
            const std::uint32_t id =
                q->id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
            const Control* found = nullptr;
            for (const Control& ctl : c.controls) {
                if (next ? ctl.id > id && (!found || ctl.id < found->id) : ctl.id == id)
                    found = &ctl;
            }
            // The metadata node has no controls.
            if (!found || metadata)
                return fail(EINVAL);
            if (controlFails(c, found->id))
                return fail(EIO);
            std::memset(q, 0, sizeof *q);
            q->id = found->id;
            q->type = found->type;
            std::strncpy(reinterpret_cast<char*>(q->name), found->name, sizeof q->name - 1);
            q->minimum = found->min;
            q->maximum = found->max;
            q->step = found->step;
            q->default_value = found->def;
            // Class entries carry both the read-only and the write-only flag.
            if (found->type == V4L2_CTRL_TYPE_CTRL_CLASS)
                q->flags = V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_WRITE_ONLY;
            if (inactive(c, *found))
                q->flags |= V4L2_CTRL_FLAG_INACTIVE;
            return 0;
        }
        case VIDIOC_QUERYMENU: {
            auto* m = static_cast<v4l2_querymenu*>(arg);
            // Matching is by menu index, so Auto Exposure indices 0 and 2 fail with EINVAL.
            for (const Control& ctl : c.controls)
                if (ctl.id == m->id)
                    for (const auto& entry : ctl.menu)
                        if (entry.first == m->index) {
                            std::strncpy(reinterpret_cast<char*>(m->name), entry.second,
                                         sizeof m->name - 1);
                            return 0;
                        }
            return fail(EINVAL);
        }
        case VIDIOC_G_CTRL:
        case VIDIOC_S_CTRL: {
            auto* v = static_cast<v4l2_control*>(arg);
            for (Control& ctl : c.controls) {
                // Class entries are skipped, so reading or writing a class id falls through to
                // EINVAL.
                if (ctl.id != v->id || ctl.type == V4L2_CTRL_TYPE_CTRL_CLASS)
                    continue;
                if (request == VIDIOC_G_CTRL) {
                    // failingControls affects reads only; S_CTRL never fails with EIO.
                    if (controlFails(c, ctl.id))
                        return fail(EIO);
                    v->value = ctl.value;
                    return 0;
                }
                // uvcvideo refuses a manual value while its automatic mode runs.
                if (inactive(c, ctl))
                    return fail(EACCES);
                // ... and a menu entry the camera does not offer.
                if (ctl.type == V4L2_CTRL_TYPE_MENU &&
                    std::none_of(ctl.menu.begin(), ctl.menu.end(),
                                 [v](const auto& e) { return std::int32_t(e.first) == v->value; }))
                    return fail(EINVAL);
                // Values are clamped, not refused, and the step is not applied. Brightness 100 is
                // stored as 64.
                ctl.value = std::clamp(v->value, ctl.min, ctl.max);
                return 0;
            }
            return fail(EINVAL);
        }
        default:
            // Requests the fake does not model, such as VIDIOC_G_PARM, fail with ENOTTY.
            return fail(ENOTTY);
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    // Spaces buffer offsets 16 MiB apart, which is more than any listed size needs: 3264x2448
    // takes 15980544 bytes.
    static constexpr std::int64_t BufferStride = 0x1000000;

    // Records which camera a descriptor belongs to and which node: 0 for capture, 1 for metadata.
    struct OpenFile
    {
        std::size_t camera;
        int index;
    };
    // data is shared so that a mapping outlives REQBUFS. queued is set by QBUF and cleared when
    // advance fills the buffer or STREAMOFF runs.
    struct Buf
    {
        std::shared_ptr<std::vector<unsigned char>> data;
        bool queued;
    };
    // A filled buffer waiting to be dequeued.
    struct Ready
    {
        std::uint32_t index;
        std::uint32_t bytesused;
        std::uint32_t sequence;
        // The frame's due time, which DQBUF reports as its time stamp.
        Clock::time_point time;
    };

    // Frames are due one interval apart from STREAMON. Each goes into the
    // next empty queued buffer, oldest first; with none queued it is lost,
    // as uvcvideo does.
    void advance(std::size_t ci)
    {
        Camera& c = m_cameras[ci];
        const Clock::time_point now = Clock::now();
        const v4l2_fract iv = m_interval[ci];
        // Converts the interval from seconds to microseconds: 1/30 gives 33333 and 1/15 gives
        // 66666. With no interval set, 33333 is used.
        const auto interval = std::chrono::microseconds(
            iv.denominator ? 1000000LL * iv.numerator / iv.denominator : 33333);
        Clock::time_point& next = m_nextFrame[ci];
        if (!c.streaming)
            return;
        if (c.faults.stalled) {
            // A stall pushes the next frame ahead instead of letting frames pile up, so no burst
            // of old frames follows when it ends.
            next = now + interval;
            return;
        }
        auto& buffers = m_buffers[ci];
        // A late caller catches up one interval at a time. For example, 100 ms late at 33 ms an
        // interval makes three or four frames due, each going into a queued buffer while any
        // remain. The rest are lost but still counted in the sequence, so gaps show in the
        // sequence numbers.
        while (next <= now) {
            for (std::uint32_t i = 0; i < buffers.size(); ++i) {
                if (!buffers[i].queued)
                    continue;
                buffers[i].queued = false;
                std::uint32_t used = 0;
                // An empty frame still uses up a buffer, with bytesused 0 and the old contents.
                if (c.faults.emptyFrames > 0)
                    --c.faults.emptyFrames;
                else
                    used = fill(ci, *buffers[i].data);
                m_ready[ci].push_back({i, used, m_sequence[ci], next});
                ++m_filled[ci];
                break;
            }
            // The sequence advances for lost frames too.
            ++m_sequence[ci];
            next += interval;
        }
    }

    // A count of -1 fails for ever, a positive count fails that many times, and 0 or a missing id
    // never fails. Closing the device does not reset these counts.
    bool controlFails(Camera& c, std::uint32_t id)
    {
        auto it = c.faults.failingControls.find(id);
        if (it == c.faults.failingControls.end() || it->second == 0)
            return false;
        if (it->second > 0)
            --it->second;
        return true;
    }

    // Sets errno and returns -1, as the system calls do.
    static int fail(int e)
    {
        errno = e;
        return -1;
    }
    static const Format* findFormat(const Camera& c, std::uint32_t fourcc)
    {
        for (const Format& f : c.formats)
            if (f.fourcc == fourcc)
                return &f;
        return nullptr;
    }
    static const Size* findSize(const Camera& c, std::uint32_t fourcc, std::uint32_t w,
                                std::uint32_t h)
    {
        const Format* f = findFormat(c, fourcc);
        if (!f)
            return nullptr;
        for (const Size& s : f->sizes)
            if (s.w == w && s.h == h)
                return &s;
        return nullptr;
    }
    // A control is inactive while its automatic control is on. For Auto Exposure that means modes
    // 0 (automatic) and 3 (aperture priority), while manual and shutter priority leave the control
    // active. A control whose automatic control is missing stays active.
    static bool inactive(const Camera& c, const Control& ctl)
    {
        if (!ctl.autoId)
            return false;
        for (const Control& a : c.controls)
            if (a.id == ctl.autoId)
                // Shutter priority leaves the exposure time to the user.
                return a.id == V4L2_CID_EXPOSURE_AUTO
                           ? a.value == V4L2_EXPOSURE_AUTO ||
                                 a.value == V4L2_EXPOSURE_APERTURE_PRIORITY
                           : a.value != 0;
        return false;
    }

    // Motion-JPEG as UVC cameras send it: without Huffman tables (DHT).
    static QByteArray stripHuffmanTables(const QByteArray& jpeg)
    {
        // Keeps the start marker, then walks the segments: each is FF, a marker byte and a
        // big-endian length that counts its own two bytes, so FF DB 00 43 covers 69 bytes. DHT
        // segments (C4) are dropped and the rest are copied. At the scan (DA), everything that
        // remains is copied unchanged. Input that breaks this pattern before a scan is returned
        // whole.
        QByteArray out = jpeg.left(2);
        int i = 2;
        while (i + 4 <= jpeg.size() && uchar(jpeg[i]) == 0xFF) {
            const uchar marker = uchar(jpeg[i + 1]);
            if (marker == 0xDA) {
                out += jpeg.mid(i);
                return out;
            }
            const int len = (uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]);
            if (marker != 0xC4)
                out += jpeg.mid(i, len + 2);
            i += len + 2;
        }
        return jpeg;
    }

    static void toYuv(QRgb p, int* y, int* u, int* v)
    {
        // Uses a limited-range integer conversion: white gives Y 235 and U, V 128.
        const int r = qRed(p), g = qGreen(p), b = qBlue(p);
        *y = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
        *u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
        *v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
    }

    std::uint32_t fill(std::size_t ci, std::vector<unsigned char>& buffer)
    {
        const v4l2_pix_format& pix = m_format[ci];
        Faults& faults = m_cameras[ci].faults;
        if (pix.pixelformat == V4L2_PIX_FMT_MJPEG) {
            // jpegWidth and jpegHeight override the size of Motion-JPEG frames only; the buffer
            // keeps the stream's size.
            const std::uint32_t w = faults.jpegWidth ? faults.jpegWidth : pix.width;
            const std::uint32_t h = faults.jpegHeight ? faults.jpegHeight : pix.height;
            // Each size is encoded once and shared by all cameras. Faults change a copy, never the
            // cache.
            QByteArray& cached = m_jpegCache[{w, h}];
            if (cached.isEmpty()) {
                QBuffer out(&cached);
                out.open(QIODevice::WriteOnly);
                testPicture(int(w), int(h)).save(&out, "JPEG", 90);
                cached = stripHuffmanTables(cached);
            }
            QByteArray jpeg = cached;
            if (faults.cutJpegFrames > 0) {
                --faults.cutJpegFrames;
                jpeg.truncate(jpeg.size() / 2);
            } else if (faults.corruptJpegFrames > 0) {
                --faults.corruptJpegFrames;
                // A restart marker where none belongs, two thirds in.
                const int at = jpeg.size() * 2 / 3;
                jpeg[at] = char(0xFF);
                jpeg[at + 1] = char(0xD3);
            }
            if (faults.paddedJpegFrames > 0) {
                --faults.paddedJpegFrames;
                // Five zero bytes go in before the last two bytes, the end marker.
                jpeg.insert(jpeg.size() - 2, QByteArray(5, '\0'));
            }
            // A frame larger than the buffer is cut to fit, and bytesused is what was copied.
            const std::size_t n = std::min<std::size_t>(std::size_t(jpeg.size()), buffer.size());
            std::memcpy(buffer.data(), jpeg.constData(), n);
            return std::uint32_t(n);
        }
        const QImage picture = testPicture(int(pix.width), int(pix.height));
        if (pix.pixelformat == V4L2_PIX_FMT_NV12) {
            const std::uint32_t stride = pix.width;
            // NV12 is a luma plane followed by one plane of interleaved U and V at half height. At
            // 640x480 the chroma starts at byte 307200 and the frame is 460800 bytes.
            unsigned char* chroma = buffer.data() + stride * pix.height;
            for (std::uint32_t y = 0; y < pix.height; ++y) {
                const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(int(y)));
                for (std::uint32_t x = 0; x < pix.width; ++x) {
                    int yy, u, v;
                    toYuv(row[x], &yy, &u, &v);
                    buffer[y * stride + x] = uchar(yy);
                    // Chroma comes from the top-left pixel of each 2x2 block, not from an average.
                    if (y % 2 == 0 && x % 2 == 0) {
                        chroma[(y / 2) * stride + x] = uchar(u);
                        chroma[(y / 2) * stride + x + 1] = uchar(v);
                    }
                }
            }
            return stride * pix.height * 3 / 2;
        }
        // YUYV of the test picture.
        const std::uint32_t stride = pix.bytesperline ? pix.bytesperline : pix.width * 2;
        for (std::uint32_t y = 0; y < pix.height; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(int(y)));
            unsigned char* out = buffer.data() + y * stride;
            // Each pixel pair becomes Y0 U Y1 V, with U and V averaged over the two pixels.
            for (std::uint32_t x = 0; x < pix.width; x += 2) {
                int yy[2];
                int u = 0;
                int v = 0;
                for (int k = 0; k < 2; ++k) {
                    int pu, pv;
                    toYuv(row[x + k], &yy[k], &pu, &pv);
                    u += pu;
                    v += pv;
                }
                out[2 * x + 0] = uchar(yy[0]);
                out[2 * x + 1] = uchar(u / 2);
                out[2 * x + 2] = uchar(yy[1]);
                out[2 * x + 3] = uchar(v / 2);
            }
        }
        // Returns stride times height; 1280x720 YUYV gives 1843200 bytes.
        return stride * pix.height;
    }

    // Guards every member below. Each public call takes it, and poll releases it while sleeping.
    mutable std::mutex m_mutex;
    std::vector<Camera> m_cameras;
    // Open descriptors, each mapped to its camera and node.
    std::map<int, OpenFile> m_open;
    int m_nextFd = 100;
    int m_mapped = 0;
    // m_format is each camera's current format and m_interval is what advance paces frames by.
    // m_lastFormat and m_lastInterval are copies kept for tests.
    std::map<std::size_t, v4l2_pix_format> m_format;
    std::map<std::size_t, v4l2_pix_format> m_lastFormat;
    std::map<std::size_t, v4l2_fract> m_interval;
    std::map<std::size_t, v4l2_fract> m_lastInterval;
    std::map<std::size_t, std::vector<Buf>> m_buffers;
    // The descriptor that holds each camera's stream, from S_FMT or REQBUFS until that owner calls
    // REQBUFS(0) or closes.
    std::map<std::size_t, int> m_streamOwner;
    std::map<std::size_t, Clock::time_point> m_nextFrame;
    std::map<std::size_t, std::deque<Ready>> m_ready;
    // Sequence numbers per camera, never reset by STREAMOFF or close.
    std::map<std::size_t, std::uint32_t> m_sequence;
    std::map<std::size_t, int> m_filled;
    std::map<std::size_t, int> m_streamStarts;
    std::map<std::size_t, int> m_opens;
    std::map<std::pair<std::uint32_t, std::uint32_t>, QByteArray> m_jpegCache;
    // Grows by one on every mmap and is never emptied, so mapped memory lives as long as the fake.
    std::vector<std::shared_ptr<std::vector<unsigned char>>> m_keep;
};
