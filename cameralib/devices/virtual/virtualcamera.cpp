/*
 * Emulates a V4L2 document camera from a VirtualCameraSpec. It reports info, sizes and UVC-like
 * controls, and can pretend to be denied, busy, bandwidth-limited or frameless for a time counted
 * from faultEpoch(). startStream() picks the size and a picture source: the shared desk page, a
 * still image fitted on black, or a video file. For MJPEG or YUYV formats the pictures are encoded
 * once by an EncodedFrameLoop and each readFrame() decodes a replayed buffer, on the calling
 * thread or on an OrderedJpegDecoder pool once whole decodes grow slow. readFrame() paces frames
 * to the spec's fps and applies optics derived from the controls, which m_controlMutex guards.
 * markGone() wakes any wait through m_wake.
 */
#include "cameralib/devices/virtual/virtualcamera.h"
#include "cameralib/image/bgrimage.h"

#include "cameralib/devices/v4l2/orderedjpegdecoder.h"
#include "cameralib/devices/v4l2/v4l2framedecoder.h"
#include "cameralib/devices/virtual/deskframes.h"
#include "cameralib/devices/virtual/deskpage.h"
#include "cameralib/devices/virtual/deskpagecache.h"
#include "cameralib/devices/virtual/encodedframeloop.h"
#include "cameralib/devices/virtual/videofilesource.h"
#include "cameralib/devices/virtual/virtualcameraoptics.h"
#include "cameralib/picturestate.h"

#include <QImageReader>

#include <linux/videodev2.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Frames a V4L2 driver typically keeps queued for its reader.
constexpr int QueuedFrames = 3;

// The current value starts at the default.
CameraControlInfo integerControl(quint32 id, const char* name, int min, int max, int step, int def)
{
    CameraControlInfo c;
    c.id = id;
    c.name = QLatin1String(name);
    c.type = CameraControlInfo::Type::Integer;
    c.minimum = min;
    c.maximum = max;
    c.step = step;
    c.defaultValue = def;
    c.value = def;
    return c;
}

CameraControlInfo booleanControl(quint32 id, const char* name, bool def)
{
    // A boolean is an integer control over 0..1 with step 1 and a different type.
    CameraControlInfo c = integerControl(id, name, 0, 1, 1, def ? 1 : 0);
    c.type = CameraControlInfo::Type::Boolean;
    return c;
}

// The same controls, ranges and names as a typical UVC document camera.
std::vector<CameraControlInfo> initialControls()
{
    // value() and find() look controls up by id in this list; focus and zoom ranges come from the
    // class constants.
    return {
        integerControl(V4L2_CID_BRIGHTNESS, "Brightness", -64, 64, 1, 0),
        integerControl(V4L2_CID_CONTRAST, "Contrast", 0, 100, 1, 50),
        integerControl(V4L2_CID_SATURATION, "Saturation", 0, 128, 1, 64),
        integerControl(V4L2_CID_GAMMA, "Gamma", 72, 500, 1, 100),
        booleanControl(V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic", true),
        integerControl(V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature", 2800, 6500,
                       10, 4600),
        booleanControl(V4L2_CID_FOCUS_AUTO, "Focus, Automatic Continuous", true),
        integerControl(V4L2_CID_FOCUS_ABSOLUTE, "Focus, Absolute", 0, VirtualCamera::FocusMax, 1,
                       VirtualCamera::FocusSharp),
        integerControl(V4L2_CID_ZOOM_ABSOLUTE, "Zoom, Absolute", 1, VirtualCamera::ZoomMax, 1, 1),
    };
}

// Where a fault's duration is counted from: the program's first look at its
// cameras, so that a replug does not start it again.
Clock::time_point faultEpoch()
{
    // The function-local static is fixed on the first call, which the constructor makes, so every
    // fault window counts from the first camera built.
    static const Clock::time_point epoch = Clock::now();
    return epoch;
}

QImage fitOnBlack(const QImage& picture, const QSize& size)
{
    // The result is always exactly size; uncovered parts stay black.
    QImage out(size, QImage::Format_BGR888);
    out.fill(Qt::black);
    const QImage bgr = BgrImage::fromImage(picture);
    // Clipping to the output rectangle keeps the resize target inside the buffer even if fitRect
    // rounds past its edges.
    const QRect fit = fitRect(QSizeF(bgr.size()), QSizeF(size)).toRect() & out.rect();
    if (fit.isEmpty() || bgr.isNull())
        return out;
    // The Mats wrap the QImage buffers without copying; the source is only read despite the
    // const_cast.
    const cv::Mat src(bgr.height(), bgr.width(), CV_8UC3, const_cast<uchar*>(bgr.constBits()),
                      static_cast<size_t>(bgr.bytesPerLine()));
    cv::Mat dst(out.height(), out.width(), CV_8UC3, out.bits(),
                static_cast<size_t>(out.bytesPerLine()));
    // area is a view into out, so cv::resize writes straight into the returned image.
    cv::Mat area = dst(cv::Rect(fit.x(), fit.y(), fit.width(), fit.height()));
    // INTER_AREA when shrinking, linear interpolation when enlarging.
    cv::resize(src, area, area.size(), 0, 0,
               fit.width() < bgr.width() ? cv::INTER_AREA : cv::INTER_LINEAR);
    return out;
}

} // namespace

