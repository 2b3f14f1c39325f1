#include "cameralib/devices/v4l2/v4l2camera.h"
#include "cameralib/devices/deviceholders.h"
#include "cameralib/devices/usbsysfs.h"

#include <linux/videodev2.h>
#include <poll.h>

#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

Q_LOGGING_CATEGORY(lcV4l2, "divazu.cameralib.v4l2")

namespace {

constexpr int BufferCount = 4;
// Failed dequeues in a row after which the device is closed and opened again.
constexpr int MaxFailures = 25;
// Without a good frame for this long, a stream is restarted: a USB transfer
// error can stop a UVC stream for good while the device stays open and quiet.
constexpr int StallTimeoutMs = 2000;
// The first frame of a stream may take longer (exposure settles first).
constexpr int FirstFrameTimeoutMs = 4000;
// Cheap cameras stall single USB control requests now and then.
constexpr int ControlAttempts = 4;
// A buffer time stamp older than this is not believed.
constexpr qint64 MaxFrameAgeUs = 1000000;

qint64 steadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isTransientControlError(int error)
{
    return error == EIO || error == EPIPE || error == ETIMEDOUT || error == EAGAIN;
}

// A control ioctl, tried again while the camera answers with a transient
// USB error; arg as it was given each time.
template <class T> int controlIoctl(V4l2Io& io, int fd, unsigned long request, T* arg)
{
    const T asked = *arg;
    for (int attempt = 1;; ++attempt) {
        if (io.ioctl(fd, request, arg) == 0)
            return 0;
        const int e = errno;
        if (!isTransientControlError(e) || attempt == ControlAttempts) {
            errno = e;
            return -1;
        }
        *arg = asked;
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
    }
}

// Bytes per pixel of a raw format's first plane.
int firstPlaneBytesPerPixel(std::uint32_t f)
{
    switch (f) {
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR24:
        return 3;
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
    case V4L2_PIX_FMT_GREY:
        return 1;
    default:
        return 2;
    }
}

// The controls a camera may have, for stepping over one that cannot be
// queried: the user class and the camera class.
std::vector<std::uint32_t> knownControlIds()
{
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = V4L2_CID_BASE; id < V4L2_CID_LASTP1; ++id)
        ids.push_back(id);
    for (std::uint32_t id = V4L2_CID_CAMERA_CLASS_BASE; id < V4L2_CID_CAMERA_CLASS_BASE + 48; ++id)
        ids.push_back(id);
    return ids;
}

// Lower is better: compressed first, then the common raw layouts.
int formatRank(std::uint32_t f)
{
    switch (f) {
    case V4L2_PIX_FMT_MJPEG:
        return 0;
    case V4L2_PIX_FMT_JPEG:
        return 1;
    case V4L2_PIX_FMT_YUYV:
        return 2;
    case V4L2_PIX_FMT_NV12:
        return 3;
    case V4L2_PIX_FMT_YUV420:
        return 4;
    default:
        return 10;
    }
}

bool isGoneError(int error)
{
    return error == ENODEV || error == ENXIO;
}

QString fromFixed(const unsigned char* s, std::size_t n)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(s),
                             int(strnlen(reinterpret_cast<const char*>(s), n)));
}

std::vector<QSize> stepwiseSizes(const v4l2_frmsize_stepwise& s)
{
    static const QSize common[] = {{4096, 3072}, {3840, 2160}, {3264, 2448}, {2592, 1944},
                                   {1920, 1080}, {1600, 1200}, {1280, 960},  {1280, 720},
                                   {1024, 768},  {800, 600},   {640, 480},   {320, 240}};
    std::vector<QSize> sizes{QSize(int(s.max_width), int(s.max_height))};
    const auto fits = [&s](std::uint32_t v, std::uint32_t min, std::uint32_t max,
                           std::uint32_t step) {
        return v >= min && v <= max && (step <= 1 || (v - min) % step == 0);
    };
    for (const QSize& c : common)
        if (fits(std::uint32_t(c.width()), s.min_width, s.max_width, s.step_width) &&
            fits(std::uint32_t(c.height()), s.min_height, s.max_height, s.step_height))
            sizes.push_back(c);
    return sizes;
}

