/*
 * Supplies the CaptureCamera and CaptureContext implementations and the modal-box catcher that the
 * capture window tests build their windows from. FakeCaptureCamera turns each library call into
 * one text line, so a test can compare a whole call sequence with a QStringList, and its public
 * flags make capturing, writing the file or starting a recording fail on demand.
 * TestCaptureContext returns its public fields as they are, so a test can set folders, format and
 * camera index before building a window and change them afterwards to see whether the window reads
 * them again.
 */
#pragma once

// Stand-ins for the camera library and the program around the capture
// windows, and a catcher for the modal windows they open.

#include "capture/capturecamera.h"
#include "capture/capturecontext.h"
#include "tests/common/modalanswerer.h"

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

// Records every call as one line ("enableAutoCrop 0 1"); captures write a
// small JPEG unless told otherwise.
class FakeCaptureCamera : public CaptureCamera
{
public:
    // Holds the calls in order. Tests clear it between steps so that only the calls of one action
    // remain to be compared.
    QStringList calls;
    // Each path handed to capture() is appended before the success check, so its size counts
    // attempts, failed ones included.
    QStringList captured;
    bool captureSucceeds = true;
    // When false, capture() still returns true but creates no file. This lets a test see a capture
    // that reports success yet leaves no picture.
    bool captureWritesFile = true;
    bool startSucceeds = true;
    // Holds the bytes of the last JPEG written, read back from disk, so a test can look for them
    // unchanged inside a PDF.
    QByteArray lastPicture;
    QString error = QStringLiteral("fake camera failure");

    bool openCamera(int index, QWidget* window) override
    {
        calls << QStringLiteral("openCamera %1 %2").arg(index).arg(name(window));
        return true;
    }
    void setPreviewWindow(int index, QWidget* window) override
    {
        calls << QStringLiteral("setPreviewWindow %1 %2").arg(index).arg(name(window));
    }
    void setPreviewVisible(int index, bool visible) override
    {
        calls << QStringLiteral("setPreviewVisible %1 %2").arg(index).arg(int(visible));
    }
    bool capture(int index, const QString& path) override
    {
        calls << QStringLiteral("capture %1").arg(index);
        captured << path;
        if (!captureSucceeds)
            return false;
        if (captureWritesFile) {
            QImage picture(64, 48, QImage::Format_RGB32);
            // Adding captured.size() to the base colour gives each successive picture different
            // pixels; the second capture, for example, fills with the base rgb value plus 2.
            picture.fill(QColor(20, 120, 200).rgb() + captured.size());
            picture.save(path, "JPEG");
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            lastPicture = file.readAll();
        }
        return true;
    }
    void rotateLeft(int index) override { calls << QStringLiteral("rotateLeft %1").arg(index); }
    void rotateRight(int index) override { calls << QStringLiteral("rotateRight %1").arg(index); }
    void zoomIn(int index) override { calls << QStringLiteral("zoomIn %1").arg(index); }
    void zoomOut(int index) override { calls << QStringLiteral("zoomOut %1").arg(index); }
    void enableAutoCrop(int index, bool on) override
    {
        calls << QStringLiteral("enableAutoCrop %1 %2").arg(index).arg(int(on));
    }
    void setMouseMode(int index, int mode) override
    {
        calls << QStringLiteral("setMouseMode %1 %2").arg(index).arg(mode);
    }
    void mouseDown(QWidget* window, int x, int y) override { mouse("mouseDown", window, x, y); }
    void mouseMove(QWidget* window, int x, int y) override { mouse("mouseMove", window, x, y); }
    void mouseUp(QWidget* window, int x, int y) override { mouse("mouseUp", window, x, y); }
    bool startRecord(int index, const QString& path) override
    {
        // Only the text after the last '.' is recorded, because the file name carries a timestamp;
        // "a/b.mp4" on index 3 becomes "startRecord 3 mp4".
        calls << QStringLiteral("startRecord %1 %2").arg(index).arg(path.section('.', -1));
        return startSucceeds;
    }
    bool stopRecord(int index) override
    {
        calls << QStringLiteral("stopRecord %1").arg(index);
        return true;
    }
    QString lastError() const override { return error; }

private:
    // A null window prints as "null", so a call made without a window still yields a line that can
    // be compared.
    static QString name(QWidget* window) { return window ? window->objectName() : "null"; }
    void mouse(const char* what, QWidget* window, int x, int y)
    {
        // Gives lines such as "mouseDown widgetPreview 40 30": the event name, the window's
        // objectName, then x and y.
        calls << QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(what), name(window)).arg(x).arg(y);
    }
};

class TestCaptureContext : public CaptureContext
{
public:
    int index = 0;
    QString capture;
    QString pictures;
    QString format = QStringLiteral("jpg");
    QString data;
    QString temporary;
    QString program;

    int mainCameraIndex() const override { return index; }
    QString captureFolder() const override { return capture; }
    void setCaptureFolder(const QString& folder) override { capture = folder; }
    QString pictureFolder() const override { return pictures; }
    QString pictureFormat() const override { return format; }
    QString dataFolder() const override { return data; }
    QString temporaryFolder() const override { return temporary; }
    QString programFolder() const override { return program; }
};

// The capture windows' notices are closed with done(0), as their "X" would.
class ModalCatcher : public ModalAnswerer
{
public:
    ModalCatcher() : ModalAnswerer(Boxes::Close) {}
};
