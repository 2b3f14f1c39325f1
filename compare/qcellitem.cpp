#include "compare/qcellitem.h"

#include "camera/framehandover.h"
#include "camerafaults/camerafaultwatch.h"
#include "compare/comparebenchprobe.h"
#include "compare/comparecontext.h"
#include "compare/comparegeometry.h"
#include "compare/liveframescaler.h"
#include "compare/qcompview.h"
#include "compare/qimageviewwidget.h"
#include "compare/translatedtooltip.h"
#include "platform/diagnosticlog.h"
#include "resources/bundledpictures.h"
#include "ui_qcellitem.h"
#include "views/qimageitem.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

const QSize kButtonSize(25, 25);

} // namespace

QCellItem::QCellItem(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::QCellItem>())
{
    ui->setupUi(this);

    const struct
    {
        QPushButton* button;
        const char* icon;
        const char* tip;
    } buttons[] = {
        {ui->pushButtonOpen, ":/Resources/images/open.png", QT_TR_NOOP("打开图片")},
        {ui->pushButtonRotLeft, ":/Resources/images/rotleft.png", QT_TR_NOOP("左转")},
        {ui->pushButtonRotRight, ":/Resources/images/rotright.png", QT_TR_NOOP("右转")},
        {ui->pushButtonZoomIn, ":/Resources/images/zoomin.png", QT_TR_NOOP("放大")},
        {ui->pushButtonZoomOut, ":/Resources/images/zoomout.png", QT_TR_NOOP("缩小")},
        {ui->pushButtonCam, ":/Resources/images/snap1.png", QT_TR_NOOP("拍照并显示实时画面")},
        {ui->pushButtonFullSrn, ":/Resources/images/fullsrn.png", QT_TR_NOOP("全屏显示")},
    };
    for (const auto& b : buttons) {
        b.button->setIcon(BundledPictures::icon(QLatin1String(b.icon)));
        b.button->setIconSize(kButtonSize);
        b.button->setFlat(true);
        b.button->setFixedSize(kButtonSize);
        b.button->setText(QString());
        setTranslatedToolTip(b.button, "QCellItem", b.tip);
        // Space must not press the last button again.
        b.button->setFocusPolicy(Qt::NoFocus);
    }

    m_pScene = new QGraphicsScene(0, 0, 0, 0, this);
    m_pScene->setSceneRect(ui->widgetImage->rect());

    m_pItem = new QImageItem();
    m_pItem->setFlag(QGraphicsItem::ItemIsMovable);
    m_pScene->addItem(m_pItem);
    m_pItem->setTransformationMode(Qt::SmoothTransformation);

    m_pView = new QCompView(ui->widgetImage);
    m_pView->setImageItem(m_pItem);
    m_pView->setScene(m_pScene);
    m_pView->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    m_pView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pView->move(0, 0);
    m_pView->show();
    m_pBenchProbe = CompareBenchProbe::attach(m_pView->viewport());

    connect(ui->pushButtonOpen, &QPushButton::clicked, this, &QCellItem::onOpen);
    connect(ui->pushButtonRotLeft, &QPushButton::clicked, this, &QCellItem::rotateLeft);
    connect(ui->pushButtonRotRight, &QPushButton::clicked, this, &QCellItem::rotateRight);
    connect(ui->pushButtonZoomIn, &QPushButton::clicked, this, &QCellItem::OnZoomIn);
    connect(ui->pushButtonZoomOut, &QPushButton::clicked, this, &QCellItem::OnZoomOut);
    connect(ui->pushButtonCam, &QPushButton::clicked, this, &QCellItem::OnShowCamImage);
    connect(ui->pushButtonFullSrn, &QPushButton::clicked, this, &QCellItem::OnShowFullSrn);
    connect(m_pView, &QCompView::itemZoomed, this, &QCellItem::refreshLivePicture);
}

QCellItem::~QCellItem()
{
    // The item goes with the scene; the view must not reach it on the way.
    m_pView->setImageItem(nullptr);
}