// The frame interval nearest to WantedFps without exceeding it, else the
// slowest faster one.
void chooseInterval(V4l2Io& io, int fd, V4l2Mode* mode)
{
    v4l2_frmivalenum iv{};
    iv.pixel_format = mode->pixelFormat;
    iv.width = std::uint32_t(mode->size.width());
    iv.height = std::uint32_t(mode->size.height());
    if (io.ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &iv) != 0)
        return;
    if (iv.type != V4L2_FRMIVAL_TYPE_DISCRETE) {
        // Stepwise: 1/30 s when the range allows it.
        const v4l2_fract& lo = iv.stepwise.min;
        const v4l2_fract& hi = iv.stepwise.max;
        const double want = 1.0 / V4l2Camera::WantedFps;
        if (lo.denominator && hi.denominator && double(lo.numerator) / lo.denominator <= want &&
            double(hi.numerator) / hi.denominator >= want) {
            mode->intervalNumerator = 1;
            mode->intervalDenominator = V4l2Camera::WantedFps;
        }
        return;
    }
    double bestSlow = -1;
    double bestFast = 1e9;
    v4l2_fract slow{0, 0};
    v4l2_fract fast{0, 0};
    for (iv.index = 0; io.ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &iv) == 0; ++iv.index) {
        if (iv.type != V4L2_FRMIVAL_TYPE_DISCRETE || !iv.discrete.numerator)
            break;
        const double fps = double(iv.discrete.denominator) / iv.discrete.numerator;
        if (fps <= V4l2Camera::WantedFps + 0.5) {
            if (fps > bestSlow) {
                bestSlow = fps;
                slow = iv.discrete;
            }
        } else if (fps < bestFast) {
            bestFast = fps;
            fast = iv.discrete;
        }
    }
    const v4l2_fract chosen = bestSlow > 0 ? slow : fast;
    mode->intervalNumerator = chosen.numerator;
    mode->intervalDenominator = chosen.denominator;
}

QString keyOf(const V4l2NodeInfo& node, const char* kind)
{
    const std::string prefix = std::string("/dev/v4l/") + kind + "/";
    for (const std::string& link : node.links)
        if (link.compare(0, prefix.size(), prefix) == 0)
            return QString::fromStdString(link);
    return QString();
}

} // namespace

QString V4l2Camera::hexId(const std::string& sysfsId)
{
    const QString id = QString::fromStdString(sysfsId).trimmed().toUpper();
    if (id.size() != 4)
        return QString();
    for (const QChar c : id)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return QString();
    return id;
}

QString V4l2Camera::usbPort(const QString& byPath)
{
    // .../by-path/pci-0000:00:14.0-usb-0:1.2:1.0-video-index0: the port chain
    // sits between the bus and the configuration.
    static const QRegularExpression port(QStringLiteral("-usb(?:v2|v3)?-[0-9]+:([0-9.]+):"));
    return port.match(byPath).captured(1);
}

std::vector<std::unique_ptr<V4l2Camera>> V4l2Camera::discover(const std::shared_ptr<V4l2Io>& io)
{
    struct Found
    {
        V4l2NodeInfo node;
        QString card;
        QString byId;
        QString byPath;
        QList<V4l2Mode> modes;
        // This user may not open the node: the camera is listed, so that the
        // program can say why it shows nothing, but offers no sizes.
        bool denied = false;
    };
    std::vector<Found> found;
    for (const V4l2NodeInfo& node : io->listNodes()) {
        const int fd = io->open(node.devicePath);
        if (fd < 0) {
            const int e = errno;
            // Only a camera's first node; its metadata node is denied as well.
            if ((e == EACCES || e == EPERM) && node.index == 0) {
                const QString byId = keyOf(node, "by-id");
                qCWarning(lcV4l2) << "no permission to open" << node.devicePath.c_str();
                found.push_back({node,
                                 byId.isEmpty() ? QString::fromStdString(node.devicePath)
                                                : byId.section(QLatin1Char('/'), -1),
                                 byId,
                                 keyOf(node, "by-path"),
                                 {},
                                 true});
            }
            continue;
        }
        v4l2_capability cap{};
        if (io->ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
            const std::uint32_t caps =
                (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
            // A UVC camera's second node carries only metadata.
            if ((caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING)) {
                QList<V4l2Mode> modes = readModes(*io, fd);
                if (!modes.isEmpty())
                    found.push_back({node, fromFixed(cap.card, sizeof cap.card),
                                     keyOf(node, "by-id"), keyOf(node, "by-path"), std::move(modes),
                                     false});
            }
        }
        io->close(fd);
    }
    // Physical order: USB port, then the node's place on its device.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        const QString pa =
            a.byPath.isEmpty() ? QString::fromStdString(a.node.devicePath) : a.byPath;
        const QString pb =
            b.byPath.isEmpty() ? QString::fromStdString(b.node.devicePath) : b.byPath;
        return pa != pb ? pa < pb : a.node.index < b.node.index;
    });
    // The by-id name follows a camera to any port; two cameras without serial
    // numbers share it, and then the port tells them apart.
    std::map<QString, int> byIdUse;
    for (const Found& f : found)
        if (!f.byId.isEmpty())
            ++byIdUse[f.byId];
    std::vector<std::unique_ptr<V4l2Camera>> cameras;
    for (Found& f : found) {
        QString key = f.byId;
        if (key.isEmpty() || byIdUse[key] > 1)
            key = !f.byPath.isEmpty() ? f.byPath : QString::fromStdString(f.node.devicePath);
        CameraDeviceInfo info{key, f.card, hexId(f.node.usbVendorId), hexId(f.node.usbProductId),
                              usbPort(f.byPath)};
        cameras.push_back(
            std::unique_ptr<V4l2Camera>(new V4l2Camera(io, f.node, info, std::move(f.modes))));
        if (f.denied)
            cameras.back()->m_fault = {CameraFault::Denied, {}, {}, cameras.back()->devicePath()};
    }
    return cameras;
}

