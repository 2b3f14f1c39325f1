/*
 * Keeps one CameraOutputs per camera session, which captures still pictures, reads barcodes,
 * records video and draws the page outline and manual crop rectangle over the preview. The fn
 * functions at the end are the library's entry points: they find the session by index or by widget
 * and pass each result to setCameraLibError. A CameraOutputs is made on first use and kept in a
 * map under a mutex; it installs its preview overlay when built and removes it, its frame
 * observers and any recorder when destroyed. Captures and recordings take the session's latest
 * frame and present it through the current picture state.
 */
#include "cameralib/outputs/cameraoutputs.h"

#include "cameralib/cameralib.h"
#include "cameralib/outputs/barcodereader.h"
#include "cameralib/outputs/documentdetector.h"
#include "cameralib/outputs/imagefileops.h"
#include "cameralib/outputs/imagewriter.h"
#include "cameralib/outputs/recorder.h"
#include "cameralib/session/camerasession.h"

#include <QPainter>
#include <QPen>

#include <map>

namespace {

// Guards the session map only; the state inside each CameraOutputs is not covered by it.
std::mutex g_outputsMutex;

std::map<CameraSession*, std::unique_ptr<CameraOutputs>>& allOutputs()
{
    // Only forSession touches this map and it never removes an entry, so each CameraOutputs lives
    // until the map itself is destroyed.
    static std::map<CameraSession*, std::unique_ptr<CameraOutputs>> outputs;
    return outputs;
}

bool report(const OutputResult& result)
{
    // Every result, success or failure, overwrites the library's last error with its own error
    // text.
    setCameraLibError(result.error);
    return result.ok;
}

CameraOutputs* outputsFor(int index)
{
    CameraSession* session = cameraSession(index);
    if (!session) {
        setCameraLibError(QStringLiteral("no camera %1").arg(index));
        return nullptr;
    }
    return CameraOutputs::forSession(session);
}

CameraOutputs* outputsForWidget(QWidget* window)
{
    CameraSession* session = cameraSessionForWidget(window);
    if (!session) {
        setCameraLibError(QStringLiteral("no camera previews in that window"));
        return nullptr;
    }
    return CameraOutputs::forSession(session);
}

QString noCameraMessage(int index)
{
    return QStringLiteral("camera %1 is not open").arg(index);
}

} // namespace

CameraOutputs::CameraOutputs(CameraSession* session) : m_session(session)
{
    // The overlay captures this, which is why the destructor clears it before the object goes
    // away.
    m_session->setPreviewOverlay([this](QPainter& painter, const QTransform& frameToWidget) {
        paintOverlay(painter, frameToWidget);
    });
}

CameraOutputs::~CameraOutputs()
{
    // The recording observers hold a raw Recorder pointer; dropRecorder removes them before the
    // recorder is freed.
    dropRecorder();
    if (m_outlineObserver)
        m_session->removeFrameObserver(m_outlineObserver);
    m_session->setPreviewOverlay({});
}

CameraOutputs* CameraOutputs::forSession(CameraSession* session)
{
    std::lock_guard<std::mutex> lock(g_outputsMutex);
    // operator[] inserts an empty entry for a new session, which is then filled; the lock keeps
    // two threads from building two objects for one session.
    std::unique_ptr<CameraOutputs>& outputs = allOutputs()[session];
    if (!outputs)
        outputs = std::make_unique<CameraOutputs>(session);
    return outputs.get();
}

QImage CameraOutputs::composeCapture(const QImage& frame, const PictureState& state, bool autoCrop,
                                     const std::optional<QRectF>& manualCrop)
{
    // The plain state presents the frame as it is: no copy of a 4K picture.
    const QImage presented = state == PictureState() ? frame : applyPictureState(frame, state);
    // Auto-crop comes first: a manual crop is ignored while both are on.
    if (autoCrop)
        return DocumentDetector::deskew(presented);
    if (manualCrop) {
        // The crop is stored in frame coordinates, so it is mapped through the same picture-state
        // transform that produced the presented picture.
        const QRect cut = CropFrame::presentedRect(
            *manualCrop, pictureStateTransform(frame.size(), state), presented.size());
        // A frame that the zoom has moved out of sight leaves the whole picture.
        if (!cut.isEmpty())
            return presented.copy(cut);
    }
    return presented;
}

