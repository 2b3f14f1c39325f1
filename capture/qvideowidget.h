#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class CaptureCamera;
class CameraFaultWatch;
class CaptureContext;
class QMultiCapDialog;

namespace Ui {
class QVideoWidget;
}

// The document capture window "高拍仪": the camera library paints the main
// head's live picture into widgetPreview; the buttons take pictures, PDFs,
// recordings and recognised text into the capture folder. The window borrows
// the camera the presenter opened and never opens or closes one itself.
class QVideoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QVideoWidget(QWidget* parent = nullptr);
    // camera and context stand in for the library and the rest of the program.
    QVideoWidget(std::unique_ptr<CaptureCamera> camera, std::unique_ptr<CaptureContext> context,
                 QWidget* parent = nullptr);
    ~QVideoWidget() override;

    // Another camera became the main head: a shown window previews it.
    void followMainHead();

    // One picture into the capture folder. Returns what failed, for the user,
    // or an empty text.
    QString capturePicture();
    // Makes folder the capture folder. conf.ini is written only when the
    // folder changed; returns whether it did.
    bool setCaptureFolder(const QString& folder);
    // The timed capture dialog, created with the window.
    QMultiCapDialog* timedCaptureDialog() const;

public slots:
    void onOpenFolder();
    void OnBrowser();
    void OnCapture();
    void OnRotLeft();
    void OnRotRight();
    void onAutoCrop();
    void OnTimerCap();
    void OnPDFCap();
    void onManualCrop();
    void onCloseWindow();
    void onOCR();
    void onRecord();
    void OnZoomIn();
    void OnZoomOut();

protected:
    // Shows the texts again in the language just chosen.
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void previewMainHead();
    void hideEvent(QHideEvent* event) override;

private:
    int mainIndex() const;
    QPoint previewPosition(const QMouseEvent* event) const;
    // Captures into picturePath and turns it into pdfPath; returns what failed.
    QString makePdf(const QString& picturePath, const QString& pdfPath);
    void notify(const QString& text);

    std::unique_ptr<Ui::QVideoWidget> ui;
    std::unique_ptr<QMultiCapDialog> m_pMultiCapDialog;
    std::unique_ptr<CaptureCamera> m_camera;
    // Made when the window is first shown.
    CameraFaultWatch* m_faultWatch = nullptr;
    std::unique_ptr<CaptureContext> m_context;
    // The running recording: its camera and file.
    int m_nRecordIndex = -1;
    QString m_strRecordPath;
    bool m_bRecording = false;
};

// The one capture window; set by its constructor, cleared by its destructor.
extern QVideoWidget* g_pVideoWidget;
