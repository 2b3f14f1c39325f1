#include "presenter/qmainwidget.h"

#include "ui_qmainwidget.h"

#include "camera/cameramodel.h"
#include "camera/cameraselection.h"
#include "camera/toolbargeometry.h"
#include "camerafaults/camerafaultwatch.h"
#include "cameralib/camerahotplugmonitor.h"
#include "cameralib/cameralib.h"
#include "platform/desktoprects.h"
#include "platform/diagnosticlog.h"
#include "platform/drawtoolcommand.h"
#include "platform/folders.h"
#include "platform/noticebox.h"
#include "platform/privateprofile.h"
#include "platform/programconf.h"
#include "platform/savedfilenotice.h"
#include "platform/shellopen.h"
#include "platform/timestampedname.h"
#include "platform/windowmessageserver.h"
#include "presenter/barcodeaction.h"
#include "presenter/presenterbenchprobe.h"
#include "presenter/presentercontext.h"
#include "presenter/presentermessages.h"
#include "presenter/presenterphoto.h"
#include "presenter/presentertoolbar.h"
#include "presenter/qfocuswidget.h"
#include "presenter/qmaskpanel.h"
#include "resources/bundledpictures.h"
#include "views/compositor.h"
#include "views/qbottomlayer.h"
#include "views/qimageitem.h"
#include "views/qthumbwidget.h"
#include "views/qtoplayer.h"
#include "views/qvideoview.h"
#include "views/viewcontext.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

QMainWidget* g_pMainWidget = nullptr;

namespace {

constexpr int ZoomTimerMs = 200;
constexpr int ZoomLabelTicks = 6;
constexpr int AutoFocusDelayMs = 800;
constexpr const char* ProgramSection = "quelvo";
constexpr const char* WindowTitle = "ZedaZodid";

// The picture callback of the camera library: runs on its capture thread.
void PictureCallback(const QImage& picture, void* /*reserved*/)
{
    if (QMainWidget* presenter = g_pMainWidget)
        presenter->onCameraPicture(picture);
}

QColor backgroundColorFor(int index)
{
    switch (index) {
    case 1:
        return QColor(0, 0, 0);
    case 2:
        return QColor(160, 160, 160);
    default:
        return QColor(9, 96, 57);
    }
}

// The C library's decimal conversion (optional sign, digits, anything else
// ends it), without its undefined overflow.
int decimalValue(const QByteArray& text)
{
    const long value = std::strtol(text.constData(), nullptr, 10);
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(value);
}

QByteArray localBytes(const QString& text)
{
    return text.toLocal8Bit();
}

// The live picture's views report to the presenter, and through it to the
// launcher's thumbnail and frozen sign.
class PresenterViewContext : public ViewContext
{
public:
    PresenterViewContext(QMainWidget* presenter, PresenterContext* context)
        : m_presenter(presenter), m_context(context)
    {}

    QWidget* presenter() const override { return m_presenter; }
    QThumbWidget* thumbWidget() const override { return m_context->thumbnail(); }
    void showZoom(float scale) override { m_presenter->ShowZoomLabel(scale); }
    void lockScreen() override
    {
        // Shows the lock sign too, for as long as the mask stays.
        m_presenter->showLockMask();
    }

private:
    QMainWidget* const m_presenter;
    PresenterContext* const m_context;
};

} // namespace

QMainWidget::QMainWidget(QWidget* parent)
    : QMainWidget(std::make_unique<PresenterContext>(), parent)
{}

QMainWidget::QMainWidget(std::unique_ptr<PresenterContext> context, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::QMainWidget>()), m_context(std::move(context))
{
    // Frames and the other windows find the presenter through this pointer:
    // it must be set before any camera is opened.
    g_pMainWidget = this;
    ui->setupUi(this);
    setWindowTitle(QString::fromLocal8Bit(WindowTitle));
    m_toolbar = std::make_unique<PresenterToolbar>(*ui);

    const QString rotateText =
        QString::fromLocal8Bit(ProgramConf::readString("Rotate", "value", QByteArray(), 1000));
    setBackgroundIndex(
        decimalValue(ProgramConf::readString(ProgramSection, "bkclr", QByteArray(), 20)));

    QRect available;
    GetDesktopRects(&available);
    const int w = available.width();
    const int h = available.height();
    WriteLog("deskRect.width() = %d deskRect.height() = %d", w, h);
    const int panelHeight = toolbarPanelHeight(h);
    WriteLog("resize to %d", panelHeight);
    ui->widgetPanel->setMinimumSize(ui->widgetPanel->minimumWidth(), panelHeight);

    buildScene();
    createPanels(available);

    // The spotlight layers cover the live area; where no compositor blends
    // top-level windows they are children laid over the presenter.
    QWidget* overlay = overlayParent(this);
    m_pBottomLayer = new QBottomLayer(overlay);
    m_pTopLayer = new QTopLayer(overlay);
    m_pTopLayer->setBottomLayer(m_pBottomLayer);
    m_pBottomLayer->hide();
    m_pTopLayer->hide();
    placeSpotlight();
    m_pMaskPanel = new QMaskPanel(overlay);
    placeLockMask();
    m_pMaskPanel->hide();
    connect(m_pMaskPanel, &QMaskPanel::unlocked, this, &QMainWidget::updateLockSign);

    // Connected before the camera opens: a hand-over announced to nobody would
    // stay pending and no later frame would be announced.
    connect(this, &QMainWidget::frameChange, this, &QMainWidget::OnFrameChange);
    openCameras(rotateText);

    m_nTimerId = startTimer(ZoomTimerMs);
    setWindowIcon(BundledPictures::icon(programDirectory() + QStringLiteral("res/logo.png")));
    connectToolbar();
    listenForMessages();
}

