#pragma once

#include "camera/cameraselection.h"
#include "camera/framehandover.h"
#include "camera/placement.h"
#include "camera/resolutionlist.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <memory>

class QGraphicsScene;
class QGraphicsTextItem;
class QImageItem;
class QVideoView;
class QBottomLayer;
class QTopLayer;
class QFocusWidget;
class QMaskPanel;
class QDateTime;
class CameraHotplugMonitor;
class CameraFaultWatch;
class WindowMessageServer;
class PresenterContext;
class ViewContext;
class PresenterBenchProbe;
class PresenterToolbar;

namespace Ui {
class QMainWidget;
}

// The full-screen live presenter. It owns the camera connection of the whole
// program: the main and sub head indices, the frame callback and the live
// picture, which it passes on to the thumbnail and, as wholeFrameShown, to
// whoever shows whole frames (the comparison window). What it needs of the
// rest of the program it asks its PresenterContext.
class QMainWidget : public QWidget
{
    Q_OBJECT

public:
    // Works alone: see PresenterContext.
    explicit QMainWidget(QWidget* parent = nullptr);
    QMainWidget(std::unique_ptr<PresenterContext> context, QWidget* parent = nullptr);
    ~QMainWidget() override;

    // The floating snapshot window the presenter owns; null while there is none.
    QWidget* snapshotWindow() const;
    QFocusWidget* focusWidget() const;
    QMaskPanel* lockMask() const;
    // Puts the lock mask over the live area.
    void showLockMask();
    // The lock mask is up.
    bool isLocked() const;

    // A window message to "ZedaZodid"; camera hot-plug arrives here too, as
    // "AddCamera" and "RemoveCamera".
    void handleWindowMessage(const QByteArray& data);
    // Makes the camera with this key the main head at once, or, for an empty
    // or absent key, the camera the automatic rule gives; the other camera
    // becomes the sub head.
    void setChosenCamera(const QString& key);

    // Camera indices, -1 when absent; every camera call of the program uses
    // these.
    int m_iMainIndex = -1;
    int m_iSubIndex = -1;
    int cameraCount() const { return m_nCameraCount; }
    int configuredRotation() const { return m_nConfiguredRotation; }
    // Degrees in {0, 90, 180, 270}; photos are turned by it.
    int currentRotation() const { return m_nRotation; }
    int resolutionChoice() const { return m_nResolutionChoice; }
    QSize frameSize() const { return m_frameSize; }
    DisplayMode displayMode() const { return m_displayMode; }
    bool isFrozen() const { return m_handOver.isFrozen(); }
    bool isNegative() const { return m_handOver.isNegative(); }
    bool isSwapped() const { return m_bSwapped; }
    int textModeState() const { return m_nTextMode; }

    int backgroundColorIndex() const { return m_nBkClr; }
    QColor backgroundColor() const { return m_bkColor; }

    // The live picture item and its view.
    QImageItem* imageItem() const { return m_pImageItem; }
    // Null until the sub head is first shown or swapped in.
    QWidget* subCamWindow() const;
    QVideoView* videoView() const { return m_pVideoView; }
    // The latest picture on screen; null before the first frame.
    QPixmap currentPixmap() const { return m_pixmap; }

    // Shows the zoom read-out for the live item's stored scale; it hides again
    // 1.2 to 1.4 seconds after the last zoom.
    void ShowZoomLabel(float scale);
    QString zoomLabelText() const;
    bool isZoomLabelVisible() const;

    // The presenter photo: writes the current camera frame into the image
    // folder under a time-stamped name, enlarged and turned as the view asks.
    // Returns the file's path, or an empty text after telling the user what
    // failed.
    QString takePhoto();

    struct PhotoResult
    {
        QString path;  // the file made; empty on failure
        QString error; // what failed and where, for the user
    };
    // The photo without any dialog, into folder with the given extension.
    PhotoResult capturePhoto(const QString& folder, const QString& extension,
                             const QDateTime& localTime);

    // Empties and fills the resolution box from the main head's native sizes.
    void RefillResolutionList();

    // Runs on the camera library's capture thread: never touch widgets here.
    void onCameraPicture(const QImage& picture);

    // While on, frames come whole, not scaled to the live picture's size on
    // screen: a window that zooms into them by itself (the comparison window)
    // is showing them.
    void setWholeFramesWanted(bool wanted);

signals:
    // A new frame is waiting, or (true) the picture must be placed anew.
    void frameChange(bool sizeChanged);
    // Every whole camera frame put on screen, visible or not; sizeChanged
    // also carries a size change that came with frames that were not whole.
    void wholeFrameShown(const QPixmap& frame, bool sizeChanged);

public slots:
    void OnFrameChange(bool sizeChanged);