QList<V4l2Mode> V4l2Camera::readModes(V4l2Io& io, int fd)
{
    // Formats flagged emulated are conversions of a library between us and
    // the device (libv4l): only the device's own are worth choosing between,
    // unless it shows nothing else.
    std::vector<v4l2_fmtdesc> formats;
    bool anyOwn = false;
    v4l2_fmtdesc fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (fmt.index = 0; io.ioctl(fd, VIDIOC_ENUM_FMT, &fmt) == 0; ++fmt.index) {
        if (!V4l2FrameDecoder::canDecode(fmt.pixelformat))
            continue;
        formats.push_back(fmt);
        anyOwn = anyOwn || !(fmt.flags & V4L2_FMT_FLAG_EMULATED);
    }
    // size -> best mode for it
    std::map<std::pair<int, int>, V4l2Mode> best;
    for (const v4l2_fmtdesc& fmt : formats) {
        if (anyOwn && (fmt.flags & V4L2_FMT_FLAG_EMULATED))
            continue;
        std::vector<QSize> sizes;
        v4l2_frmsizeenum fs{};
        fs.pixel_format = fmt.pixelformat;
        for (fs.index = 0; io.ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &fs) == 0; ++fs.index) {
            if (fs.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                sizes.emplace_back(int(fs.discrete.width), int(fs.discrete.height));
            } else {
                sizes = stepwiseSizes(fs.stepwise);
                break;
            }
        }
        for (const QSize& size : sizes) {
            if (size.isEmpty())
                continue;
            const auto key = std::make_pair(size.width(), size.height());
            auto it = best.find(key);
            if (it != best.end() &&
                formatRank(it->second.pixelFormat) <= formatRank(fmt.pixelformat))
                continue;
            V4l2Mode mode;
            mode.size = size;
            mode.pixelFormat = fmt.pixelformat;
            chooseInterval(io, fd, &mode);
            best[key] = mode;
        }
    }
    QList<V4l2Mode> modes;
    for (const auto& entry : best)
        modes.append(entry.second);
    std::sort(modes.begin(), modes.end(), [](const V4l2Mode& a, const V4l2Mode& b) {
        const qint64 areaA = qint64(a.size.width()) * a.size.height();
        const qint64 areaB = qint64(b.size.width()) * b.size.height();
        return areaA != areaB ? areaA > areaB : a.size.width() > b.size.width();
    });
    return modes;
}

V4l2Camera::V4l2Camera(std::shared_ptr<V4l2Io> io, V4l2NodeInfo node, CameraDeviceInfo info,
                       QList<V4l2Mode> modes)
    : m_io(std::move(io)), m_node(std::move(node)), m_info(std::move(info)),
      m_modes(std::move(modes))
{}

V4l2Camera::~V4l2Camera()
{
    stopStream();
    if (m_fd >= 0)
        m_io->close(m_fd);
}

QString V4l2Camera::devicePath() const
{
    return QString::fromStdString(m_node.devicePath);
}

CameraDeviceInfo V4l2Camera::info() const
{
    return m_info;
}

QList<QSize> V4l2Camera::resolutions() const
{
    QList<QSize> sizes;
    for (const V4l2Mode& m : m_modes)
        sizes.append(m.size);
    return sizes;
}

bool V4l2Camera::isGone() const
{
    return m_gone;
}

bool V4l2Camera::ensureOpen()
{
    if (m_gone)
        return false;
    if (m_fd < 0) {
        m_fd = m_io->open(m_node.devicePath);
        if (m_fd < 0) {
            const int e = errno;
            failed(e);
            errno = e;
        }
    }
    return m_fd >= 0;
}

bool V4l2Camera::failed(int error)
{
    if (isGoneError(error) || error == ENOENT) {
        if (!m_gone)
            qCInfo(lcV4l2) << "camera gone:" << devicePath();
        m_gone = true;
    }
    return m_gone;
}

QList<CameraFormatInfo> V4l2Camera::formats() const
{
    QList<CameraFormatInfo> list;
    for (const V4l2Mode& mode : m_modes) {
        const char code[4] = {char(mode.pixelFormat & 0xff), char((mode.pixelFormat >> 8) & 0xff),
                              char((mode.pixelFormat >> 16) & 0xff),
                              char((mode.pixelFormat >> 24) & 0xff)};
        list.append({mode.size, QString::fromLatin1(code, 4).trimmed(),
                     V4l2FrameDecoder::isCompressed(mode.pixelFormat)});
    }
    return list;
}