OutputResult CameraOutputs::capture(const QString& path, const QSize& resampleTo, int rotateBy)
{
    const OutputResult checked = ImageWriter::checkPath(path);
    // The path is checked before the camera, so a bad path is reported whatever state the camera
    // is in.
    if (!checked)
        return checked;
    if (!m_session->isOpen())
        return OutputResult::failure(noCameraMessage(m_session->index()));
    // Nothing to change: the camera's own JPEG as it came, its size and
    // quality kept and no time spent on encoding it again.
    if (resampleTo.isEmpty() && rotateBy == 0 && !m_autoCrop &&
        m_mouseMode != CameraMouseManualCrop && m_session->pictureState() == PictureState() &&
        ImageWriter::holdsJpegAsIs(path)) {
        // Empty when the camera sent no compressed frame; then, as when writing it fails, the code
        // goes on to encode the decoded frame.
        const QByteArray sent = m_session->latestCompressedFrame();
        if (!sent.isEmpty()) {
            const OutputResult written = ImageWriter::writeJpegAsIs(sent, path);
            if (written)
                return written;
        }
    }
    const QImage frame = m_session->latestFrame();
    if (frame.isNull())
        return OutputResult::failure(
            QStringLiteral("no picture from camera %1 yet").arg(m_session->index()));
    // In any other mouse mode no crop rectangle is passed, so only auto-crop can cut the picture.
    const QImage picture = composeCapture(
        frame, m_session->pictureState(), m_autoCrop,
        m_mouseMode == CameraMouseManualCrop ? m_crop.frameRectFor(frame.size()) : std::nullopt);
    // With no resampling and no turn, the composed picture is written without passing through
    // ImageFileOps.
    if (resampleTo.isEmpty() && rotateBy == 0)
        return ImageWriter::write(picture, path);
    QString error;
    const QImage transformed =
        ImageFileOps::resampledAndTurned(picture, resampleTo, rotateBy, &error);
    if (transformed.isNull())
        return OutputResult::failure(error);
    return ImageWriter::write(transformed, path);
}

QString CameraOutputs::readBarcode() const
{
    // The camera's own picture: a mirrored or inverted code would not read.
    return BarcodeReader::readText(m_session->latestFrame());
}

void CameraOutputs::enableAutoCrop(bool on)
{
    // Repeating the current value does nothing, so an observer is never added twice.
    if (on == m_autoCrop)
        return;
    m_autoCrop = on;
    if (on) {
        // Zero makes the next frame run the search at once, whatever its time stamp.
        m_lastOutlineUs = 0;
        m_outlineObserver = m_session->addFrameObserver(
            [this](const QImage& frame, qint64 timeUs) { onFrameForOutline(frame, timeUs); });
    } else {
        // The outline is cleared under its mutex because the capture thread writes it in
        // onFrameForOutline.
        m_session->removeFrameObserver(m_outlineObserver);
        m_outlineObserver = 0;
        std::lock_guard<std::mutex> lock(m_outlineMutex);
        m_outline.reset();
    }
    // Repaints so the outline appears or disappears at once.
    m_session->updatePreview();
}

std::optional<QPolygonF> CameraOutputs::pageOutline() const
{
    std::lock_guard<std::mutex> lock(m_outlineMutex);
    return m_outline;
}

// Capture thread. The search runs on a small copy a few times a second, so
// even a 4K stream pays for it only now and then.
void CameraOutputs::onFrameForOutline(const QImage& frame, qint64 timeUs)
{
    // A frame closer than kOutlineIntervalUs to the last searched one is dropped; the time is
    // stored before the null check, so a null frame still uses up its turn.
    if (m_lastOutlineUs != 0 && timeUs - m_lastOutlineUs < kOutlineIntervalUs)
        return;
    m_lastOutlineUs = timeUs;
    if (frame.isNull())
        return;
    // Only frames larger than kOutlineSearchSide on either side are shrunk, keeping their aspect;
    // were the side 640, a 3840x2160 frame would become 640x360.
    const QImage small = frame.width() > kOutlineSearchSide || frame.height() > kOutlineSearchSide
                             ? frame.scaled(kOutlineSearchSide, kOutlineSearchSide,
                                            Qt::KeepAspectRatio, Qt::FastTransformation)
                             : frame;
    // The page is found in the picture as presented (its zoom may cut the
    // page), but an inverted picture would hide a light page.
    PictureState state = m_session->pictureState();
    state.negative = false;
    std::optional<QPolygonF> outline;
    if (const std::optional<QPolygonF> page =
            DocumentDetector::findPage(applyPictureState(small, state))) {
        // The page is found in the presented small picture; the inverse transform takes it back to
        // small-frame coordinates, then the scale reaches the full frame, 3840/640 = 6 across in
        // the example above.
        const QTransform toSmallFrame = pictureStateTransform(small.size(), state).inverted();
        const QTransform toFrame = QTransform::fromScale(double(frame.width()) / small.width(),
                                                         double(frame.height()) / small.height());
        outline = (toSmallFrame * toFrame).map(*page);
    }
    {
        std::lock_guard<std::mutex> lock(m_outlineMutex);
        // No outline before and none now: nothing changed, so no repaint is asked for.
        if (!outline && !m_outline)
            return;
        m_outline = outline;
    }
    // Asked for after the lock is released, as paintOverlay takes the same mutex through
    // pageOutline.
    m_session->updatePreview();
}

