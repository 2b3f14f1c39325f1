#pragma once

#include <QPoint>
#include <QWidget>
#include <memory>

class CaptureCamera;
class CameraFaultWatch;
class CaptureContext;

namespace Ui {
class QSubCamWidget;
}

// The small floating window of the sub head: the camera library paints into
// widgetPreview, four icon buttons turn, photograph and close. It has no frame:
// the left button drags it, a double-click maximises or restores it. The
// presenter creates it on first use and may later route the main head's
// preview into it; its buttons keep acting on the camera it was given.
class QSubCamWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QSubCamWidget(QWidget* parent = nullptr);
    // camera and context stand in for the library and the rest of the program.
    QSubCamWidget(std::unique_ptr<CaptureCamera> camera, std::unique_ptr<CaptureContext> context,
                  QWidget* parent = nullptr);
    ~QSubCamWidget() override;

    // Takes the camera for good and starts its preview in the window.
    void openCamera(int index);
    int cameraIndex() const { return m_nCameraIndex; }
    // Where the camera library paints this window's live picture.
    QWidget* previewWindow() const;

    // One photo into the picture folder. Returns what failed, for the user,
    // or an empty text.
    QString capturePicture();

public slots:
    void onRotLeft();
    void onRotRight();
    void onCapture();
    void onClose();

protected:
    // Shows the texts again in the language just chosen.
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<Ui::QSubCamWidget> ui;
    bool m_bDragging = false;
    QPoint m_dragOffset;
    int m_nCameraIndex = -1;
    std::unique_ptr<CaptureCamera> m_camera;
    // Says what keeps the sub head's picture away, and retries a busy one.
    CameraFaultWatch* m_faultWatch = nullptr;
    std::unique_ptr<CaptureContext> m_context;
};