QMainWidget::~QMainWidget()
{
    WriteLog("~QMainWidget()");
    // Nothing from outside may reach a presenter that is going.
    m_messageServer.reset();
    delete m_pHotplugMonitor;
    // No frame may arrive once the members it touches start to go.
    fnSetPictureCB(m_iMainIndex, nullptr);
    if (m_bSwapped)
        fnSetPictureCB(m_iSubIndex, nullptr);
    fnCloseCamera(m_iMainIndex);
    // The sub head streams into the window the presenter made for it; a camera
    // left streaming would paint on after the application is gone.
    if (m_pSubCamWidget)
        fnCloseCamera(m_iSubIndex);
    if (m_nTimerId)
        killTimer(m_nTimerId);
    ProgramConf::writeString(ProgramSection, "bkclr", QByteArray::number(m_nBkClr));

    if (&viewContext() == m_viewContext.get())
        setViewContext(nullptr);
    if (m_pVideoView)
        m_pVideoView->setLiveItem(nullptr);
    delete m_pBottomLayer.data();
    delete m_pTopLayer.data();
    delete m_pMaskPanel.data();
    delete m_pFocusWidget.data();
    delete m_pSnapWidget.data();
    delete m_pSubCamWidget.data();
    if (g_pMainWidget == this)
        g_pMainWidget = nullptr;
}

QWidget* QMainWidget::snapshotWindow() const
{
    return m_pSnapWidget;
}

QFocusWidget* QMainWidget::focusWidget() const
{
    return m_pFocusWidget;
}

QMaskPanel* QMainWidget::lockMask() const
{
    return m_pMaskPanel;
}

void QMainWidget::createPanels(const QRect& available)
{
    const int w = available.width();
    const int h = available.height();
    m_pSnapWidget = m_context->createSnapshotWindow();
    if (m_pSnapWidget) {
        m_pSnapWidget->move(w - m_pSnapWidget->width() - 50, h - m_pSnapWidget->height() - 60);
        m_pSnapWidget->hide();
    }
    m_pFocusWidget = new QFocusWidget();
    m_pFocusWidget->move((w - m_pFocusWidget->width()) / 2, h - 92);
    m_pFocusWidget->hide();
}

void QMainWidget::placeOverLiveArea(QWidget* overlay)
{
    if (!overlay)
        return;
    // Exactly the live area, whatever the toolbar's height: a strip left open
    // would let the locked picture zoom or stay undimmed, and covered toolbar
    // buttons would not answer.
    const QRect live = ui->widget->geometry();
    if (overlay->isWindow())
        overlay->setGeometry(QRect(mapToGlobal(live.topLeft()), live.size()));
    else
        overlay->setGeometry(live);
}

void QMainWidget::placeLockMask()
{
    placeOverLiveArea(m_pMaskPanel);
}

void QMainWidget::placeSpotlight()
{
    placeOverLiveArea(m_pBottomLayer);
    placeOverLiveArea(m_pTopLayer);
}

void QMainWidget::showLockMask()
{
    if (!m_pMaskPanel)
        return;
    placeLockMask();
    m_pMaskPanel->show();
    m_pMaskPanel->raise();
    updateLockSign();
}

bool QMainWidget::isLocked() const
{
    return m_pMaskPanel && !m_pMaskPanel->isHidden();
}

void QMainWidget::updateLockSign()
{
    m_context->setFrozenSignVisible(isLocked() || isFrozen());
}

void QMainWidget::buildScene()
{
    m_pScene = new QGraphicsScene(this);
    m_pScene->setSceneRect(ui->widget->rect());
    m_pScene->setItemIndexMethod(QGraphicsScene::NoIndex);

    m_pImageItem = new QImageItem();
    m_pImageItem->setFlags(QGraphicsItem::ItemIsMovable |
                           QGraphicsItem::ItemSendsScenePositionChanges);
    m_pImageItem->setTransformationMode(Qt::SmoothTransformation);
    m_pScene->addItem(m_pImageItem);
    m_benchProbe.reset(PresenterBenchProbe::attach(m_pImageItem));

    m_viewContext = std::make_unique<PresenterViewContext>(this, m_context.get());
    setViewContext(m_viewContext.get());

    m_pVideoView = new QVideoView(ui->widget);
    m_pVideoView->setLiveItem(m_pImageItem);
    m_pVideoView->setBackgroundBrush(m_bkColor);
    m_pVideoView->setScene(m_pScene);
    m_pVideoView->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    m_pVideoView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pVideoView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pVideoView->resize(ui->widget->size());
    m_pVideoView->move(0, 0);
    m_pVideoView->show();
}

