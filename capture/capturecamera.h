#pragma once

#include <QString>

class QWidget;

// The camera library operations that the capture windows use. The windows
// reach the library only through this class, so that a test can watch the
// order of the calls or stand in for the camera.
class CaptureCamera
{
public:
    virtual ~CaptureCamera();

    virtual bool openCamera(int index, QWidget* window);
    virtual void setPreviewWindow(int index, QWidget* window);
    virtual void setPreviewVisible(int index, bool visible);

    // The file appears complete or not at all; on failure lastError() says why.
    virtual bool capture(int index, const QString& path);
    virtual void rotateLeft(int index);
    virtual void rotateRight(int index);
    virtual void zoomIn(int index);
    virtual void zoomOut(int index);

    virtual void enableAutoCrop(int index, bool on);
    virtual void setMouseMode(int index, int mode);
    // Coordinates inside the preview window.
    virtual void mouseDown(QWidget* window, int x, int y);
    virtual void mouseMove(QWidget* window, int x, int y);
    virtual void mouseUp(QWidget* window, int x, int y);

    // The container follows the file's extension.
    virtual bool startRecord(int index, const QString& path);
    virtual bool stopRecord(int index);

    // Why the last failing call failed.
    virtual QString lastError() const;
};