double V4l2Camera::usbSpeedMbps() const
{
    return usbLinkOfVideoNode(QStringLiteral("/sys"), QFileInfo(devicePath()).fileName()).speedMbps;
}

CameraFaultReport V4l2Camera::fault() const
{
    return m_fault;
}

void V4l2Camera::noteStartFault(int error)
{
    if (error == EACCES || error == EPERM) {
        m_fault = {CameraFault::Denied, {}, {}, devicePath()};
    } else if (error == EBUSY) {
        m_fault = {CameraFault::Busy,
                   deviceHolders(devicePath()).join(QStringLiteral(", ")),
                   {},
                   devicePath()};
        qCWarning(lcV4l2) << devicePath() << "is busy; held by"
                          << (m_fault.holder.isEmpty() ? QStringLiteral("an unknown program")
                                                       : m_fault.holder);
    } else if (error == ENOSPC) {
        m_fault = {CameraFault::Bandwidth, {}, {}, devicePath()};
    }
}

bool V4l2Camera::startStream(int resolution, QString* error)
{
    stopStream();
    if (m_fault.fault != CameraFault::Denied)
        m_fault = {};
    if (resolution < 0 || resolution >= m_modes.size()) {
        *error = m_modes.isEmpty()
                     ? QStringLiteral("cannot open %1: %2").arg(devicePath(), errorText(EACCES))
                     : QStringLiteral("no resolution %1").arg(resolution);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_fdMutex);
        if (!ensureOpen()) {
            const int e = errno;
            noteStartFault(e);
            *error = QStringLiteral("cannot open %1: %2").arg(devicePath(), errorText(e));
            return false;
        }
    }
    // A USB port that cannot carry the size asked for refuses to start the
    // stream (ENOSPC): the next smaller size, compressed where the camera
    // offers it, is tried until one fits.
    int streamed = resolution;
    while (!setUp(streamed, error)) {
        noteStartFault(m_setUpError);
        if (m_setUpError != ENOSPC || streamed + 1 >= m_modes.size())
            return false;
        ++streamed;
        qCWarning(lcV4l2).nospace()
            << devicePath() << ": not enough USB bandwidth; trying "
            << m_modes.at(streamed).size.width() << "x" << m_modes.at(streamed).size.height();
    }
    if (streamed != resolution)
        m_fault = {CameraFault::Bandwidth, {}, m_modes.at(streamed).size, devicePath()};
    else
        m_fault = {};
    m_wanted = true;
    m_resolution = streamed;
    m_hadFrame = false;
    m_restartedSinceFrame = false;
    m_sizeMismatchTold = false;
    m_frameTimeUs = 0;
    return true;
}

