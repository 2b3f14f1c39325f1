/*
 * Default CaptureCamera: each method forwards its arguments unchanged to the matching camera
 * library function and returns its result. A subclass can therefore override single calls and
 * watch or replace them.
 */
#include "capture/capturecamera.h"

#include "cameralib/cameralib.h"

CaptureCamera::~CaptureCamera() = default;

bool CaptureCamera::openCamera(int index, QWidget* window)
{
    return fnOpenCamera(index, window);
}

void CaptureCamera::setPreviewWindow(int index, QWidget* window)
{
    fnSetHWND(index, window);
}

void CaptureCamera::setPreviewVisible(int index, bool visible)
{
    fnSetVisible(index, visible);
}

bool CaptureCamera::capture(int index, const QString& path)
{
    return fnCapture(index, path);
}

void CaptureCamera::rotateLeft(int index)
{
    fnRotateLeft(index);
}

void CaptureCamera::rotateRight(int index)
{
    fnRotateRight(index);
}

void CaptureCamera::zoomIn(int index)
{
    fnZoomIn(index);
}

void CaptureCamera::zoomOut(int index)
{
    fnZoomOut(index);
}

void CaptureCamera::enableAutoCrop(int index, bool on)
{
    fnEnableAutoCrop(index, on);
}

void CaptureCamera::setMouseMode(int index, int mode)
{
    fnSetMouseMode(index, mode);
}

void CaptureCamera::mouseDown(QWidget* window, int x, int y)
{
    // The mouse calls name the preview window instead of a camera index, and pass the coordinates
    // through unchanged.
    fnOnLMouseDown(window, x, y);
}

void CaptureCamera::mouseMove(QWidget* window, int x, int y)
{
    fnOnMouseMove(window, x, y);
}

void CaptureCamera::mouseUp(QWidget* window, int x, int y)
{
    fnOnLMouseUp(window, x, y);
}

bool CaptureCamera::startRecord(int index, const QString& path)
{
    // Every recording passes true as fnStartRecord's third argument.
    return fnStartRecord(index, path, true);
}

bool CaptureCamera::stopRecord(int index)
{
    return fnStopRecord(index);
}

QString CaptureCamera::lastError() const
{
    // The text comes from the library, not from this object, so it covers library calls made by
    // any caller.
    return fnLastError();
}