void QCellItem::showImageFile()
{
    const QPixmap pixmap(m_strPath);
    m_camFrameSize = QSize();
    // The picture's own size: a live frame before it may have been shown scaled.
    m_pItem->setPicture(pixmap, QSize());
    m_pItem->resetTransform();
    m_pView->resetTransform();
    const AspectFit fit = aspectFit(pixmap.size(), ui->widgetImage->rect());
    // Nothing to fit for an empty picture: the cell just shows nothing.
    if (isUsableFit(pixmap.size(), fit)) {
        m_pItem->setOffset(fit.left, fit.top);
        // The stored scale is not reset: the fit multiplies whatever zoom the
        // item held, within its limits.
        m_pItem->scale(fit.scale, fit.left, fit.top);
    }
    m_pItem->setVisible(true);
    m_pItem->setPos(0, 0);
}

void QCellItem::followCamera(bool on)
{
    m_bCam = on;
    const int camera = compareContext().presenterCamera();
    if (on && camera >= 0) {
        if (!m_faultWatch)
            m_faultWatch = new CameraFaultWatch(this, QStringLiteral("对比窗口"));
        // The presenter opens its camera and retries it; here it is only said.
        m_faultWatch->watch(camera);
    } else if (m_faultWatch) {
        m_faultWatch->stopWatching();
    }
}

void QCellItem::onOpen()
{
    followCamera(false);
    const QString folder = compareContext().imageFolder();
    QPointer<QCellItem> self(this);
    const QString file = QFileDialog::getOpenFileName(
        this, QString(), folder, QStringLiteral("Images(*.png *.jpg *.jpeg *.bmp)"));
    // A new layout may have thrown this cell away while the dialog was open.
    if (!self)
        return;
    m_strPath = file;
    showImageFile();
}

void QCellItem::OnShowCamImage()
{
    if (!compareContext().presenterExists())
        return;
    followCamera(true);
    m_bFitPending = true;
    loadCamCapture();
}

void QCellItem::loadCamCapture()
{
    CompareContext& context = compareContext();
    if (!context.presenterExists())
        return;
    QPointer<QCellItem> self(this);
    // The presenter may tell the user about a failed photo in a message box,
    // and a layout during it deletes this cell.
    const QString path = context.takePhoto();
    if (!self)
        return;
    m_strPath = path;
    showImageFile();
}

void QCellItem::setCamImage(const QPixmap& frame)
{
    LiveFrameScaler scaler(frame);
    takeCamImage(scaler);
    m_pView->viewport()->update();
}

void QCellItem::takeCamImage(LiveFrameScaler& scaler)
{
    // A graphics scene repaints its views' window at once when it takes a
    // change, so sixteen cells would paint and flush the window sixteen times
    // a frame. The scene takes the new frame here without touching the viewport.
    const QGraphicsView::ViewportUpdateMode mode = m_pView->viewportUpdateMode();
    m_pView->setViewportUpdateMode(QGraphicsView::NoViewportUpdate);
    showCamFrame(scaler);
    QCoreApplication::sendPostedEvents(m_pScene, QEvent::MetaCall);
    m_pView->setViewportUpdateMode(mode);
}