    void OnShowFitSize();
    void OnShowRealSize();
    void OnZoomIn();
    void OnZoomOut();
    void rotateLeft();
    void rotateRight();
    void OnLock();
    void onNegative();
    void onBKClr();
    void onResolutionChange();
    void onMin();
    void onAutoFocus();
    void onToggleFocus();
    void onSubCam();
    void onSwitch();
    void onSpotlight();
    void OnFullSrn();
    void OnSnap();
    void onCompare();
    void onSettings();
    void onRecord();
    void onOpenFolder();
    void onCapture();
    void onReadBarcode();

protected:
    // Shows the texts again in the language just chosen.
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    // Tells the drawing program and moves the launcher bar to the other edge.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The presenter's window, about to be painted after an expose, first takes
    // the frame waiting in the hand-over.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildScene();
    QGraphicsTextItem* zoomLabel();
    void placeZoomLabel();
    void openCameras(const QString& rotateText);
    // The cameras the library sees now; updates cameraCount().
    std::vector<CameraIds> enumerateCameras();
    void takeMainHead(const MainHead& main, const std::vector<CameraIds>& cameras);
    // The camera the user chose in the settings; empty: automatic.
    static QString chosenCameraKey();
    // Streams the main head into the presenter from its first native size.
    void startMainHead();
    CameraFaultWatch* faultWatch();
    // After each open of the main head: its faults are said and retried.
    void watchMainHead();
    // Without a main head: a camera this user may not open is watched (and
    // its notice shown); false when there is none.
    bool watchDeniedCamera();
    void connectToolbar();
    void placePicture();
    // Tells the hand-over at what scale the live picture is on screen.
    void updateShownScale();
    // The scale the live picture is shown at, for the hand-over and for the
    // camera, which then decodes its frames at about that size.
    void setShownScale(double scale);
    // Before the first frame: what the hand-over should expect of it.
    void expectFrameSize(const QSize& frame);
    void setBackgroundIndex(int index);
    // The sub-camera window, made and given the sub head on first use; null
    // when the program makes none.
    QWidget* subCamWidget();
    void createPanels(const QRect& available);
    // The photo into the launcher's picture folder and format; a failure is
    // logged, not shown.
    PhotoResult takeConfiguredPhoto();
    void listenForMessages();
    // Lays an overlay (lock mask, spotlight layer) exactly over the live area.
    void placeOverLiveArea(QWidget* overlay);
    void placeLockMask();
    void placeSpotlight();
    // The lock sign shows exactly while the picture is locked or frozen.
    void updateLockSign();
    void hotPlugOpen();
    void hotPlugClose();
    void onCameraPlugged();
    void onCameraUnplugged();

    std::unique_ptr<Ui::QMainWidget> ui;
    std::unique_ptr<PresenterToolbar> m_toolbar;
    std::unique_ptr<PresenterContext> m_context;
    std::unique_ptr<ViewContext> m_viewContext;

    QGraphicsScene* m_pScene = nullptr;
    QImageItem* m_pImageItem = nullptr;
    // Made by zoomLabel() when first needed.
    QGraphicsTextItem* m_pZoomLabel = nullptr;
    QVideoView* m_pVideoView = nullptr;
    QPointer<QBottomLayer> m_pBottomLayer;
    QPointer<QTopLayer> m_pTopLayer;
    // Top-level windows the presenter owns (the lock mask is a child where
    // no compositor runs).
    QPointer<QWidget> m_pSnapWidget;
    QPointer<QFocusWidget> m_pFocusWidget;
    // The native window whose exposes are watched (see eventFilter).
    QPointer<QWindow> m_exposeWatched;
    QPointer<QMaskPanel> m_pMaskPanel;
    std::unique_ptr<WindowMessageServer> m_messageServer;
    CameraHotplugMonitor* m_pHotplugMonitor = nullptr;
    // Made on first use of the sub head; owned by the presenter.
    QPointer<QWidget> m_pSubCamWidget;
    // Says what keeps the main head's picture away; made at first use.
    CameraFaultWatch* m_pFaultWatch = nullptr;
    QPointer<QWidget> m_pSubCamPreview;

    int m_nCameraCount = 0;
    QSize m_enlargedSize;
    int m_nConfiguredRotation = 0;
    int m_nRotation = 0;
    int m_nResolutionChoice = 0;
    ResolutionList m_resolutions;
    DisplayMode m_displayMode = DisplayMode::Fit;
    bool m_bSwapped = false;
    int m_nTextMode = 0;
    int m_nBkClr = 0;
    QColor m_bkColor{9, 96, 57};
    int m_nZoomCountdown = 0;
    int m_nTimerId = 0;

    FrameHandOver m_handOver;
    QSize m_frameSize;
    QPixmap m_pixmap;
    // Null unless frames are reported for bench/run.
    std::unique_ptr<PresenterBenchProbe> m_benchProbe;
    // A size change not yet sent with a whole frame.
    bool m_bCompareOwesFit = false;
    bool m_bWholeFramesWanted = false;
    // The live area the picture was last placed in.
    QSize m_placedArea;
};

// The one presenter; set in its constructor before any camera is opened,
// cleared in its destructor after the camera is closed.
extern QMainWidget* g_pMainWidget;
