/*
 * Runs the main capture window. While shown it previews whichever camera the context names as main
 * head; while hidden it hides that preview and stops the fault watch. Its buttons turn into camera
 * calls. Files are made the same way throughout: a timestamped name in the target folder, a claim
 * on that name, the camera call, and a release of the claim if the call fails. Failures are logged
 * and shown through notify. The constructor registers the window as g_pVideoWidget for the timed
 * capture dialog, which it creates and keeps hidden.
 */
#include "capture/qvideowidget.h"

#include "ui_qvideowidget.h"

#include "camerafaults/camerafaultwatch.h"
#include "cameralib/cameralib.h"
#include "capture/capturecamera.h"
#include "capture/capturecontext.h"
#include "capture/capturefiles.h"
#include "capture/qfaultdetectdlg.h"
#include "capture/qmulticapdialog.h"
#include "capture/textrecognition.h"
#include "image2pdf/image2pdf.h"
#include "platform/diagnosticlog.h"
#include "platform/noticebox.h"
#include "platform/privateprofile.h"
#include "platform/savedfilenotice.h"
#include "platform/shellopen.h"
#include "platform/timestampedname.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>

QVideoWidget* g_pVideoWidget = nullptr;

namespace {

const char* const kStartRecording = QT_TRANSLATE_NOOP("QVideoWidget", "开始录像");
const char* const kStopRecording = QT_TRANSLATE_NOOP("QVideoWidget", "停止录像");

} // namespace

QVideoWidget::QVideoWidget(QWidget* parent)
    : QVideoWidget(std::make_unique<CaptureCamera>(), std::make_unique<CaptureContext>(), parent)
{}

QVideoWidget::QVideoWidget(std::unique_ptr<CaptureCamera> camera,
                           std::unique_ptr<CaptureContext> context, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::QVideoWidget>()), m_camera(std::move(camera)),
      m_context(std::move(context))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The timed capture dialog takes its pictures through this pointer.
    g_pVideoWidget = this;

    // Made without a parent, so it is its own top-level window; the unique_ptr owns it and
    // destroys it with this window.
    m_pMultiCapDialog = std::make_unique<QMultiCapDialog>();
    m_pMultiCapDialog->hide();

    ui->lineEditCapPath->setText(m_context->captureFolder());
    // recordingExtension maps the position of these entries to an extension, so their order must
    // stay in step with it.
    ui->comboBoxFmt->addItems(
        {QStringLiteral("wmv"), QStringLiteral("asf"), QStringLiteral("mp4")});
    ui->comboBoxFmt->setCurrentIndex(0);

    connect(ui->pushButtonOpenFolder, &QPushButton::clicked, this, &QVideoWidget::onOpenFolder);
    connect(ui->pushButtonBrowser, &QPushButton::clicked, this, &QVideoWidget::OnBrowser);
    connect(ui->pushButtonCapture, &QPushButton::clicked, this, &QVideoWidget::OnCapture);
    connect(ui->pushButtonRotLeft, &QPushButton::clicked, this, &QVideoWidget::OnRotLeft);
    connect(ui->pushButtonRotRight, &QPushButton::clicked, this, &QVideoWidget::OnRotRight);
    connect(ui->checkBoxAutoCrop, &QCheckBox::clicked, this, &QVideoWidget::onAutoCrop);
    connect(ui->pushButtonTimerCap, &QPushButton::clicked, this, &QVideoWidget::OnTimerCap);
    connect(ui->pushButtonPDFCap, &QPushButton::clicked, this, &QVideoWidget::OnPDFCap);
    connect(ui->checkBoxManualCrop, &QCheckBox::clicked, this, &QVideoWidget::onManualCrop);
    connect(ui->pushButtonClose, &QPushButton::clicked, this, &QVideoWidget::onCloseWindow);
    connect(ui->pushButtonOCR, &QPushButton::clicked, this, &QVideoWidget::onOCR);
    connect(ui->pushButtonRecord, &QPushButton::clicked, this, &QVideoWidget::onRecord);
    connect(ui->pushButtonZoomIn, &QPushButton::clicked, this, &QVideoWidget::OnZoomIn);
    connect(ui->pushButtonZoomOut, &QPushButton::clicked, this, &QVideoWidget::OnZoomOut);
}

QVideoWidget::~QVideoWidget()
{
    // Cleared only while it still points here, so a later window that took the pointer keeps it.
    if (g_pVideoWidget == this)
        g_pVideoWidget = nullptr;
}

