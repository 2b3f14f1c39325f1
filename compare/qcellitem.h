#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class QGraphicsScene;
class QImageItem;
class QCompView;
class CompareBenchProbe;
class LiveFrameScaler;
class QImageViewWidget;
class CameraFaultWatch;

namespace Ui {
class QCellItem;
}

// One cell of the comparison window: a zoomable, turnable picture above a
// strip of seven buttons. It shows a picture file or the camera; in camera
// mode it first shows a fresh photo, then every live frame the window hands
// it, fitted on the first one after entering. A live frame is shown at the
// size it takes on screen while the item keeps the frame's geometry, so fit,
// zoom and turn work on camera pixels whatever the picture's own size.
class QCellItem : public QWidget
{
    Q_OBJECT

public:
    explicit QCellItem(QWidget* parent = nullptr);
    ~QCellItem() override;

    // Takes a photo with the presenter into the image folder and shows it.
    void loadCamCapture();
    // One live frame. Shown as it is (shared, not copied) where the cell shows
    // it at full size or larger, else scaled down to its size on screen.
    void setCamImage(const QPixmap& frame);
    // The same without the paint: the picture comes from `frame`, which the
    // cells showing one frame share, and the caller marks view()->viewport()
    // for repainting once every cell has taken the frame, so that all cells
    // are painted in one pass.
    void takeCamImage(LiveFrameScaler& frame);
    // false hides the seven buttons and keeps their (then empty) strip.
    void showToolbar(bool show);
    // The full-screen viewer serves this cell from now on: hiding it clears
    // m_bFullSrn.
    void handToViewer(QImageViewWidget* viewer);

    QImageItem* imageItem() const { return m_pItem; }
    QCompView* view() const { return m_pView; }
    // The picture file shown last: opened, or the camera's photo.
    QString imagePath() const { return m_strPath; }

    // Camera mode (on: live frames are shown in this cell); what keeps the
    // camera's picture away is said over the cell meanwhile.
    void followCamera(bool on);
    // Camera mode: live frames are shown in this cell.
    bool m_bCam = false;
    // Full screen was asked for: in camera mode the live frames go to the
    // full-screen viewer instead. Only the viewer clears it.
    bool m_bFullSrn = false;
    // The next live frame is fitted into the cell before it is shown.
    bool m_bFitPending = false;

public slots:
    void onOpen();
    void rotateLeft();
    void rotateRight();
    void OnShowFullSrn();
    void OnZoomIn();
    void OnZoomOut();
    void OnShowCamImage();

protected:
    // Shows the texts again in the language just chosen.
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Made when the cell first follows the camera.
    CameraFaultWatch* m_faultWatch = nullptr;
    void showImageFile();
    void onViewerHidden(QWidget* ownerCell);
    void showCamFrame(LiveFrameScaler& frame);
    // The size a live frame of `frame` pixels takes on screen as the item is
    // now placed, zoomed and turned; never larger than the frame.
    QSize livePictureSize(const QSize& frame) const;
    // After a zoom: the live picture again at its new size on screen, from
    // the last frame, without waiting for the next one (frames may have stopped).
    void refreshLivePicture();

    std::unique_ptr<Ui::QCellItem> ui;
    QCompView* m_pView = nullptr;
    // Owned by the scene.
    QImageItem* m_pItem = nullptr;
    QGraphicsScene* m_pScene = nullptr;
    QString m_strPath;
    // The last live frame at full size while the item shows it; null otherwise.
    // The size of the camera frame shown, empty when the cell shows none.
    QSize m_camFrameSize;
    // Owned by the view's viewport; null unless frames are counted for bench/run.
    CompareBenchProbe* m_pBenchProbe = nullptr;
};