QString QMainWidget::chosenCameraKey()
{
    // The launcher's data folder is not known yet while the presenter is made.
    return QString::fromLocal8Bit(
        PrivateProfile::lookup(dataDirectory() + QStringLiteral("/conf.ini"), ProgramSection,
                               ChosenCameraSetting)
            .text);
}

std::vector<CameraIds> QMainWidget::enumerateCameras()
{
    m_nCameraCount = fnGetCameraCount();
    WriteLog("摄像头个数为%d", m_nCameraCount);
    std::vector<CameraIds> cameras;
    // An index kept for an unplugged camera offers no sizes.
    for (int i = 0; i < m_nCameraCount; ++i)
        cameras.push_back(
            {fnGetCameraPID(i), fnGetCameraVID(i), fnGetResCount(i) > 0, fnGetCameraKey(i)});
    return cameras;
}

void QMainWidget::takeMainHead(const MainHead& main, const std::vector<CameraIds>& cameras)
{
    if (main.byOrder) {
        const CameraIds& ids = cameras[std::size_t(main.index)];
        WriteLog("没有已知型号的主头, 使用第一个摄像头%d作为主头 (pid=%s, vid=%s)", main.index,
                 localBytes(ids.pid).constData(), localBytes(ids.vid).constData());
    }
    m_iMainIndex = main.index;
    m_enlargedSize = main.enlargedSize;
    if (main.index >= 0)
        m_nConfiguredRotation = main.configuredRotation;
}

void QMainWidget::openCameras(const QString& rotateText)
{
    fnInit();
    const std::vector<CameraIds> cameras = enumerateCameras();
    takeMainHead(chooseMainHead(cameras, mainHeadModels(), rotateText, chosenCameraKey()), cameras);

    const SubHead sub = findSubHead(cameras, m_iMainIndex, subHeadModels());
    m_iSubIndex = sub.index;
    if (sub.index >= 0) {
        const QByteArray pid = localBytes(cameras[std::size_t(sub.index)].pid);
        const QByteArray vid = localBytes(cameras[std::size_t(sub.index)].vid);
        WriteLog("副头pid=%s, vid=%s (%d)", pid.constData(), vid.constData(), sub.kind);
    }
    WriteLog("主头索引为: %d, 副头索引为: %d", m_iMainIndex, m_iSubIndex);

    if (m_iMainIndex >= 0)
        startMainHead();
    else if (!watchDeniedCamera())
        showNotice(tr("请连接设备!"), QString(), this);
    fnSetCameraProp(m_iMainIndex, 4, CameraControlFocus, true);
}

void QMainWidget::startMainHead()
{
    fnSetDefaultResolution(m_iMainIndex, 0);
    WriteLog("启动摄像头%d预览", m_iMainIndex);
    fnOpenCamera(m_iMainIndex, snapshotWindow());
    watchMainHead();
    expectFrameSize(QSize(fnGetResWidth(m_iMainIndex, 0), fnGetResHeight(m_iMainIndex, 0)));
    WriteLog("设置视频回调");
    fnSetPictureCB(m_iMainIndex, PictureCallback);
    m_nResolutionChoice = 0;
    RefillResolutionList();
}

CameraFaultWatch* QMainWidget::faultWatch()
{
    if (!m_pFaultWatch)
        m_pFaultWatch = new CameraFaultWatch(this, QStringLiteral("主头"));
    return m_pFaultWatch;
}

void QMainWidget::watchMainHead()
{
    // A camera held by another program is opened again until it is free.
    faultWatch()->watch(m_iMainIndex,
                        [this] { return fnOpenCamera(m_iMainIndex, snapshotWindow()); });
}

bool QMainWidget::watchDeniedCamera()
{
    // A camera this user may not open offers no sizes, so it never becomes
    // the main head; the teacher is told why rather than to attach one.
    for (int i = 0; i < m_nCameraCount; ++i) {
        if (fnGetCameraFault(i).fault == CameraFault::Denied) {
            faultWatch()->watch(i);
            return true;
        }
    }
    return false;
}

void QMainWidget::setChosenCamera(const QString& key)
{
    const QString rotateText =
        QString::fromLocal8Bit(ProgramConf::readString("Rotate", "value", QByteArray(), 1000));
    const std::vector<CameraIds> cameras = enumerateCameras();
    const MainHead main = chooseMainHead(cameras, mainHeadModels(), rotateText, key);
    if (main.index < 0 || main.index == m_iMainIndex)
        return;
    WriteLog("主头改为摄像头%d (原为%d)", main.index, m_iMainIndex);
    // Mirror, black-and-white and negative belong to the main head's
    // picture, not to a camera: they go with the role.
    const bool mirror = fnGetMirror(m_iMainIndex);
    const bool blackWhite = fnGetBlackWhite(m_iMainIndex);
    const bool negative = m_handOver.isNegative();
    fnSetMirror(m_iMainIndex, false);
    fnSetBlackWhite(m_iMainIndex, false);
    fnSetNegative(m_iMainIndex, false);
    // Each camera back in its own window before the heads change roles.
    if (m_bSwapped)
        onSwitch();
    // The sub-camera window streams the old sub head; the next use makes it
    // anew for the new one. Deleted now, not later: its camera may be the
    // one about to open here.
    delete m_pSubCamWidget.data();
    fnSetPictureCB(m_iMainIndex, nullptr);
    fnCloseCamera(m_iMainIndex);
    takeMainHead(main, cameras);
    m_iSubIndex = findSubHead(cameras, m_iMainIndex, subHeadModels()).index;
    WriteLog("主头索引为: %d, 副头索引为: %d", m_iMainIndex, m_iSubIndex);
    fnSetMirror(m_iMainIndex, mirror);
    fnSetBlackWhite(m_iMainIndex, blackWhite);
    fnSetNegative(m_iMainIndex, negative);
    startMainHead();
    m_context->mainHeadChanged();
}