QMultiCapDialog* QVideoWidget::timedCaptureDialog() const
{
    return m_pMultiCapDialog.get();
}

int QVideoWidget::mainIndex() const
{
    return m_context->mainCameraIndex();
}

void QVideoWidget::notify(const QString& text)
{
    WriteLog("%s", text.toLocal8Bit().constData());
    // Every failure is both logged and shown, with the notice parented to this window.
    showNotice(text, tr("提示"), this);
}

// --- Showing and the mouse --------------------------------------------------

void QVideoWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The path field is refreshed from the context on every show, and then the main head's preview
    // is routed here.
    ui->lineEditCapPath->setText(m_context->captureFolder());
    previewMainHead();
}

void QVideoWidget::followMainHead()
{
    // A hidden window is left alone: showEvent routes the preview when the window next appears.
    if (isVisible())
        previewMainHead();
}

void QVideoWidget::previewMainHead()
{
    // Both calls use the current main index, so after followMainHead the preview moves to the new
    // main head.
    m_camera->setPreviewWindow(mainIndex(), ui->widgetPreview);
    m_camera->setPreviewVisible(mainIndex(), true);
    // The presenter opens the main head and retries it; here it is only said.
    if (!m_faultWatch)
        m_faultWatch = new CameraFaultWatch(ui->widgetPreview, QStringLiteral("采集窗口"));
    m_faultWatch->watch(mainIndex());
}

void QVideoWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hides the preview of the main index as it is now; nothing here closes the camera.
    m_camera->setPreviewVisible(mainIndex(), false);
    if (m_faultWatch)
        m_faultWatch->stopWatching();
}

void QVideoWidget::closeEvent(QCloseEvent* event)
{
    // The window lives as long as the program: closing only hides it.
    event->ignore();
    hide();
}

QPoint QVideoWidget::previewPosition(const QMouseEvent* event) const
{
    // Mouse positions arrive in this window's coordinates and are mapped into the preview
    // widget's, which are what the camera library is given.
    return ui->widgetPreview->mapFrom(this, event->position().toPoint());
}

// Every button is forwarded as the left one: the library draws the manual crop
// frame from them while its mouse mode asks for it and ignores them otherwise.
void QVideoWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = previewPosition(event);
    m_camera->mouseDown(ui->widgetPreview, p.x(), p.y());
}

void QVideoWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = previewPosition(event);
    m_camera->mouseMove(ui->widgetPreview, p.x(), p.y());
}

void QVideoWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = previewPosition(event);
    m_camera->mouseUp(ui->widgetPreview, p.x(), p.y());
}

// --- Folder -----------------------------------------------------------------

void QVideoWidget::onOpenFolder()
{
    shellOpen(m_context->captureFolder());
}

void QVideoWidget::OnBrowser()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("选择目录"), m_context->dataFolder(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    setCaptureFolder(folder);
}

bool QVideoWidget::setCaptureFolder(const QString& folder)
{
    if (folder.isEmpty() || folder == m_context->captureFolder())
        return false;
    m_context->setCaptureFolder(folder);
    ui->lineEditCapPath->setText(folder);
    const QString conf = m_context->dataFolder() + QStringLiteral("/conf.ini");
    // A failed write is only logged: the new folder is still in use and true is still returned.
    if (!PrivateProfile::writeString(conf, "quelvo", "cappath", folder.toLocal8Bit()))
        WriteLog("cappath not written to %s", conf.toLocal8Bit().constData());
    return true;
}

// --- Pictures ---------------------------------------------------------------

void QVideoWidget::OnCapture()
{
    const QString error = capturePicture();
    if (!error.isEmpty())
        notify(error);
}

QString QVideoWidget::capturePicture()
{
    const QString folder = m_context->captureFolder();
    const TimestampedName name = timestampedFileName(folder, m_context->pictureFormat());
    if (!name)
        return captureFailureText(tr("照片无法保存"), folder, name.error);
    // Timed capture that runs late, or a double press, takes two in one second.
    const TimestampedName claimed = claimFreeName(name.path);
    if (!claimed)
        return captureFailureText(tr("照片无法保存"), name.path, claimed.error);
    // A failed capture releases the claimed name before its error text is returned.
    if (!m_camera->capture(mainIndex(), claimed.path)) {
        releaseClaimedName(claimed.path);
        return captureFailureText(tr("照片无法保存"), claimed.path, m_camera->lastError());
    }
    showSavedFileNotice(claimed.path);
    return {};
}

void QVideoWidget::OnRotLeft()
{
    m_camera->rotateLeft(mainIndex());
}