bool V4l2Camera::setUp(int resolution, QString* error)
{
    m_setUpError = 0;
    const V4l2Mode& mode = m_modes.at(resolution);
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.width = std::uint32_t(mode.size.width());
    f.fmt.pix.height = std::uint32_t(mode.size.height());
    f.fmt.pix.pixelformat = mode.pixelFormat;
    f.fmt.pix.field = V4L2_FIELD_ANY;
    if (m_io->ioctl(m_fd, VIDIOC_S_FMT, &f) != 0) {
        const int e = errno;
        failed(e);
        m_setUpError = e;
        *error =
            e == EBUSY
                ? QStringLiteral("%1 is in use by another program").arg(devicePath())
                : QStringLiteral("cannot set the format of %1: %2").arg(devicePath(), errorText(e));
        return false;
    }
    // From here on the stream is ours (uvcvideo hands it to the first
    // handle that sets a format): any failure frees the buffers, which gives
    // it back, or other programs find the camera busy.
    const auto fail = [this, error](const QString& message) {
        *error = message;
        releaseBuffers();
        return false;
    };
    // The driver has the last word on the format; decode what it chose.
    if (!V4l2FrameDecoder::canDecode(f.fmt.pix.pixelformat) || !f.fmt.pix.width ||
        !f.fmt.pix.height)
        return fail(
            QStringLiteral("%1 chose a pixel format that cannot be decoded").arg(devicePath()));
    m_pixelFormat = f.fmt.pix.pixelformat;
    m_width = int(f.fmt.pix.width);
    m_height = int(f.fmt.pix.height);
    m_bytesPerLine = int(f.fmt.pix.bytesperline);
    if (m_bytesPerLine <= 0 && !V4l2FrameDecoder::isCompressed(m_pixelFormat))
        m_bytesPerLine = m_width * firstPlaneBytesPerPixel(m_pixelFormat);
    if (m_width != mode.size.width() || m_height != mode.size.height() ||
        m_pixelFormat != mode.pixelFormat)
        qCInfo(lcV4l2).nospace() << devicePath() << " streams " << m_width << "x" << m_height
                                 << " when asked for " << mode.size.width() << "x"
                                 << mode.size.height();

    if (mode.intervalDenominator) {
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parm.parm.capture.timeperframe.numerator = mode.intervalNumerator;
        parm.parm.capture.timeperframe.denominator = mode.intervalDenominator;
        // Not every driver lets the rate be chosen; its own rate is fine then.
        if (m_io->ioctl(m_fd, VIDIOC_S_PARM, &parm) == 0) {
            const v4l2_fract& granted = parm.parm.capture.timeperframe;
            if (granted.denominator && quint64(granted.numerator) * mode.intervalDenominator !=
                                           quint64(granted.denominator) * mode.intervalNumerator)
                qCInfo(lcV4l2).nospace()
                    << devicePath() << " streams at " << granted.denominator << "/"
                    << granted.numerator << " frames a second when asked for "
                    << mode.intervalDenominator << "/" << mode.intervalNumerator;
        }
    }

    v4l2_requestbuffers req{};
    req.count = BufferCount;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (m_io->ioctl(m_fd, VIDIOC_REQBUFS, &req) != 0) {
        const int e = errno;
        failed(e);
        m_setUpError = e;
        return fail(
            QStringLiteral("%1 gave no capture buffers: %2").arg(devicePath(), errorText(e)));
    }
    if (req.count < 2)
        return fail(
            QStringLiteral("%1 gave only %2 capture buffer").arg(devicePath()).arg(req.count));
    for (std::uint32_t i = 0; i < req.count; ++i) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = i;
        if (m_io->ioctl(m_fd, VIDIOC_QUERYBUF, &b) != 0) {
            const int e = errno;
            failed(e);
            return fail(QStringLiteral("cannot query the buffers of %1: %2")
                            .arg(devicePath(), errorText(e)));
        }
        void* p = m_io->mmap(m_fd, b.length, b.m.offset);
        if (!p) {
            const int e = errno;
            failed(e);
            return fail(
                QStringLiteral("cannot map the buffers of %1: %2").arg(devicePath(), errorText(e)));
        }
        m_buffers.push_back({p, b.length});
    }
    for (std::uint32_t i = 0; i < m_buffers.size(); ++i) {
        if (const int e = queue(i)) {
            failed(e);
            return fail(QStringLiteral("cannot queue the buffers of %1: %2")
                            .arg(devicePath(), errorText(e)));
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (m_io->ioctl(m_fd, VIDIOC_STREAMON, &type) != 0) {
        const int e = errno;
        failed(e);
        m_setUpError = e;
        return fail(
            QStringLiteral("%1 does not start streaming: %2").arg(devicePath(), errorText(e)));
    }
    m_streaming = true;
    m_failures = 0;
    m_lastProgress = std::chrono::steady_clock::now();
    return true;
}

void V4l2Camera::releaseBuffers()
{
    for (const Buffer& b : m_buffers)
        m_io->munmap(b.start, b.length);
    m_buffers.clear();
    if (m_fd >= 0 && !m_gone) {
        v4l2_requestbuffers req{};
        req.count = 0;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        m_io->ioctl(m_fd, VIDIOC_REQBUFS, &req);
    }
}

void V4l2Camera::halt()
{
    if (m_streaming && m_fd >= 0 && !m_gone) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        m_io->ioctl(m_fd, VIDIOC_STREAMOFF, &type);
    }
    m_streaming = false;
    releaseBuffers();
}

void V4l2Camera::stopStream()
{
    halt();
    m_threads.reset();
    m_wholeDecodeUs = m_frameGapUs = 0;
    m_lastBufferUs = 0;
    m_sentSize = QSize();
    m_wanted = false;
    // An unplugged node is dead; closing it lets the system free the device.
    std::lock_guard<std::mutex> lock(m_fdMutex);
    if (m_gone && m_fd >= 0) {
        m_io->close(m_fd);
        m_fd = -1;
    }
}

int V4l2Camera::queue(std::uint32_t index)
{
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = index;
    return m_io->ioctl(m_fd, VIDIOC_QBUF, &b) == 0 ? 0 : errno;
}

int V4l2Camera::dequeue(v4l2_buffer* b, int held)
{
    *b = {};
    b->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b->memory = V4L2_MEMORY_MMAP;
    if (m_io->ioctl(m_fd, VIDIOC_DQBUF, b) == 0)
        return 0;
    const int e = errno;
    if (e == EIO) {
        // The driver may have taken a buffer off the queue all the same, and
        // need not say which: each lost one would be a buffer fewer until no
        // frame comes at all. Every buffer but the one held goes back; the
        // ones still queued are refused, which is harmless.
        for (std::uint32_t i = 0; i < m_buffers.size(); ++i)
            if (int(i) != held)
                queue(i);
    }
    return e;
}