void QMainWidget::connectToolbar()
{
    // A pressed button keeps no keyboard focus: a later Space, or the arrow
    // keys of a presentation remote, must not press it again or change the
    // resolution.
    for (QWidget* tool : ui->widgetPanel->findChildren<QWidget*>())
        tool->setFocusPolicy(Qt::NoFocus);
    connect(ui->pushButtonAF, &QPushButton::clicked, this, &QMainWidget::onAutoFocus);
    connect(ui->pushButtonSettings, &QPushButton::clicked, this, &QMainWidget::onSettings);
    connect(ui->pushButtonRealSize, &QPushButton::clicked, this, &QMainWidget::OnShowRealSize);
    connect(ui->pushButtonFitSize, &QPushButton::clicked, this, &QMainWidget::OnShowFitSize);
    connect(ui->pushButtonZoomIn, &QPushButton::clicked, this, &QMainWidget::OnZoomIn);
    connect(ui->pushButtonZoomOut, &QPushButton::clicked, this, &QMainWidget::OnZoomOut);
    connect(ui->pushButtonFocus, &QPushButton::clicked, this, &QMainWidget::onToggleFocus);
    connect(ui->comboBoxRes, &QComboBox::currentIndexChanged, this,
            &QMainWidget::onResolutionChange);
    connect(ui->pushButtonRotLeft, &QPushButton::clicked, this, &QMainWidget::rotateLeft);
    connect(ui->pushButtonRotRight, &QPushButton::clicked, this, &QMainWidget::rotateRight);
    connect(ui->pushButtonComp, &QPushButton::clicked, this, &QMainWidget::onCompare);
    connect(ui->pushButtonCapture, &QPushButton::clicked, this, &QMainWidget::onCapture);
    connect(ui->pushButtonRecord, &QPushButton::clicked, this, &QMainWidget::onRecord);
    connect(ui->pushButtonLock, &QPushButton::clicked, this, &QMainWidget::OnLock);
    connect(ui->pushButtonFullSrn, &QPushButton::clicked, this, &QMainWidget::OnFullSrn);
    connect(ui->pushButtonMin, &QPushButton::clicked, this, &QMainWidget::onMin);
    connect(ui->pushButtonReadBar, &QPushButton::clicked, this, &QMainWidget::onReadBarcode);
    connect(ui->pushButtonSpotlight, &QPushButton::clicked, this, &QMainWidget::onSpotlight);
    connect(ui->pushButtonNegative, &QPushButton::clicked, this, &QMainWidget::onNegative);
    connect(ui->pushButtonSubCam, &QPushButton::clicked, this, &QMainWidget::onSubCam);
    connect(ui->pushButtonSwitch, &QPushButton::clicked, this, &QMainWidget::onSwitch);
}

void QMainWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect area = ui->widget->rect();
    m_pScene->setSceneRect(area);
    m_pVideoView->resize(area.size());
    if (m_pZoomLabel)
        placeZoomLabel();
    m_toolbar->layout();
    // A top-level window takes its new size when the window system says so,
    // which can be after the operation that asked for it placed the picture.
    if (!m_pixmap.isNull() && area.size() != m_placedArea)
        placePicture();
    placeLockMask();
    placeSpotlight();
}

void QMainWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The native window is new after a change of window flags.
    if (QWindow* window = windowHandle(); window && window != m_exposeWatched) {
        window->installEventFilter(this);
        m_exposeWatched = window;
    }
    if (QThumbWidget* thumb = m_context->thumbnail())
        thumb->show();
}

bool QMainWidget::eventFilter(QObject* watched, QEvent* event)
{
    // A frame that came while the window was still to be shown is painted with
    // the window's first paint, not in a paint of its own after it: the
    // presenter opens with the camera's picture, a frame sooner.
    if (watched == m_exposeWatched && event->type() == QEvent::Expose)
        OnFrameChange(false);
    return QWidget::eventFilter(watched, event);
}

void QMainWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (QThumbWidget* thumb = m_context->thumbnail())
        thumb->hide();
}

void QMainWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_nTimerId) {
        QWidget::timerEvent(event);
        return;
    }
    if (m_nZoomCountdown > 0) {
        zoomLabel()->show();
        --m_nZoomCountdown;
    } else if (m_pZoomLabel) {
        m_pZoomLabel->hide();
    }
}

void QMainWidget::ShowZoomLabel(float scale)
{
    QGraphicsTextItem* label = zoomLabel();
    label->setPlainText(::zoomLabelText(scale));
    label->show();
    m_nZoomCountdown = ZoomLabelTicks;
}

QString QMainWidget::zoomLabelText() const
{
    return m_pZoomLabel ? m_pZoomLabel->toPlainText() : QString();
}