void CameraOutputs::paintOverlay(QPainter& painter, const QTransform& frameToWidget)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    if (m_autoCrop) {
        // A copy taken under the mutex, so the capture thread can replace the outline while this
        // paints.
        if (const std::optional<QPolygonF> outline = pageOutline()) {
            painter.setPen(QPen(QColor(0, 200, 0), 2));
            painter.drawPolygon(frameToWidget.map(*outline));
        }
    }
    if (m_mouseMode == CameraMouseManualCrop) {
        QPen pen(QColor(255, 60, 0), 2);
        // While dragging, the rectangle is in widget coordinates and drawn as it is; once released
        // it is kept in frame coordinates and mapped through frameToWidget.
        if (m_crop.isDragging()) {
            pen.setStyle(Qt::DashLine);
            painter.setPen(pen);
            painter.drawRect(m_crop.dragRect());
        } else if (const std::optional<QRectF> rect = m_crop.frameRectFor(m_session->frameSize())) {
            painter.setPen(pen);
            painter.drawPolygon(frameToWidget.map(QPolygonF(*rect)));
        }
    }
    painter.restore();
}

bool CameraOutputs::setMouseMode(int mode)
{
    // Any other value leaves the mode unchanged and returns false.
    if (mode != CameraMouseNone && mode != CameraMouseManualCrop)
        return false;
    m_mouseMode = mode;
    // Leaving manual-crop mode clears the crop state as well.
    if (mode == CameraMouseNone)
        m_crop.clear();
    m_session->updatePreview();
    return true;
}

void CameraOutputs::mouseDown(const QPointF& widgetPos)
{
    if (m_mouseMode != CameraMouseManualCrop)
        return;
    m_crop.press(widgetPos);
    m_session->updatePreview();
}

void CameraOutputs::mouseMove(const QPointF& widgetPos)
{
    // Moves with no press before them are ignored.
    if (m_mouseMode != CameraMouseManualCrop || !m_crop.isDragging())
        return;
    m_crop.move(widgetPos);
    m_session->updatePreview();
}

void CameraOutputs::mouseUp(const QPointF& widgetPos)
{
    if (m_mouseMode != CameraMouseManualCrop || !m_crop.isDragging())
        return;
    CameraSession* session = m_session;
    // The release turns the drag into frame coordinates through the session's widgetToFrame,
    // against the current frame size.
    m_crop.release(
        widgetPos, [session](const QPointF& p) { return session->widgetToFrame(p); },
        session->frameSize());
    m_session->updatePreview();
}

bool CameraOutputs::isRecording() const
{
    return m_recorder && m_recorder->isRecording();
}