VirtualCamera::VirtualCamera(const VirtualCameraSpec& spec, int position)
    : m_spec(spec), m_info{keyFor(position, spec.role),
                           QStringLiteral("Virtual camera %1 (%2)")
                               .arg(position + 1)
                               .arg(VirtualCameraConfig::roleName(spec.role)),
                           VirtualCameraConfig::vendorId(spec.role),
                           VirtualCameraConfig::productId(spec.role),
                           // As if each sat on a root port of its own, in order.
                           QString::number(position + 1)},
      m_controls(initialControls())
{
    // Starts the fault clock if no camera has yet.
    faultEpoch();
    // Denied is decided once, at construction, and startStream() checks it before clearing the
    // report, so a camera built inside the window stays denied.
    if (faultActive(CameraFault::Denied))
        m_fault.fault = CameraFault::Denied;
}

bool VirtualCamera::faultActive(CameraFault fault) const
{
    if (m_spec.fault != fault)
        return false;
    // faultSeconds 0 keeps the fault for good; with 10 it is active only for the first 10 seconds
    // after faultEpoch().
    return m_spec.faultSeconds == 0 ||
           Clock::now() - faultEpoch() < std::chrono::seconds(m_spec.faultSeconds);
}

QList<CameraFormatInfo> VirtualCamera::formats() const
{
    QList<CameraFormatInfo> list;
    // Each size is offered as BGR3; a denied camera lists none, as resolutions() is empty.
    for (const QSize& size : resolutions())
        list.append({size, QStringLiteral("BGR3"), false});
    return list;
}

double VirtualCamera::usbSpeedMbps() const
{
    // One that cannot carry its largest size sits on a USB 2 port.
    return m_spec.fault == CameraFault::Bandwidth ? 480 : 5000;
}

CameraFaultReport VirtualCamera::fault() const
{
    return m_fault;
}

VirtualCamera::~VirtualCamera() = default;

void VirtualCamera::prepareDesk(const VirtualCameraSpec& spec)
{
    // Static, so the desk page of the first size can start drawing before any camera is built;
    // cameras with a picture or video source draw no page.
    if (spec.source.isEmpty() && !spec.resolutions.isEmpty())
        DeskPageCache::instance().prepare(spec.resolutions.first());
}

QString VirtualCamera::keyFor(int position, VirtualCameraRole role)
{
    // Position 0 gives "virtual:0:" followed by the role name.
    return QStringLiteral("virtual:%1:%2").arg(position).arg(VirtualCameraConfig::roleName(role));
}

CameraDeviceInfo VirtualCamera::info() const
{
    return m_info;
}

QList<QSize> VirtualCamera::resolutions() const
{
    // A camera that may not be opened tells nothing of its sizes.
    return m_fault.fault == CameraFault::Denied ? QList<QSize>() : m_spec.resolutions;
}

