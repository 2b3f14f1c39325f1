/*
 * Drives a floating sub-head window. openCamera opens the given camera into the preview widget and
 * sets up a fault watch that can reopen it. The buttons rotate or photograph through that camera
 * index. Left-button drags move the frameless window while it is not maximised. Pictures go to the
 * context's picture folder through the same name, claim and capture steps the main window uses.
 */
#include "capture/qsubcamwidget.h"

#include "ui_qsubcamwidget.h"

#include "camerafaults/camerafaultwatch.h"
#include "capture/capturecamera.h"
#include "capture/capturecontext.h"
#include "capture/capturefiles.h"
#include "platform/diagnosticlog.h"
#include "platform/noticebox.h"
#include "platform/savedfilenotice.h"
#include "platform/timestampedname.h"

#include <QMouseEvent>

QSubCamWidget::QSubCamWidget(QWidget* parent)
    : QSubCamWidget(std::make_unique<CaptureCamera>(), std::make_unique<CaptureContext>(), parent)
{}

QSubCamWidget::QSubCamWidget(std::unique_ptr<CaptureCamera> camera,
                             std::unique_ptr<CaptureContext> context, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::QSubCamWidget>()), m_camera(std::move(camera)),
      m_context(std::move(context))
{
    ui->setupUi(this);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Icons only, in every language.
    for (QPushButton* button : {ui->pushButtonRotLeft, ui->pushButtonRotRight,
                                ui->pushButtonCapture, ui->pushButtonClose})
        button->setText(QString());
    connect(ui->pushButtonRotLeft, &QPushButton::clicked, this, &QSubCamWidget::onRotLeft);
    connect(ui->pushButtonRotRight, &QPushButton::clicked, this, &QSubCamWidget::onRotRight);
    connect(ui->pushButtonCapture, &QPushButton::clicked, this, &QSubCamWidget::onCapture);
    connect(ui->pushButtonClose, &QPushButton::clicked, this, &QSubCamWidget::onClose);
}

QSubCamWidget::~QSubCamWidget() = default;

void QSubCamWidget::openCamera(int index)
{
    m_nCameraIndex = index;
    // A failed open is only logged: the fault watch below still starts, and its retry reopens the
    // same index into the same preview.
    if (!m_camera->openCamera(index, ui->widgetPreview))
        WriteLog("副头%d无法打开: %s", index, m_camera->lastError().toLocal8Bit().constData());
    // The watch is made once; a later call reuses it and only changes the index and the retry it
    // watches.
    if (!m_faultWatch)
        m_faultWatch = new CameraFaultWatch(ui->widgetPreview, QStringLiteral("副头"));
    m_faultWatch->watch(index,
                        [this, index] { return m_camera->openCamera(index, ui->widgetPreview); });
}

QWidget* QSubCamWidget::previewWindow() const
{
    return ui->widgetPreview;
}

void QSubCamWidget::onRotLeft()
{
    m_camera->rotateLeft(m_nCameraIndex);
}

void QSubCamWidget::onRotRight()
{
    m_camera->rotateRight(m_nCameraIndex);
}

void QSubCamWidget::onCapture()
{
    const QString error = capturePicture();
    if (!error.isEmpty()) {
        WriteLog("%s", error.toLocal8Bit().constData());
        showNotice(error, tr("提示"), this);
    }
}

QString QSubCamWidget::capturePicture()
{
    const QString folder = m_context->pictureFolder();
    const TimestampedName name = timestampedFileName(folder, m_context->pictureFormat());
    if (!name)
        return captureFailureText(tr("照片无法保存"), folder, name.error);
    // The claim reserves the name before capture. If the capture then fails the claim is released,
    // so a failed photo leaves no name taken.
    const TimestampedName claimed = claimFreeName(name.path);
    if (!claimed)
        return captureFailureText(tr("照片无法保存"), name.path, claimed.error);
    if (!m_camera->capture(m_nCameraIndex, claimed.path)) {
        releaseClaimedName(claimed.path);
        return captureFailureText(tr("照片无法保存"), claimed.path, m_camera->lastError());
    }
    showSavedFileNotice(claimed.path);
    return {};
}

void QSubCamWidget::onClose()
{
    hide();
}

void QSubCamWidget::mousePressEvent(QMouseEvent* event)
{
    // A maximised window is not dragged, and buttons other than the left one start nothing.
    if (isMaximized() || event->button() != Qt::LeftButton)
        return;
    // Example: a press at global (500,300) on a frame whose top-left is (400,250) stores (100,50).
    // A move to (520,310) then puts the window at (420,260), so the grabbed point stays under the
    // cursor.
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    m_bDragging = true;
    event->accept();
}

void QSubCamWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (isMaximized())
        return;
    // Only a left-button move that follows a press seen here moves the window.
    if ((event->buttons() & Qt::LeftButton) && m_bDragging) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
    }
}

void QSubCamWidget::mouseReleaseEvent(QMouseEvent*)
{
    if (!isMaximized())
        m_bDragging = false;
}

void QSubCamWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void QSubCamWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // retranslateUi puts the form's captions back, so they are cleared again just as in the
        // constructor.
        for (QPushButton* button : {ui->pushButtonRotLeft, ui->pushButtonRotRight,
                                    ui->pushButtonCapture, ui->pushButtonClose})
            button->setText(QString());
    }
    QWidget::changeEvent(event);
}
