#pragma once

#include "cameralib/outputs/cropframe.h"
#include "cameralib/outputs/outputresult.h"
#include "cameralib/picturestate.h"

#include <QImage>
#include <QPolygonF>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class CameraSession;
class QPainter;
class Recorder;

// What one camera makes: captures (with automatic or manual crop), barcode
// text and recordings, plus the crop outline over its preview. One per
// camera session, created on first use and kept for the life of the process
// like the session itself. Called on the GUI thread, except where noted.
class CameraOutputs
{
public:
    // The outline of the detected page is refreshed at most this often.
    static constexpr qint64 kOutlineIntervalUs = 250000;
    // Long side of the copy the outline search works on.
    static constexpr int kOutlineSearchSide = 640;

    explicit CameraOutputs(CameraSession* session);
    ~CameraOutputs();
    CameraOutputs(const CameraOutputs&) = delete;
    CameraOutputs& operator=(const CameraOutputs&) = delete;

    static CameraOutputs* forSession(CameraSession* session);

    // The picture a capture writes: frame as presented by state, then cut to
    // the detected page (autoCrop) or to manualCrop (frame pixels).
    static QImage composeCapture(const QImage& frame, const PictureState& state, bool autoCrop,
                                 const std::optional<QRectF>& manualCrop);

    // The picture may be resampled to resampleTo (unless empty) and turned
    // by rotateBy degrees before it is encoded, once.
    OutputResult capture(const QString& path, const QSize& resampleTo = QSize(), int rotateBy = 0);
    QString readBarcode() const;

    void enableAutoCrop(bool on);
    bool autoCrop() const { return m_autoCrop; }
    // CameraMouseNone or CameraMouseManualCrop; leaving the manual mode
    // clears the frame.
    bool setMouseMode(int mode);
    int mouseMode() const { return m_mouseMode; }
    void mouseDown(const QPointF& widgetPos);
    void mouseMove(const QPointF& widgetPos);
    void mouseUp(const QPointF& widgetPos);
    // In pixels of the frame it was drawn on.
    std::optional<QRectF> manualCrop() const { return m_crop.frameRect(); }
    // Thread-safe. The page outline last found, in frame pixels.
    std::optional<QPolygonF> pageOutline() const;

    OutputResult startRecord(const QString& path);
    OutputResult stopRecord();
    bool isRecording() const;

private:
    void onFrameForOutline(const QImage& frame, qint64 timeUs);
    void paintOverlay(QPainter& painter, const QTransform& frameToWidget);
    void dropRecorder();

    CameraSession* m_session;
    bool m_autoCrop = false;
    int m_mouseMode = 0;
    CropFrame m_crop;

    int m_outlineObserver = 0;
    mutable std::mutex m_outlineMutex;
    std::optional<QPolygonF> m_outline;
    qint64 m_lastOutlineUs = 0;

    std::unique_ptr<Recorder> m_recorder;
    int m_recordObserver = 0;
    int m_recordStopObserver = 0;
};