void QVideoWidget::OnRotRight()
{
    m_camera->rotateRight(mainIndex());
}

void QVideoWidget::OnZoomIn()
{
    m_camera->zoomIn(mainIndex());
}

void QVideoWidget::OnZoomOut()
{
    m_camera->zoomOut(mainIndex());
}

void QVideoWidget::OnTimerCap()
{
    m_pMultiCapDialog->show();
    // Raising and activating bring back a dialog that was already shown but sits behind other
    // windows.
    m_pMultiCapDialog->raise();
    m_pMultiCapDialog->activateWindow();
}

void QVideoWidget::onCloseWindow()
{
    hide();
}

// --- Cropping ---------------------------------------------------------------

// The two crop modes exclude each other; the other box is unchecked without
// running its slot.
void QVideoWidget::onAutoCrop()
{
    const bool on = ui->checkBoxAutoCrop->isChecked();
    if (on) {
        // Manual cropping's mouse mode is turned off first, so the library stops drawing a crop
        // frame from the mouse.
        m_camera->setMouseMode(mainIndex(), CameraMouseNone);
        ui->checkBoxManualCrop->setChecked(false);
    }
    // Unchecking the box turns auto crop off without touching the mouse mode.
    m_camera->enableAutoCrop(mainIndex(), on);
}

void QVideoWidget::onManualCrop()
{
    if (ui->checkBoxManualCrop->isChecked()) {
        ui->checkBoxAutoCrop->setChecked(false);
        // Auto crop is also turned off in the library, since unchecking its box above runs no
        // slot.
        m_camera->enableAutoCrop(mainIndex(), false);
        m_camera->setMouseMode(mainIndex(), CameraMouseManualCrop);
    } else {
        m_camera->setMouseMode(mainIndex(), CameraMouseNone);
    }
}

// --- PDF --------------------------------------------------------------------

void QVideoWidget::OnPDFCap()
{
    // One time names both files, so the PDF carries its picture's time.
    const QDateTime now = QDateTime::currentDateTime();
    const QString temporary = m_context->temporaryFolder();
    // The picture is only a page source: it goes to the temporary folder and is deleted once
    // makePdf returns, whether or not that succeeded.
    const TimestampedName picture =
        timestampedFileName(temporary, QStringLiteral("jpg"), now, false);
    if (!picture) {
        notify(captureFailureText(tr("PDF无法保存"), temporary, picture.error));
        return;
    }
    const QString folder = m_context->captureFolder();
    const TimestampedName pdf = timestampedFileName(folder, QStringLiteral("pdf"), now);
    if (!pdf) {
        notify(captureFailureText(tr("PDF无法保存"), folder, pdf.error));
        return;
    }
    // Names of their own, so that nothing another capture of the same second
    // wrote becomes this page or is replaced by this PDF.
    const TimestampedName claimedPdf = claimFreeName(pdf.path);
    if (!claimedPdf) {
        notify(captureFailureText(tr("PDF无法保存"), pdf.path, claimedPdf.error));
        return;
    }
    // The PDF is claimed before the picture, so a failed picture claim must release the PDF's
    // claim before returning.
    const TimestampedName claimedPicture = claimFreeName(picture.path);
    if (!claimedPicture) {
        releaseClaimedName(claimedPdf.path);
        notify(captureFailureText(tr("PDF无法保存"), picture.path, claimedPicture.error));
        return;
    }
    const QString error = makePdf(claimedPicture.path, claimedPdf.path);
    QFile::remove(claimedPicture.path);
    // On failure the PDF's claim is released; on success that file now holds the PDF.
    if (!error.isEmpty()) {
        releaseClaimedName(claimedPdf.path);
        notify(error);
    } else {
        showSavedFileNotice(claimedPdf.path);
    }
}

QString QVideoWidget::makePdf(const QString& picturePath, const QString& pdfPath)
{
    const QString what = tr("PDF无法保存");
    // Each step's failure is returned at once, naming the file involved; the caller deletes the
    // picture in every case.
    if (!m_camera->capture(mainIndex(), picturePath))
        return captureFailureText(what, picturePath, m_camera->lastError());
    // The name's claim is an empty file until the picture replaces it.
    if (!QFileInfo(picturePath).isFile() || QFileInfo(picturePath).size() == 0)
        return captureFailureText(what, picturePath, tr("拍照没有得到图片文件。"));
    ClearAll();
    // AddImage and MakePDF report through PdfResult, whose error text becomes the reason given.
    if (const PdfResult added = AddImage(picturePath); !added)
        return captureFailureText(what, picturePath, added.error);
    if (const PdfResult made = MakePDF(pdfPath); !made)
        return captureFailureText(what, pdfPath, made.error);
    return {};
}