bool VirtualCamera::startStream(int resolution, QString* error)
{
    if (m_gone) {
        *error = QStringLiteral("the camera is unplugged");
        return false;
    }
    if (m_fault.fault == CameraFault::Denied) {
        *error = QStringLiteral("cannot open the virtual camera: Permission denied");
        return false;
    }
    // The previous stream's report is cleared only after the denial check, so Denied is kept.
    m_fault = {};
    if (resolution < 0 || resolution >= m_spec.resolutions.size()) {
        *error = QStringLiteral("no resolution %1").arg(resolution);
        return false;
    }
    if (faultActive(CameraFault::Busy)) {
        m_fault = {CameraFault::Busy, QStringLiteral("virtual-holder (pid 1)"), {}, {}};
        *error = QStringLiteral("the virtual camera is in use by another program");
        return false;
    }
    if (faultActive(CameraFault::Bandwidth)) {
        // The port carries every size but the one asked for, as long as
        // there is a smaller one.
        if (resolution + 1 >= m_spec.resolutions.size()) {
            m_fault = {CameraFault::Bandwidth, {}, {}, {}};
            *error = QStringLiteral("the virtual camera does not start streaming: No space left "
                                    "on device");
            return false;
        }
        ++resolution;
        m_fault = {CameraFault::Bandwidth, {}, m_spec.resolutions.at(resolution), {}};
    }
    // Everything tied to the previous stream is dropped; m_sourcePicture and m_decoder are kept
    // across restarts.
    m_size = m_spec.resolutions.at(resolution);
    m_threads.reset();
    m_wholeDecodeMs = 0;
    m_sentSize = QSize();
    m_loop.reset();
    m_compressed = QByteArray();
    m_deskFrames.reset();
    m_returnedDeskFrame = false;
    m_fittedPicture = QImage();
    m_video.reset();
    if (m_spec.source.isEmpty()) {
        // Drawn in the background while the caller goes on; the stream's
        // first frame waits for it, as a camera's first frame comes a while
        // after the stream starts.
        DeskPageCache::instance().prepare(m_size);
    } else {
        // The still picture is read once and cached; a source that is not a readable image is
        // tried as a video.
        if (m_sourcePicture.isNull() && QImageReader(m_spec.source).canRead())
            m_sourcePicture = QImageReader(m_spec.source).read();
        if (!m_sourcePicture.isNull()) {
            m_fittedPicture = fitOnBlack(m_sourcePicture, m_size);
        } else {
            auto video = std::make_unique<VideoFileSource>();
            // On failure error is filled by the video source and m_streaming stays false.
            if (!video->open(m_spec.source, error))
                return false;
            m_video = std::move(video);
        }
    }
    // Unpaced gives a zero interval, so frames come as fast as they are read; 30 fps gives 33,333
    // µs. max(1, fps) keeps the division away from zero.
    m_interval = m_spec.fps == VirtualCameraSpec::Unpaced
                     ? Clock::duration::zero()
                     : std::chrono::duration_cast<Clock::duration>(
                           std::chrono::microseconds(1000000 / std::max(1, m_spec.fps)));
    // The first frame is due at once.
    m_next = Clock::now();
    m_videoStart = m_next;
    // Pixels streams have no loop: readFrame() takes each picture from nextPicture().
    if (m_spec.format != VirtualCameraFormat::Pixels)
        startLoop();
    m_streaming = true;
    return true;
}

void VirtualCamera::startLoop()
{
    // A second and a half of distinct frames, the clock moving (a still
    // picture needs one): not a whole second, so that pictures a second
    // apart differ, as a real camera's do.
    const int fps = m_spec.fps == VirtualCameraSpec::Unpaced ? 30 : m_spec.fps;
    // 30 fps gives 45 frames, 1 fps gives max(2, 1) = 2; a still picture needs just one.
    const int count = m_fittedPicture.isNull() ? std::max(2, fps * 3 / 2) : 1;
    std::function<QImage(int)> picture;
    if (!m_fittedPicture.isNull()) {
        picture = [fitted = m_fittedPicture](int) { return fitted; };
    } else if (m_video) {
        // The loop's thread takes over the video, so m_video is null while a loop runs.
        std::shared_ptr<VideoFileSource> video(std::move(m_video));
        picture = [video, fps, size = m_size](int i) {
            // Frame i shows the video at i/fps seconds, e.g. frame 45 at 30 fps shows 1.5 s.
            return video->frameAt(double(i) / fps, size);
        };
    } else {
        const QDateTime start = QDateTime::currentDateTime();
        // The shared holder lets the copied std::function build its DeskFrames lazily on the
        // loop's thread, so waiting for the page happens there, not in startStream().
        auto desk = std::make_shared<std::unique_ptr<DeskFrames>>();
        picture = [desk, start, fps, size = m_size](int i) {
            if (!*desk) {
                DeskPage::prepareClock(size);
                *desk = std::make_unique<DeskFrames>(DeskPageCache::instance().page(size));
            }
            // A copy: the desk's buffers go back to it for the next frame.
            return (*desk)->frame(start.addMSecs(qint64(i) * 1000 / fps), quint64(i)).copy();
        };
    }
    // One decoder serves every stream of this camera.
    if (!m_decoder)
        m_decoder = std::make_unique<V4l2FrameDecoder>();
    // Built last, because its thread starts calling picture at once.
    m_loop = std::make_unique<EncodedFrameLoop>(m_spec.format, count, std::move(picture));
}