OutputResult CameraOutputs::startRecord(const QString& path)
{
    if (isRecording())
        return OutputResult::failure(
            QStringLiteral("camera %1 is already recording").arg(m_session->index()));
    if (!m_session->isOpen())
        return OutputResult::failure(noCameraMessage(m_session->index()));
    const QSize frameSize = m_session->frameSize();
    // An open camera that has delivered no picture yet has no size to give the video.
    if (frameSize.isEmpty())
        return OutputResult::failure(
            QStringLiteral("no picture from camera %1 yet").arg(m_session->index()));
    // What is left of a recording that an unplug ended.
    dropRecorder();

    CameraSession* session = m_session;
    auto recorder = std::make_unique<Recorder>();
    // The video takes the presented size at the start; each frame then goes through the picture
    // state read at that moment, so a later change shows in the file, and one that alters the size
    // is fitted into the video on black.
    const OutputResult started = recorder->start(
        path, presentedSize(frameSize, session->pictureState()), [session](const QImage& frame) {
            const PictureState state = session->pictureState();
            return state == PictureState() ? frame : applyPictureState(frame, state);
        });
    if (!started)
        return started;
    // The observers capture this raw pointer; stopRecord removes them before the unique_ptr frees
    // the recorder.
    Recorder* raw = recorder.get();
    m_recorder = std::move(recorder);
    m_recordObserver = m_session->addFrameObserver(
        [raw](const QImage& frame, qint64 timeUs) { raw->push(frame, timeUs); });
    // Close or unplug: finish the file now, the caller's stop reports it.
    m_recordStopObserver = m_session->addStreamStoppedObserver([raw] { raw->stop(); });
    return OutputResult::success();
}

OutputResult CameraOutputs::stopRecord()
{
    if (!m_recorder)
        return OutputResult::failure(
            QStringLiteral("camera %1 is not recording").arg(m_session->index()));
    // Moved out first, so isRecording turns false and a new start is possible even when stopping
    // reports an error.
    std::unique_ptr<Recorder> recorder = std::move(m_recorder);
    m_session->removeFrameObserver(m_recordObserver);
    m_session->removeStreamStoppedObserver(m_recordStopObserver);
    m_recordObserver = m_recordStopObserver = 0;
    // The recorder is freed when this returns, after stop has finished the file.
    return recorder->stop();
}

void CameraOutputs::dropRecorder()
{
    // The stop result is dropped here.
    if (m_recorder)
        stopRecord();
}

// The library's entry points for outputs.

bool fnCapture(int index, const QString& path)
{
    CameraOutputs* outputs = outputsFor(index);
    // When no session exists, report is never called and the error set by outputsFor stands.
    return outputs && report(outputs->capture(path));
}

bool fnCaptureTransformed(int index, const QString& path, int width, int height, int degrees)
{
    CameraOutputs* outputs = outputsFor(index);
    // A width and height of 0 give an empty QSize, which capture takes as keeping the picture's
    // size.
    return outputs && report(outputs->capture(path, QSize(width, height), degrees));
}

bool fnResampleImage(const QString& path, int width, int height)
{
    return report(ImageFileOps::resample(path, QSize(width, height)));
}

bool fnRotateImage(const QString& path, int degrees)
{
    return report(ImageFileOps::rotate(path, degrees));
}

QString fnReadBarcode(int index)
{
    CameraOutputs* outputs = outputsFor(index);
    if (!outputs)
        return {};
    // Reading has no failure to report, so the error is cleared; an empty text means no symbol was
    // found.
    setCameraLibError({});
    return outputs->readBarcode();
}

void fnEnableAutoCrop(int index, bool on)
{
    if (CameraOutputs* outputs = outputsFor(index)) {
        outputs->enableAutoCrop(on);
        setCameraLibError({});
    }
}

void fnSetMouseMode(int index, int mode)
{
    // The session lookup's own error stands when there is no camera; otherwise the mode's result
    // sets or clears it.
    if (CameraOutputs* outputs = outputsFor(index))
        setCameraLibError(outputs->setMouseMode(mode)
                              ? QString()
                              : QStringLiteral("unknown mouse mode %1").arg(mode));
}

void fnOnLMouseDown(QWidget* window, int x, int y)
{
    // Mouse events find the session by the window that received them, not by a camera index.
    if (CameraOutputs* outputs = outputsForWidget(window))
        outputs->mouseDown(QPointF(x, y));
}

void fnOnMouseMove(QWidget* window, int x, int y)
{
    if (CameraOutputs* outputs = outputsForWidget(window))
        outputs->mouseMove(QPointF(x, y));
}

void fnOnLMouseUp(QWidget* window, int x, int y)
{
    if (CameraOutputs* outputs = outputsForWidget(window))
        outputs->mouseUp(QPointF(x, y));
}

bool fnStartRecord(int index, const QString& path, bool /*withPreview*/)
{
    CameraOutputs* outputs = outputsFor(index);
    return outputs && report(outputs->startRecord(path));
}

bool fnStopRecord(int index)
{
    CameraOutputs* outputs = outputsFor(index);
    return outputs && report(outputs->stopRecord());
}