bool QMainWidget::isZoomLabelVisible() const
{
    return m_pZoomLabel && m_pZoomLabel->isVisible();
}

QGraphicsTextItem* QMainWidget::zoomLabel()
{
    // Made when first shown: laying out its text is the first use of its font,
    // which the start of the program need not wait for.
    if (!m_pZoomLabel) {
        m_pZoomLabel = new QGraphicsTextItem();
        m_pZoomLabel->setDefaultTextColor(QColor(200, 28, 32));
        QFont font(QStringLiteral("黑体"), 30);
        font.setWeight(QFont::Light);
        m_pZoomLabel->setFont(font);
        m_pZoomLabel->setZValue(1);
        m_pZoomLabel->hide();
        m_pScene->addItem(m_pZoomLabel);
        placeZoomLabel();
    }
    return m_pZoomLabel;
}

void QMainWidget::placeZoomLabel()
{
    const QRect area = ui->widget->rect();
    m_pZoomLabel->setPos(area.width() / 2 - 80, area.height() / 2 - 20);
}

// --- Frames -----------------------------------------------------------------

void QMainWidget::onCameraPicture(const QImage& picture)
{
    // The size change travels with the frame in the hand-over; the signal only
    // wakes the GUI thread, at most once until it has taken the frame.
    if (m_handOver.offerPicture(picture, callbackFrameTimeUs(), callbackFrameSize()))
        emit frameChange(false);
}

void QMainWidget::OnFrameChange(bool sizeChanged)
{
    std::optional<HandedFrame> frame = m_handOver.take();
    // Woken for a frame already taken by a paint: nothing changed since.
    if (!frame && !sizeChanged)
        return;
    if (frame) {
        sizeChanged = sizeChanged || frame->sizeChanged;
        m_frameSize = frame->frameSize;
        // Shares the pixels: no copy on the GUI thread.
        m_pixmap = QPixmap::fromImage(std::move(frame->image));
        m_pImageItem->setPicture(m_pixmap, m_frameSize);
        if (m_benchProbe)
            m_benchProbe->frameSet(frame->capturedUs);
        if (QThumbWidget* thumb = m_context->thumbnail())
            thumb->setPixmap(m_pixmap);
    }
    if (m_pixmap.isNull())
        return;
    if (sizeChanged)
        placePicture();
    updateShownScale();
    // The comparison window fits its cells to the frames it gets: only whole
    // frames go there (the scale is 1 while it is shown, so at most the frames
    // already on their way are scaled); a size change it missed comes with the
    // next whole frame.
    m_bCompareOwesFit = m_bCompareOwesFit || sizeChanged;
    if (m_pixmap.size() == m_frameSize) {
        emit wholeFrameShown(m_pixmap, m_bCompareOwesFit);
        m_bCompareOwesFit = false;
    }
}

void QMainWidget::expectFrameSize(const QSize& frame)
{
    const QScreen* where = screen();
    if (frame.isEmpty() || !where)
        return;
    // Until the first frame is placed, take it to fill the screen either way
    // round: even the first 4K frame is then converted at about its size on
    // screen (a little larger, never smaller), not whole.
    const QSizeF area = where->geometry().size();
    const auto fit = [&](double w, double h) {
        return std::min(area.width() / w, area.height() / h);
    };
    setShownScale(std::max(fit(frame.width(), frame.height()), fit(frame.height(), frame.width())) *
                  where->devicePixelRatio());
}

void QMainWidget::updateShownScale()
{
    if (m_bWholeFramesWanted) {
        setShownScale(1.0);
        return;
    }
    const QTransform t = m_pImageItem->deviceTransform(m_pVideoView->viewportTransform());
    const double scale = std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    setShownScale(scale * m_pVideoView->devicePixelRatioF());
}

void QMainWidget::setShownScale(double scale)
{
    m_handOver.setShownScale(scale);
    // A freeze waits for a whole frame to keep.
    const double decoded = m_handOver.awaitsWholeFrame() ? 1.0 : scale;
    for (int index : {m_iMainIndex, m_iSubIndex})
        if (index >= 0)
            fnSetCallbackScale(index, decoded);
}

void QMainWidget::setWholeFramesWanted(bool wanted)
{
    m_bWholeFramesWanted = wanted;
}

void QMainWidget::placePicture()
{
    m_pImageItem->resetTransform();
    m_pVideoView->resetTransform();
    // The item stands upright again, so the photo's turn starts from nothing too.
    m_nRotation = 0;
    m_placedArea = ui->widget->size();
    const LivePlacement placement =
        livePlacement(m_frameSize, ui->widget->rect(), m_displayMode, m_nConfiguredRotation);
    m_pImageItem->m_fScale = 1.0f;
    m_pImageItem->setOffset(placement.offset);
    m_pImageItem->scale(placement.zoom, placement.zoomCentre.x(), placement.zoomCentre.y());
    m_pImageItem->setVisible(true);
    m_pImageItem->setPos(0, 0);
    if (placement.quarterTurn > 0)
        rotateRight();
    else if (placement.quarterTurn < 0)
        rotateLeft();
    if (placement.turnZoom > 0)
        m_pImageItem->scale(placement.turnZoom);
}

// --- View operations
// ----------------------------------------------------------