QImage VirtualCamera::replayedPicture()
{
    // The index only grows; frame() wraps it over the frames ready.
    const QByteArray sent = m_loop->frame(m_loopIndex++);
    const bool jpeg = m_spec.format == VirtualCameraFormat::Mjpeg;
    m_frameTimeUs = 0;
    // Whole means the first frame, before any size is known, or a full-scale decode (8 eighths).
    const bool whole =
        m_sentSize.isEmpty() || V4l2FrameDecoder::jpegScaleEighths(m_sentSize, m_decodeSize) == 8;
    const double intervalMs = std::chrono::duration<double, std::milli>(m_interval).count();
    // At 30 fps, whole JPEG decodes averaging over 26.7 ms (80% of 33.3) move decoding to threads,
    // which then stay while frames are whole; unpaced streams never use them.
    if (jpeg && whole && intervalMs > 0 && (m_threads || m_wholeDecodeMs > 0.8 * intervalMs))
        return decodedOnThreads(sent);
    // Frames wanted smaller again: the threads' frames in flight are dropped.
    m_threads.reset();
    const auto started = Clock::now();
    // The width is rounded down to even, as YUYV packs two pixels in four bytes: 1919 gives 1918
    // and a stride of 3836.
    const QImage picture = m_decoder->decode(
        jpeg ? V4L2_PIX_FMT_MJPEG : V4L2_PIX_FMT_YUYV,
        reinterpret_cast<const unsigned char*>(sent.constData()), std::size_t(sent.size()),
        m_size.width() & ~1, m_size.height(), (m_size.width() & ~1) * 2, m_decodeSize);
    // Kept only when this MJPEG decode succeeded, so compressedFrame() returns the bytes behind
    // the picture.
    m_compressed = jpeg && !picture.isNull() ? sent : QByteArray();
    m_sentSize = m_decoder->lastFrameSize();
    if (whole && !picture.isNull()) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        // A moving average giving the newest time a fifth of the weight: 20 ms then 30 ms gives 22
        // ms; the first measurement is taken as is.
        m_wholeDecodeMs = m_wholeDecodeMs > 0 ? 0.8 * m_wholeDecodeMs + 0.2 * ms : ms;
    }
    return picture;
}

QImage VirtualCamera::decodedOnThreads(const QByteArray& sent)
{
    // hardware_concurrency() may return 0, hence at least two threads.
    if (!m_threads)
        m_threads = std::make_unique<OrderedJpegDecoder>(
            std::max(2, int(std::thread::hardware_concurrency())));
    const auto now = Clock::now();
    // The push time in microseconds of the steady clock comes back as the frame's time.
    m_threads->push(
        sent, m_decodeSize,
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count());
    // A frame comes out once the threads have one each on the way.
    if (m_threads->pending() < m_threads->threads())
        return QImage();
    // Waits up to a second for the oldest frame in order.
    std::optional<OrderedJpegDecoder::Frame> frame = m_threads->pop(now + std::chrono::seconds(1));
    if (!frame || frame->picture.isNull())
        return QImage();
    m_compressed = frame->jpeg;
    m_sentSize = frame->sentSize;
    m_frameTimeUs = frame->timeUs;
    return frame->picture;
}

void VirtualCamera::setDecodeSize(const QSize& atLeast)
{
    // Only stored; later decodes use it.
    m_decodeSize = atLeast;
}

QByteArray VirtualCamera::compressedFrame() const
{
    return m_compressed;
}

QSize VirtualCamera::sentFrameSize(const QImage& frame) const
{
    // With a loop, the size as sent before decoding; otherwise the frame's own size.
    return m_loop && !m_sentSize.isEmpty() ? m_sentSize : frame.size();
}

void VirtualCamera::stopStream()
{
    // The desk frames, decoder and cached picture are kept; startStream() drops the desk frames.
    m_streaming = false;
    m_threads.reset();
    m_loop.reset();
    m_returnedDeskFrame = false;
    m_video.reset();
}