// --- Recording --------------------------------------------------------------

void QVideoWidget::onRecord()
{
    if (!m_bRecording) {
        const QString folder = m_context->captureFolder();
        const TimestampedName name =
            timestampedFileName(folder, recordingExtension(ui->comboBoxFmt->currentIndex()));
        if (!name) {
            notify(captureFailureText(tr("录像无法开始"), folder, name.error));
            return;
        }
        const TimestampedName claimed = claimFreeName(name.path);
        if (!claimed) {
            notify(captureFailureText(tr("录像无法开始"), name.path, claimed.error));
            return;
        }
        // The camera index and file are kept for stopping, so the stop acts on the camera that
        // started the recording even if the main head has changed since.
        const int index = mainIndex();
        if (!m_camera->startRecord(index, claimed.path)) {
            releaseClaimedName(claimed.path);
            notify(captureFailureText(tr("录像无法开始"), claimed.path, m_camera->lastError()));
            return;
        }
        m_nRecordIndex = index;
        m_strRecordPath = claimed.path;
        m_bRecording = true;
        ui->pushButtonRecord->setText(tr(kStopRecording));
        // The close button stays disabled for the whole recording and is enabled again once
        // stopRecord returns, whatever its result.
        ui->pushButtonClose->setEnabled(false);
    } else {
        // The state and caption are reset before stopRecord is called, so a failed stop still
        // leaves the window ready to start a new recording.
        m_bRecording = false;
        ui->pushButtonRecord->setText(tr(kStartRecording));
        const bool stopped = m_camera->stopRecord(m_nRecordIndex);
        ui->pushButtonClose->setEnabled(true);
        if (!stopped)
            notify(captureFailureText(tr("录像无法保存"), m_strRecordPath, m_camera->lastError()));
        else
            showSavedFileNotice(m_strRecordPath);
    }
}

// --- Text recognition -------------------------------------------------------

void QVideoWidget::onOCR()
{
    RecognitionRequest request;
    // findRecognitionEngine tries the engine bundled in the program folder before searching the
    // path; an empty result means neither was found.
    request.engine = findRecognitionEngine(m_context->programFolder());
    if (request.engine.isEmpty()) {
        notify(tr("找不到文字识别程序 tesseract，无法识别文字。"));
        return;
    }
    // The picture and the engine's result go into a folder of this run's own
    // (mode 0700): a result another user left in the shared temporary folder
    // can neither be shown here nor block recognition, and both files go
    // once the result has been read.
    const QString temporary = m_context->temporaryFolder();
    QTemporaryDir work(temporary + QStringLiteral("divazu-ocr-XXXXXX"));
    if (!work.isValid()) {
        notify(captureFailureText(tr("文字识别失败"), temporary, work.errorString()));
        return;
    }
    // The picture sits inside the work folder. A failed capture returns early, and QTemporaryDir
    // removes the folder when it goes out of scope.
    const TimestampedName picture = timestampedFileName(work.path(), QStringLiteral("jpg"));
    if (!picture) {
        notify(captureFailureText(tr("文字识别失败"), work.path(), picture.error));
        return;
    }
    if (!m_camera->capture(mainIndex(), picture.path)) {
        notify(captureFailureText(tr("文字识别失败"), picture.path, m_camera->lastError()));
        return;
    }
    request.picture = picture.path;
    // The engine is given this base without an extension; recognizeText reads the base plus .txt.
    request.resultBase = work.filePath(QStringLiteral("result"));

    // recognizeText blocks in its own event loop and drops user input until it ends; the wait
    // cursor signals that wait.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const RecognitionResult result = recognizeText(request);
    QApplication::restoreOverrideCursor();
    // The folder is removed before the result is shown; the text has already been read into
    // result.
    work.remove();
    if (!result.error.isEmpty()) {
        notify(result.error);
        return;
    }
    // An empty text with no error still opens the dialog, which then shows nothing recognised.
    QFaultDetectDlg dialog(this);
    dialog.setText(result.text);
    dialog.exec();
}

void QVideoWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // The record caption follows the recording state rather than the form's text.
        ui->pushButtonRecord->setText(m_bRecording ? tr(kStopRecording) : tr(kStartRecording));
    }
    QWidget::changeEvent(event);
}
