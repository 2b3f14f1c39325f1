#pragma once

// Inside the camera library. The live preview as a session drives it: the
// widget that paints it lives in the preview library (cameralib/preview/,
// target cameralib_widgets), the one part of the camera library that links Qt
// Widgets, so the session never calls into a widget itself.

class CameraSession;
class CameraSessionPrivate;
class QWidget;

class PreviewSurface
{
public:
    virtual ~PreviewSurface();

    // Paints the newest preview picture soon (GUI thread).
    virtual void schedulePaint() = 0;
    virtual void setShown(bool shown) = 0;
    virtual QWidget* widget() = 0;
};

// Makes the preview of session, a child covering target.
using PreviewMaker = PreviewSurface* (*)(CameraSessionPrivate* session, QWidget* target);

// Set by the preview library before it asks for the first preview; without
// one, cameras stream without a preview.
void setPreviewMaker(PreviewMaker maker);
PreviewMaker previewMaker();

// The bodies of fnOpenCamera, fnSetHWND and fnShowVideoProp's checks, which
// the preview library calls once its maker is set.
bool openCameraWithPreview(int index, QWidget* window);
void setCameraPreviewWindow(int index, QWidget* window);
// The session of a connected camera for the properties dialog; null (with
// the library's error set) for any other index.
CameraSession* sessionForPropertiesDialog(int index);