FrameReadResult VirtualCamera::readFrame(QImage* frame, int timeoutMs)
{
    // Cleared on every call so bottomUpRows() answers only for a frame this read just returned.
    m_returnedDeskFrame = false;
    if (m_gone)
        return FrameReadResult::DeviceGone;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A stopped stream or an active NoFrame fault just sleeps until the deadline, unless
    // markGone() wakes it.
    if (!m_streaming || faultActive(CameraFault::NoFrame)) {
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        m_wake.wait_until(lock, deadline, [this] { return m_gone.load(); });
        return m_gone ? FrameReadResult::DeviceGone : FrameReadResult::NoFrame;
    }
    if (m_loop && !m_loop->ready()) {
        // The camera's first frame comes once its loop has one.
        if (!m_loop->waitForFirst(deadline))
            return m_gone ? FrameReadResult::DeviceGone : FrameReadResult::NoFrame;
        // The rhythm starts from the loop's first frame, not from startStream().
        m_next = Clock::now();
    }
    // In Pixels mode the desk frames are built on the first read, waiting for the page if it is
    // still being drawn.
    if (!m_loop && !m_deskFrames && m_spec.source.isEmpty()) {
        // While the page may still be drawn on another thread: the first
        // frame's clock then finds its fonts ready.
        DeskPage::prepareClock(m_size);
        m_deskFrames = std::make_unique<DeskFrames>(DeskPageCache::instance().page(m_size));
        // The rhythm starts with the first frame.
        m_next = Clock::now();
    }
    {
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        // Sleeps until the next frame is due or the deadline comes, whichever is first.
        m_wake.wait_until(lock, std::min(deadline, m_next), [this] { return m_gone.load(); });
    }
    if (m_gone)
        return FrameReadResult::DeviceGone;
    const auto now = Clock::now();
    // The deadline came before the frame was due; m_next is unchanged, so the next read still gets
    // it.
    if (now < m_next)
        return FrameReadResult::NoFrame;
    // Keep the rhythm. A camera's driver holds a few frames for a reader that
    // comes late, so a short stall costs no frame; after a longer one the
    // frames it missed are gone, as from a real camera.
    m_next += m_interval;
    // At 30 fps with 3 queued frames, a reader more than 100 ms behind the new due time loses the
    // missed frames and the rhythm restarts from now. With a zero interval m_next simply catches
    // up with now.
    if (m_next + QueuedFrames * m_interval < now)
        m_next = now + m_interval;

    const QImage picture = m_loop ? replayedPicture() : nextPicture(QDateTime::currentDateTime());
    if (picture.isNull())
        return FrameReadResult::NoFrame;
    // Auto focus moves one step per frame delivered.
    settleFocus();

    VirtualCameraOptics::Settings s;
    {
        std::lock_guard<std::mutex> lock(m_controlMutex);
        const int zoom = value(V4L2_CID_ZOOM_ABSOLUTE);
        // Zoom 1 maps to 1.0 and ZoomMax to ZoomMaxFactor, linearly between.
        s.zoom = 1.0 + (zoom - 1) * (ZoomMaxFactor - 1.0) / (ZoomMax - 1);
        // The blur grows with the distance from FocusSharp and with width: 100 steps off at 3840
        // wide gives a sigma of 6.4.
        s.blurSigma =
            std::abs(value(V4L2_CID_FOCUS_ABSOLUTE) - FocusSharp) * m_size.width() / 60000.0;
        s.brightness = value(V4L2_CID_BRIGHTNESS) * 2;
        // The defaults scale to 1.0: contrast 50/50, gamma 100/100, saturation 64/64.
        s.contrast = value(V4L2_CID_CONTRAST) / 50.0;
        s.gamma = value(V4L2_CID_GAMMA) / 100.0;
        s.saturation = value(V4L2_CID_SATURATION) / 64.0;
        if (!value(V4L2_CID_AUTO_WHITE_BALANCE)) {
            // Telling the camera the light is warmer than it is turns the picture blue.
            const double t = value(V4L2_CID_WHITE_BALANCE_TEMPERATURE) / 4600.0;
            s.redGain = std::pow(t, 0.9);
            s.blueGain = std::pow(1.0 / t, 0.9);
        }
    }
    const bool neutral = VirtualCameraOptics::isNeutral(s);
    // The camera's optics change what it sends: not the bytes replayed.
    if (!neutral)
        m_compressed = QByteArray();
    *frame = neutral ? picture : VirtualCameraOptics::apply(picture, s);
    // Set only when the returned frame is the unaltered Pixels-mode desk frame from DeskFrames.
    m_returnedDeskFrame = neutral && m_deskFrames && m_fittedPicture.isNull() && !m_video;
    ++m_frameNumber;
    return FrameReadResult::Frame;
}