void QMainWidget::OnShowFitSize()
{
    m_displayMode = DisplayMode::Fit;
    emit frameChange(true);
}

void QMainWidget::OnShowRealSize()
{
    m_displayMode = DisplayMode::RealSize;
    emit frameChange(true);
}

void QMainWidget::OnZoomIn()
{
    m_pImageItem->scale(1.2f);
}

void QMainWidget::OnZoomOut()
{
    m_pImageItem->scale(0.8333333f);
}

void QMainWidget::rotateLeft()
{
    m_nRotation = (m_nRotation + 270) % 360;
    m_pImageItem->rotateLeft();
}

void QMainWidget::rotateRight()
{
    m_nRotation = (m_nRotation + 90) % 360;
    m_pImageItem->rotateRight();
}

void QMainWidget::OnLock()
{
    m_handOver.setFrozen(!m_handOver.isFrozen());
    if (!m_pixmap.isNull())
        updateShownScale();
    updateLockSign();
}

void QMainWidget::onNegative()
{
    const bool negative = !m_handOver.isNegative();
    m_handOver.setNegative(negative);
    fnSetNegative(m_iMainIndex, negative);
}

void QMainWidget::setBackgroundIndex(int index)
{
    m_nBkClr = index;
    m_bkColor = backgroundColorFor(index);
    if (m_pVideoView)
        m_pVideoView->setBackgroundBrush(m_bkColor);
}

void QMainWidget::onBKClr()
{
    setBackgroundIndex((m_nBkClr + 1) % 3);
}

void QMainWidget::RefillResolutionList()
{
    std::vector<QSize> native;
    const int count = fnGetResCount(m_iMainIndex);
    for (int k = 0; k < count; ++k)
        native.emplace_back(fnGetResWidth(m_iMainIndex, k), fnGetResHeight(m_iMainIndex, k));
    m_resolutions = buildResolutionList(native, m_enlargedSize);
    {
        // Filling the box must not switch the camera's resolution on the way.
        const QSignalBlocker blocker(ui->comboBoxRes);
        ui->comboBoxRes->clear();
        ui->comboBoxRes->addItems(m_resolutions.items);
    }
    if (!m_resolutions.items.isEmpty())
        ui->comboBoxRes->setCurrentIndex(m_nResolutionChoice);
}

void QMainWidget::onResolutionChange()
{
    const int index = qint16(ui->comboBoxRes->currentIndex());
    if (index < 0 || index == m_nResolutionChoice)
        return;
    m_nRotation = 0;
    fnSetResolution(m_iMainIndex, m_resolutions.nativeFor(index));
    m_nResolutionChoice = index;
}

void QMainWidget::onMin()
{
    if (m_nTextMode == 0) {
        fnGetVideoProcAmp(m_iMainIndex, VideoProcAmpSaturation, CameraSelectCurrent);
        fnSetVideoProcAmp(m_iMainIndex, VideoProcAmpSaturation, 0, 0);
        m_nTextMode = 2;
    } else {
        const int d = fnGetVideoProcAmp(m_iMainIndex, VideoProcAmpSaturation, CameraSelectDefault);
        fnSetVideoProcAmp(m_iMainIndex, VideoProcAmpSaturation, d, 0);
        m_nTextMode = 0;
    }
    if (ui->pushButtonMin->isChecked()) {
        ui->pushButtonMin->setToolTip(tr("图片模式"));
        ui->pushButtonMin->setIcon(PresenterToolbar::icon("P.png"));
    } else {
        ui->pushButtonMin->setToolTip(tr("文本模式"));
        ui->pushButtonMin->setIcon(PresenterToolbar::icon("T.png"));
    }
}

void QMainWidget::onAutoFocus()
{
    long low = 0;
    long high = 0;
    long value = 0;
    bool automatic = false;
    const int index = m_iMainIndex;
    fnGetCameraProp(index, &low, &high, &value, &automatic, CameraControlFocus);
    fnSetCameraProp(index, value, CameraControlFocus, false);
    // The camera settles while the GUI keeps running; then focus goes back to
    // automatic.
    QTimer::singleShot(AutoFocusDelayMs, this,
                       [index, value] { fnSetCameraProp(index, value, CameraControlFocus, true); });
}

void QMainWidget::onToggleFocus()
{
    const int lMin = fnGetCameraControl(m_iMainIndex, CameraControlZoom, CameraSelectMin);
    const int lMax = fnGetCameraControl(m_iMainIndex, CameraControlZoom, CameraSelectMax);
    const int val = fnGetCameraControl(m_iMainIndex, CameraControlZoom, CameraSelectCurrent);
    const int step = fnGetCameraControl(m_iMainIndex, CameraControlZoom, CameraSelectStep);
    WriteLog("lMin = %d, lMax = %d, val = %d step = %d", lMin, lMax, val, step);
    if (lMax >= 1 && lMax <= 10000) {
        if (m_pFocusWidget)
            m_pFocusWidget->setVisible(ui->pushButtonFocus->isChecked());
        return;
    }
    QPushButton* button = ui->pushButtonFocus;
    button->setToolTip(tr("当前设备不支持光学变焦"));
    QCoreApplication::postEvent(button,
                                new QHelpEvent(QEvent::ToolTip, button->pos(), QCursor::pos()));
}