void QCellItem::showCamFrame(LiveFrameScaler& scaler)
{
    const QPixmap& frame = scaler.frame();
    m_camFrameSize = frame.size();
    if (m_bFitPending) {
        // The fit turns about the centre of the frame's geometry, so the item
        // takes it first; the picture at its fitted size follows below.
        m_pItem->setPicture(frame, frame.size());
        const int rotation = compareContext().presenterRotation();
        const CellLiveFit live = cellLiveFit(frame.size(), rect(), rotation);
        // An empty frame or a cell without area cannot be fitted; the next frame will be.
        if (isUsableFit(frame.size(), live.fit)) {
            m_bFitPending = false;
            m_pItem->resetTransform();
            m_pView->resetTransform();
            WriteLog("rc.width = %d, rc.height = %d, ratio = %.02f",
                     live.fit.right - live.fit.left + 1, live.fit.bottom - live.fit.top + 1,
                     live.fit.scale);
            m_pItem->m_fScale = 1.0f;
            m_pItem->setOffset(live.fit.left, live.fit.top);
            m_pItem->scale(live.fit.scale, live.fit.left, live.fit.top);
            m_pItem->setVisible(true);
            m_pItem->setPos(0, 0);
            if (live.quarterTurn != 0) {
                m_pItem->rotate(90.0f * float(live.quarterTurn));
                m_pItem->scale(live.turnZoom, -1, -1);
            }
        }
    }
    m_pItem->setPicture(scaler.picture(livePictureSize(frame.size())), frame.size());
    if (m_pBenchProbe)
        m_pBenchProbe->frameSet();
}

QSize QCellItem::livePictureSize(const QSize& frame) const
{
    const QTransform t = m_pItem->deviceTransform(m_pView->viewportTransform());
    const double scale = std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    return FrameHandOver::pictureSize(frame, scale * m_pView->devicePixelRatioF());
}

void QCellItem::refreshLivePicture()
{
    if (m_camFrameSize.isEmpty())
        return;
    const QPixmap frame = compareContext().liveFrame();
    if (frame.size() != m_camFrameSize)
        return;
    const QSize size = livePictureSize(frame.size());
    if (size == m_pItem->pixmap().size())
        return;
    LiveFrameScaler scaler(frame);
    m_pItem->setPicture(scaler.picture(size), frame.size());
}

void QCellItem::showToolbar(bool show)
{
    if (show)
        ui->widget->show();
    for (QPushButton* button :
         {ui->pushButtonOpen, ui->pushButtonRotLeft, ui->pushButtonRotRight, ui->pushButtonZoomIn,
          ui->pushButtonZoomOut, ui->pushButtonCam, ui->pushButtonFullSrn})
        button->setVisible(show);
}

void QCellItem::rotateLeft()
{
    m_pItem->rotateLeft();
}

void QCellItem::rotateRight()
{
    m_pItem->rotateRight();
}

void QCellItem::OnZoomIn()
{
    m_pItem->scale(1.2f, -1, -1);
    refreshLivePicture();
}

void QCellItem::OnZoomOut()
{
    m_pItem->scale(0.8333333f, -1, -1);
    refreshLivePicture();
}

void QCellItem::OnShowFullSrn()
{
    m_bFullSrn = true;
    QImageViewWidget* viewer = compareContext().imageView();
    if (!viewer)
        return;
    // The viewer serves this cell from now on, so that closing it clears this
    // cell's flag, whether or not a live frame comes first.
    handToViewer(viewer);
    viewer->showImageFile(m_strPath);
}

void QCellItem::handToViewer(QImageViewWidget* viewer)
{
    viewer->setOwnerCell(this);
    connect(viewer, &QImageViewWidget::hidden, this, &QCellItem::onViewerHidden,
            Qt::UniqueConnection);
}

void QCellItem::onViewerHidden(QWidget* ownerCell)
{
    if (ownerCell == this)
        m_bFullSrn = false;
}

void QCellItem::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const float factor = compareWheelFactor(*event);
    if (factor != 1.0f) {
        m_pItem->scale(factor, -1, -1);
        refreshLivePicture();
    }
}

void QCellItem::paintEvent(QPaintEvent*) {}

void QCellItem::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout has already given the picture area its new geometry.
    m_pScene->setSceneRect(ui->widgetImage->rect());
    m_pView->resize(ui->widgetImage->size());
}

void QCellItem::changeEvent(QEvent* event)
{
    // Icons only: the tool tips are the texts to show again.
    if (event->type() == QEvent::LanguageChange)
        retranslateToolTips(this, "QCellItem");
    QWidget::changeEvent(event);
}