bool V4l2Camera::usable(const v4l2_buffer& b) const
{
    // bytesused 0 marks a buffer the driver gave back without a frame in
    // it: what it holds is an old picture.
    return b.index < m_buffers.size() && !(b.flags & V4L2_BUF_FLAG_ERROR) && b.bytesused > 0;
}

qint64 V4l2Camera::timeOf(const v4l2_buffer& b)
{
    // uvcvideo stamps a buffer with the monotonic clock (the steady clock's)
    // at the start of the frame's exposure: evenly spaced where the time of
    // reading jitters with USB and decoding. A stamp from another clock, in
    // the future, too old, or out of order is not believed.
    const qint64 now = steadyMicroseconds();
    qint64 t = now;
    if ((b.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC) {
        const qint64 stamp = qint64(b.timestamp.tv_sec) * 1000000 + b.timestamp.tv_usec;
        if (stamp > 0 && stamp <= now && now - stamp <= MaxFrameAgeUs)
            t = stamp;
    }
    return std::max(t, m_frameTimeUs + 1);
}

bool V4l2Camera::stalledTooLong() const
{
    const auto quiet = std::chrono::steady_clock::now() - m_lastProgress;
    return quiet >= std::chrono::milliseconds(m_hadFrame ? StallTimeoutMs : FirstFrameTimeoutMs);
}

bool V4l2Camera::restartStream()
{
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (m_io->ioctl(m_fd, VIDIOC_STREAMOFF, &type) != 0) {
        failed(errno);
        return false;
    }
    for (std::uint32_t i = 0; i < m_buffers.size(); ++i) {
        if (const int e = queue(i)) {
            failed(e);
            return false;
        }
    }
    if (m_io->ioctl(m_fd, VIDIOC_STREAMON, &type) != 0) {
        failed(errno);
        return false;
    }
    return true;
}

FrameReadResult V4l2Camera::recover(const char* why)
{
    // A stream restart first; when the camera gave no frame since the last
    // one, or the restart fails, the device is closed and opened again (as a
    // replug would).
    const bool reopen = m_restartedSinceFrame || !m_streaming;
    qCWarning(lcV4l2).nospace() << devicePath() << ": " << why << "; "
                                << (reopen ? "opening the device again" : "restarting the stream");
    m_restartedSinceFrame = true;
    m_failures = 0;
    m_lastProgress = std::chrono::steady_clock::now();
    if (!reopen && restartStream())
        return FrameReadResult::Stalled;
    if (m_gone)
        return FrameReadResult::DeviceGone;
    {
        // Control calls on the GUI thread use the descriptor meanwhile.
        std::lock_guard<std::mutex> lock(m_fdMutex);
        halt();
        if (m_fd >= 0)
            m_io->close(m_fd);
        m_fd = -1;
        if (!ensureOpen()) {
            if (m_gone)
                return FrameReadResult::DeviceGone;
            qCWarning(lcV4l2) << "cannot open" << devicePath() << "again:" << errorText(errno);
            return FrameReadResult::Stalled;
        }
    }
    QString error;
    if (!setUp(m_resolution, &error)) {
        if (m_gone)
            return FrameReadResult::DeviceGone;
        qCWarning(lcV4l2) << "cannot restart" << devicePath() << ":" << error;
    }
    m_lastProgress = std::chrono::steady_clock::now();
    return FrameReadResult::Stalled;
}

FrameReadResult V4l2Camera::readFrame(QImage* frame, int timeoutMs)
{
    if (m_gone)
        return FrameReadResult::DeviceGone;
    if (!m_streaming) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        // A restart that failed is tried again after a while.
        if (m_wanted && stalledTooLong())
            return recover("the stream could not be restarted");
        return FrameReadResult::NoFrame;
    }
    short revents = 0;
    const int ready = m_io->poll(m_fd, timeoutMs, &revents);
    if (ready < 0 && failed(errno))
        return FrameReadResult::DeviceGone;
    if (ready <= 0)
        return stalledTooLong() ? recover("no frame for two seconds") : FrameReadResult::NoFrame;

    v4l2_buffer b{};
    const int e = dequeue(&b);
    if (e != 0) {
        if (failed(e))
            return FrameReadResult::DeviceGone;
        if (e == EAGAIN && !(revents & POLLERR))
            return stalledTooLong() ? recover("no frame for two seconds")
                                    : FrameReadResult::NoFrame;
        // POLLERR without ENODEV, or a steady error: back off, then start over.
        if (++m_failures >= MaxFailures)
            return recover(qPrintable(QStringLiteral("%1 failed reads in a row (%2)")
                                          .arg(MaxFailures)
                                          .arg(errorText(e))));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return FrameReadResult::NoFrame;
    }
    m_failures = 0;
    // When decoding is slower than the camera, frames wait in the queue:
    // the newest is taken and the older ones go back, so that the picture
    // never lags more than a frame behind. Frames decoded on threads are
    // all taken, in order.
    for (v4l2_buffer newer{}; !m_threads && dequeue(&newer, int(b.index)) == 0;) {
        v4l2_buffer& back = usable(newer) || !usable(b) ? b : newer;
        if (m_io->ioctl(m_fd, VIDIOC_QBUF, &back) != 0 && failed(errno))
            return FrameReadResult::DeviceGone;
        if (&back == &b)
            b = newer;
    }
    QImage decoded;
    m_compressed = QByteArray();
    qint64 timeUs = timeOf(b);
    bool threaded = false;
    if (usable(b)) {
        const Buffer& buf = m_buffers[b.index];
        const std::size_t used = std::min<std::size_t>(b.bytesused, buf.length);
        const auto* bytes = static_cast<const unsigned char*>(buf.start);
        const bool compressed = V4l2FrameDecoder::isCompressed(m_pixelFormat);
        const bool whole = m_sentSize.isEmpty() ||
                           V4l2FrameDecoder::jpegScaleEighths(m_sentSize, m_decodeSize) == 8;
        if (compressed && whole &&
            (m_threads || (m_frameGapUs > 0 && m_wholeDecodeUs > 0.8 * m_frameGapUs))) {
            if (!m_threads)
                m_threads = std::make_unique<OrderedJpegDecoder>(
                    std::max(2, int(std::thread::hardware_concurrency())));
            m_threads->push(QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(used)),
                            m_decodeSize, timeUs);
            threaded = true;
        } else {
            // Frames wanted smaller again: those on the threads are dropped.
            m_threads.reset();
            const auto started = std::chrono::steady_clock::now();
            decoded = m_decoder.decode(m_pixelFormat, bytes, used, m_width, m_height,
                                       m_bytesPerLine, m_decodeSize);
            m_sentSize = m_decoder.lastFrameSize();
            // Kept for a photo written as it came: the buffer goes back to the driver.
            if (!decoded.isNull() && compressed) {
                m_compressed = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(used));
                const double us = std::chrono::duration<double, std::micro>(
                                      std::chrono::steady_clock::now() - started)
                                      .count();
                if (whole)
                    m_wholeDecodeUs = m_wholeDecodeUs > 0 ? 0.8 * m_wholeDecodeUs + 0.2 * us : us;
            }
        }
        if (m_lastBufferUs > 0 && timeUs > m_lastBufferUs) {
            const double gap = double(timeUs - m_lastBufferUs);
            m_frameGapUs = m_frameGapUs > 0 ? 0.8 * m_frameGapUs + 0.2 * gap : gap;
        }
        m_lastBufferUs = timeUs;
    }
    if (m_io->ioctl(m_fd, VIDIOC_QBUF, &b) != 0 && failed(errno))
        return FrameReadResult::DeviceGone;
    if (threaded) {
        // A frame comes out once every thread has one on the way.
        m_lastProgress = std::chrono::steady_clock::now();
        if (m_threads->pending() < m_threads->threads())
            return FrameReadResult::NoFrame;
        std::optional<OrderedJpegDecoder::Frame> done =
            m_threads->pop(std::chrono::steady_clock::now() + std::chrono::seconds(1));
        if (done && !done->picture.isNull()) {
            decoded = done->picture;
            m_compressed = done->jpeg;
            m_sentSize = done->sentSize;
            timeUs = done->timeUs;
        }
    }
    if (decoded.isNull())
        return stalledTooLong() ? recover("no good frame for two seconds")
                                : FrameReadResult::NoFrame;
    const QSize sent = m_sentSize;
    if (sent.width() != m_width || sent.height() != m_height) {
        if (!m_sizeMismatchTold)
            qCInfo(lcV4l2).nospace()
                << devicePath() << " sends " << sent.width() << "x" << sent.height()
                << " frames for a " << m_width << "x" << m_height << " stream";
        m_sizeMismatchTold = true;
    }
    m_hadFrame = true;
    m_restartedSinceFrame = false;
    m_lastProgress = std::chrono::steady_clock::now();
    m_frameTimeUs = timeUs;
    *frame = decoded;
    return FrameReadResult::Frame;
}