const uchar* VirtualCamera::bottomUpRows(const QImage& frame)
{
    // Null unless the last read set m_returnedDeskFrame.
    return m_returnedDeskFrame && m_deskFrames ? m_deskFrames->bottomUpRows(frame) : nullptr;
}

QImage VirtualCamera::nextPicture(const QDateTime& now)
{
    if (!m_fittedPicture.isNull())
        return m_fittedPicture;
    if (m_video) {
        // Video time follows the clock, not the frame count, so late reads skip ahead in the
        // video.
        const double seconds = std::chrono::duration<double>(Clock::now() - m_videoStart).count();
        return m_video->frameAt(seconds, m_size);
    }
    return m_deskFrames ? m_deskFrames->frame(now, m_frameNumber) : QImage();
}

void VirtualCamera::settleFocus()
{
    std::lock_guard<std::mutex> lock(m_controlMutex);
    // Focus closes a quarter of the gap per frame: 40 off moves 10, then 7 of 30; gaps under 4
    // close at once.
    if (!value(V4L2_CID_FOCUS_AUTO))
        return;
    // The focus control is always in the list from initialControls(), so focus is not null.
    CameraControlInfo* focus = find(V4L2_CID_FOCUS_ABSOLUTE);
    const int d = FocusSharp - focus->value;
    if (d != 0)
        focus->value += std::abs(d) < 4 ? d : d / 4;
}

bool VirtualCamera::isGone() const
{
    return m_gone;
}

void VirtualCamera::markGone()
{
    {
        // Set under the wait mutex so a reader between its predicate check and its sleep cannot
        // miss the notify.
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_gone = true;
    }
    m_wake.notify_all();
}

// Returns 0 for an unknown id; callers here hold m_controlMutex.
int VirtualCamera::value(quint32 id) const
{
    for (const CameraControlInfo& c : m_controls)
        if (c.id == id)
            return c.value;
    return 0;
}

CameraControlInfo* VirtualCamera::find(quint32 id)
{
    for (CameraControlInfo& c : m_controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

QList<CameraControlInfo> VirtualCamera::controls()
{
    if (m_gone)
        return {};
    std::lock_guard<std::mutex> lock(m_controlMutex);
    QList<CameraControlInfo> list;
    // Copies, so marking the manual focus and temperature inactive while their automatic modes run
    // does not touch the stored controls.
    for (CameraControlInfo c : m_controls) {
        if (c.id == V4L2_CID_FOCUS_ABSOLUTE)
            c.inactive = value(V4L2_CID_FOCUS_AUTO) != 0;
        if (c.id == V4L2_CID_WHITE_BALANCE_TEMPERATURE)
            c.inactive = value(V4L2_CID_AUTO_WHITE_BALANCE) != 0;
        list.append(c);
    }
    return list;
}

std::optional<CameraControlInfo> VirtualCamera::control(quint32 id)
{
    // Goes through controls() so the inactive flags are included; a gone camera gives nullopt.
    const QList<CameraControlInfo> all = controls();
    for (const CameraControlInfo& c : all)
        if (c.id == id)
            return c;
    return std::nullopt;
}

bool VirtualCamera::setControl(quint32 id, int newValue)
{
    if (m_gone)
        return false;
    std::lock_guard<std::mutex> lock(m_controlMutex);
    CameraControlInfo* c = find(id);
    if (!c)
        return false;
    // As a UVC camera: a manual value is refused while its automatic mode runs.
    if ((id == V4L2_CID_FOCUS_ABSOLUTE && value(V4L2_CID_FOCUS_AUTO)) ||
        (id == V4L2_CID_WHITE_BALANCE_TEMPERATURE && value(V4L2_CID_AUTO_WHITE_BALANCE)))
        return false;
    // Out-of-range values are clamped, not refused: brightness 100 becomes 64.
    c->value = std::clamp(newValue, c->minimum, c->maximum);
    return true;
}