QWidget* QMainWidget::subCamWindow() const
{
    return m_pSubCamWidget;
}

QWidget* QMainWidget::subCamWidget()
{
    if (!m_pSubCamWidget) {
        const SubCameraWindow made = m_context->createSubCameraWindow(m_iSubIndex);
        m_pSubCamWidget = made.window;
        m_pSubCamPreview = made.preview;
    }
    return m_pSubCamWidget;
}

void QMainWidget::onSubCam()
{
    if (m_iSubIndex < 0) {
        showNotice(tr("未发现副头"), tr("提示"), this);
        return;
    }
    if (QWidget* sub = subCamWidget())
        sub->show();
}

void QMainWidget::onSwitch()
{
    QWidget* sub = m_iSubIndex < 0 ? nullptr : subCamWidget();
    if (!sub)
        return;
    sub->show();
    if (m_bSwapped) {
        fnSetPictureCB(m_iMainIndex, PictureCallback);
        fnSetPictureCB(m_iSubIndex, nullptr);
        fnSetHWND(m_iMainIndex, snapshotWindow());
        fnSetHWND(m_iSubIndex, m_pSubCamPreview);
        m_bSwapped = false;
    } else {
        fnSetPictureCB(m_iMainIndex, nullptr);
        fnSetPictureCB(m_iSubIndex, PictureCallback);
        fnSetHWND(m_iSubIndex, snapshotWindow());
        fnSetHWND(m_iMainIndex, m_pSubCamPreview);
        m_bSwapped = true;
    }
}

void QMainWidget::onSpotlight()
{
    const bool on = ui->pushButtonSpotlight->isChecked();
    if (on)
        placeSpotlight();
    if (m_pBottomLayer)
        m_pBottomLayer->setVisible(on);
    if (m_pTopLayer) {
        m_pTopLayer->setVisible(on);
        if (on)
            m_pTopLayer->raise();
    }
}

void QMainWidget::OnFullSrn()
{
    QRect available;
    const QRect screen = GetDesktopRects(&available);
    if (height() == available.height())
        resize(screen.size());
    else
        resize(available.size());
    move(0, 0);
    emit frameChange(true);
}

void QMainWidget::OnSnap()
{
    hide();
    if (m_pSnapWidget)
        m_pSnapWidget->show();
}

void QMainWidget::onCompare()
{
    m_context->showCompareWithLive();
}

void QMainWidget::onSettings()
{
    m_context->runSettings();
}

void QMainWidget::onRecord()
{
    fnShowVideoProp(m_iMainIndex);
}

void QMainWidget::onOpenFolder()
{
    shellOpen(m_context->dataFolder());
}

// --- Photo and barcode
// ----------------------------------------------------------

void QMainWidget::onCapture()
{
    takePhoto();
}

QString QMainWidget::takePhoto()
{
    const PhotoResult result = takeConfiguredPhoto();
    // Whichever window asked for it: toolbar, comparison cell, snapshot window.
    if (!result.error.isEmpty())
        showNotice(result.error, tr("提示"), this);
    else
        showSavedFileNotice(result.path);
    return result.path;
}

QMainWidget::PhotoResult QMainWidget::takeConfiguredPhoto()
{
    QString folder = m_context->imageFolder();
    if (folder.isEmpty())
        folder = m_context->dataFolder();
    QString extension = m_context->pictureFormat();
    if (extension.isEmpty())
        extension = QStringLiteral("jpg");
    const PhotoResult result = capturePhoto(folder, extension, QDateTime::currentDateTime());
    if (!result.error.isEmpty())
        WriteLog("%s", result.error.toLocal8Bit().constData());
    return result;
}

QMainWidget::PhotoResult QMainWidget::capturePhoto(const QString& folder, const QString& extension,
                                                   const QDateTime& localTime)
{
    PhotoResult result;
    PhotoPlan plan = planPresenterPhoto(folder, extension, localTime,
                                        m_nResolutionChoice == m_resolutions.enlargedItem,
                                        m_enlargedSize, m_nRotation);
    if (plan.path.isEmpty()) {
        result.error = photoFailureText(tr("照片无法保存"), folder, plan.error);
        return result;
    }
    const QString folderProblem = photoFolderProblem(folder);
    if (!folderProblem.isEmpty()) {
        result.error = folderProblem;
        return result;
    }
    // A second photo of the same second gets a name of its own.
    const TimestampedName claimed = claimFreeName(plan.path);
    if (!claimed) {
        result.error = photoFailureText(tr("照片无法保存"), plan.path, claimed.error);
        return result;
    }
    plan.path = claimed.path;
    // The photo is taken from the main head even while the heads are swapped.
    result.error = executePhotoPlan(m_iMainIndex, plan);
    if (result.error.isEmpty())
        result.path = plan.path;
    else
        releaseClaimedName(plan.path);
    return result;
}

void QMainWidget::onReadBarcode()
{
    const QString result = fnReadBarcode(m_iMainIndex);
    const BarcodeAction action = barcodeAction(result);
    if (!action.opensAddress()) {
        const QString text = result.trimmed().isEmpty() ? noBarcodeText() : action.text;
        WriteLog("条码识别结果: %s", text.toLocal8Bit().constData());
        showNotice(text, tr("条码识别结果"), this);
        return;
    }
    const QUrl url = action.url;
    openWebAddress(url, this, [this, url] {
        WriteLog("网址无法打开: %s", url.toString(QUrl::FullyEncoded).toLocal8Bit().constData());
        showNotice(unopenedAddressText(url), tr("条码识别结果"), this);
    });
}