QSize V4l2Camera::sentFrameSize(const QImage& frame) const
{
    return m_sentSize.isEmpty() ? frame.size() : m_sentSize;
}

std::optional<CameraControlInfo> V4l2Camera::describe(const v4l2_queryctrl& q)
{
    if (q.flags & V4L2_CTRL_FLAG_DISABLED)
        return std::nullopt;
    CameraControlInfo c;
    c.id = q.id;
    c.name = fromFixed(q.name, sizeof q.name);
    c.minimum = q.minimum;
    c.maximum = q.maximum;
    c.step = std::max(1, q.step);
    c.defaultValue = q.default_value;
    c.readOnly = q.flags & V4L2_CTRL_FLAG_READ_ONLY;
    c.inactive = q.flags & V4L2_CTRL_FLAG_INACTIVE;
    switch (q.type) {
    case V4L2_CTRL_TYPE_INTEGER:
        c.type = CameraControlInfo::Type::Integer;
        break;
    case V4L2_CTRL_TYPE_BOOLEAN:
        c.type = CameraControlInfo::Type::Boolean;
        break;
    case V4L2_CTRL_TYPE_BUTTON:
        c.type = CameraControlInfo::Type::Button;
        break;
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU:
        c.type = CameraControlInfo::Type::Menu;
        for (int i = q.minimum; i <= q.maximum && i - q.minimum < 64; ++i) {
            v4l2_querymenu m{};
            m.id = q.id;
            m.index = std::uint32_t(i);
            // Entries the camera lacks answer EINVAL and are left out.
            if (controlIoctl(*m_io, m_fd, VIDIOC_QUERYMENU, &m) != 0)
                continue;
            c.menu.append({i, q.type == V4L2_CTRL_TYPE_MENU ? fromFixed(m.name, sizeof m.name)
                                                            : QString::number(m.value)});
        }
        break;
    default:
        // 64-bit, string and compound controls are not offered.
        return std::nullopt;
    }
    c.value = c.defaultValue;
    if (c.type != CameraControlInfo::Type::Button && !(q.flags & V4L2_CTRL_FLAG_WRITE_ONLY)) {
        v4l2_control v{};
        v.id = q.id;
        if (controlIoctl(*m_io, m_fd, VIDIOC_G_CTRL, &v) == 0)
            c.value = v.value;
        else if (failed(errno))
            return std::nullopt;
        else
            qCInfo(lcV4l2).nospace() << devicePath() << ": control " << c.name
                                     << " cannot be read: " << errorText(errno);
    }
    return c;
}

void V4l2Camera::addControl(const v4l2_queryctrl& q, QList<CameraControlInfo>* list)
{
    if (q.type == V4L2_CTRL_TYPE_CTRL_CLASS)
        return;
    if (auto c = describe(q))
        list->append(*c);
}

QList<CameraControlInfo> V4l2Camera::controls()
{
    std::lock_guard<std::mutex> lock(m_fdMutex);
    QList<CameraControlInfo> list;
    if (!ensureOpen())
        return list;
    static const std::vector<std::uint32_t> known = knownControlIds();
    std::uint32_t last = 0;
    for (;;) {
        v4l2_queryctrl q{};
        q.id = last | V4L2_CTRL_FLAG_NEXT_CTRL;
        if (controlIoctl(*m_io, m_fd, VIDIOC_QUERYCTRL, &q) == 0) {
            addControl(q, &list);
            if (m_gone)
                return {};
            last = q.id;
            continue;
        }
        const int e = errno;
        if (failed(e))
            return {};
        if (e == EINVAL)
            break;
        // The control after last cannot be queried, and the walk does not
        // say which one it is: the known ones are asked one by one until one
        // answers, and the walk goes on from there.
        bool found = false;
        for (std::uint32_t id : known) {
            if (id <= last)
                continue;
            v4l2_queryctrl one{};
            one.id = id;
            if (controlIoctl(*m_io, m_fd, VIDIOC_QUERYCTRL, &one) == 0) {
                addControl(one, &list);
                last = one.id;
                found = true;
                break;
            }
            const int oneError = errno;
            if (failed(oneError))
                return {};
            if (oneError != EINVAL)
                qCInfo(lcV4l2).nospace() << devicePath() << ": control 0x" << Qt::hex << id
                                         << " left out: " << errorText(oneError);
        }
        if (!found)
            break;
    }
    return list;
}

std::optional<CameraControlInfo> V4l2Camera::control(quint32 id)
{
    std::lock_guard<std::mutex> lock(m_fdMutex);
    if (!ensureOpen())
        return std::nullopt;
    v4l2_queryctrl q{};
    q.id = id;
    if (controlIoctl(*m_io, m_fd, VIDIOC_QUERYCTRL, &q) != 0) {
        failed(errno);
        return std::nullopt;
    }
    return describe(q);
}

bool V4l2Camera::setControl(quint32 id, int value)
{
    std::lock_guard<std::mutex> lock(m_fdMutex);
    if (!ensureOpen())
        return false;
    v4l2_control v{};
    v.id = id;
    v.value = value;
    if (controlIoctl(*m_io, m_fd, VIDIOC_S_CTRL, &v) != 0) {
        failed(errno);
        return false;
    }
    return true;
}