// --- Window messages and camera hot-plug
// ----------------------------------------------------------

void QMainWidget::listenForMessages()
{
    m_messageServer = std::make_unique<WindowMessageServer>();
    connect(m_messageServer.get(), &WindowMessageServer::messageReceived, this,
            [this](const QByteArray& data) { handleWindowMessage(data); });
    if (!m_messageServer->listen(QString::fromLatin1(WindowTitle)))
        WriteLog("%s: no window messages: %s", WindowTitle,
                 m_messageServer->errorString().toLocal8Bit().constData());

    // Queued, so that a camera's coming and going is handled after the call
    // that reported it, in the order of the reports.
    m_pHotplugMonitor = new CameraHotplugMonitor(this);
    connect(m_pHotplugMonitor, &CameraHotplugMonitor::cameraAdded, this,
            &QMainWidget::onCameraPlugged, Qt::QueuedConnection);
    connect(m_pHotplugMonitor, &CameraHotplugMonitor::cameraRemoved, this,
            &QMainWidget::onCameraUnplugged, Qt::QueuedConnection);
}

void QMainWidget::handleWindowMessage(const QByteArray& data)
{
    switch (presenterCommand(data)) {
    case PresenterCommand::RotateRight:
        rotateRight();
        break;
    case PresenterCommand::Photo: {
        // The sender waits for the answer, which goes once this returns: a
        // failure is shown after it, not in a box that holds it up.
        const PhotoResult result = takeConfiguredPhoto();
        if (!result.error.isEmpty()) {
            QTimer::singleShot(0, this, [this, error = result.error] {
                showNotice(error, QCoreApplication::translate("QTimer", "提示"), this);
            });
        } else {
            showSavedFileNotice(result.path);
        }
        break;
    }
    case PresenterCommand::ZoomIn:
        OnZoomIn();
        break;
    case PresenterCommand::ZoomOut:
        OnZoomOut();
        break;
    case PresenterCommand::Freeze:
        ui->pushButtonLock->click();
        break;
    case PresenterCommand::AddCamera:
        hotPlugOpen();
        break;
    case PresenterCommand::RemoveCamera:
        hotPlugClose();
        break;
    case PresenterCommand::None:
        break;
    }
}

void QMainWidget::hotPlugClose()
{
    WriteLog("处理RemoveCamera消息, 关闭摄像头: m_iMainIndex = %d", m_iMainIndex);
    fnCloseCamera(m_iMainIndex);
    fnUninit();
}

void QMainWidget::hotPlugOpen()
{
    // A main head that never went away streams on as it is: at the resolution
    // the box shows, perhaps swapped with the sub head or previewing in another
    // window. Only a head opened afresh is set up again. A camera is present
    // when it offers sizes; its identifiers may be unknown.
    const bool stillAttached = fnGetResCount(m_iMainIndex) > 0;
    fnInit();
    if (stillAttached)
        return;
    if (m_iMainIndex < 0) {
        // Still unchanged: the sub head is not looked for again.
        const QString rotateText =
            QString::fromLocal8Bit(ProgramConf::readString("Rotate", "value", QByteArray(), 1000));
        const std::vector<CameraIds> cameras = enumerateCameras();
        takeMainHead(chooseMainHead(cameras, hotPlugModels(), rotateText, chosenCameraKey()),
                     cameras);
    }
    fnGetCameraCount();
    fnSetDefaultResolution(m_iMainIndex, 0);
    fnOpenCamera(m_iMainIndex, snapshotWindow());
    watchMainHead();
    fnSetPictureCB(m_iMainIndex, PictureCallback);
    // The camera starts at native resolution 0, and the box must say so. Every
    // stream stopped when the camera went, so nothing is swapped any more.
    m_nResolutionChoice = 0;
    m_bSwapped = false;
    RefillResolutionList();
}

void QMainWidget::onCameraPlugged()
{
    handleWindowMessage("AddCamera");
}

void QMainWidget::onCameraUnplugged()
{
    // Any camera's unplug is reported; the main head is only let go when it
    // is the one that went, so that the other cameras stream on.
    fnInit();
    if (m_iMainIndex < 0 || fnGetResCount(m_iMainIndex) > 0) {
        WriteLog("摄像头已拔出, 不是主头: m_iMainIndex = %d", m_iMainIndex);
        return;
    }
    handleWindowMessage("RemoveCamera");
}

void QMainWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    // Does nothing when the drawing program does not run.
    SendDrawToolCommand("Switch");
    m_context->toggleDockSide();
}

void QMainWidget::changeEvent(QEvent* event)
{
    // The form's own texts are never shown (icons only, a fixed title), so
    // only the tool tips change.
    if (event->type() == QEvent::LanguageChange && m_toolbar) {
        m_toolbar->retranslate();
        if (ui->pushButtonMin->isChecked())
            ui->pushButtonMin->setToolTip(tr("图片模式"));
    }
    QWidget::changeEvent(event);
}
