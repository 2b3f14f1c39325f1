#pragma once

// The camera library: the one boundary between the program's windows and the
// cameras. Every camera operation takes a camera index (0 .. count-1); an
// index outside that range, or of a camera that is closed or unplugged, makes
// the call harmless (queries answer 0 or an empty text, actions do nothing and
// report failure).
//
// Two device families sit behind these calls: V4L2 (USB/UVC cameras) and the
// virtual cameras named by the environment variable DIVAZU_VIRTUAL_CAMERAS.
// When that variable is set only the virtual cameras exist.
//
// A "window" argument is a QWidget*: the library paints its own live preview
// into it (turned, zoomed, inverted, with the crop outline and frame).
// fnOpenCamera, fnSetHWND and fnShowVideoProp make widgets, so they come with
// the target cameralib_widgets; everything else is in cameralib, which links
// no widgets.
//
// Thread rule: every call is made from the GUI thread. The frame callback runs
// on the library's capture thread.

#include "cameralib/camerafacts.h"
#include "cameralib/camerafault.h"

#include <QSize>
#include <QString>

class QWidget;

// Frame callback: width*height*3 bytes, 24-bit BGR, rows bottom-up, valid only
// during the call. Runs on the library's capture thread. The block is
// read-only: it may be the camera's own copy of the frame, on which the next
// frames are built, so a write would show in later frames too. A callback
// that wants other pixels makes them in a copy of its own.
using CameraFrameCallback = void (*)(unsigned char* data, int width, int height, void* reserved);
// Picture callback: the frame as the library has it, top-down, in
// QImage::Format_RGB32 when it was decoded so (a compressed frame decoded
// smaller for the screen) and Format_BGR888 otherwise; mirrored and in black
// and white as the frame callback's. Runs on the capture thread; the picture
// may be kept (it shares its pixels, which never change), never written.
class QImage;
using CameraPictureCallback = void (*)(const QImage& picture, void* reserved);

// Property numbers of fnGetCameraControl / fnSetCameraProp / fnGetCameraProp.
enum CameraControlProperty
{
    CameraControlZoom = 5,
    CameraControlFocus = 7,
};
// Selectors of fnGetCameraControl and fnGetVideoProcAmp.
enum CameraControlSelector
{
    CameraSelectMin = 1,
    CameraSelectMax = 2,
    CameraSelectStep = 3,
    CameraSelectDefault = 4,
    CameraSelectCurrent = 5,
};
// Picture-setting numbers of fnGetVideoProcAmp / fnSetVideoProcAmp.
enum VideoProcAmpProperty
{
    VideoProcAmpBrightness = 0,
    VideoProcAmpContrast = 1,
    VideoProcAmpHue = 2,
    VideoProcAmpSaturation = 5,
    VideoProcAmpSharpness = 6,
    VideoProcAmpGamma = 7,
    VideoProcAmpWhiteBalance = 8,
};
// fnSetMouseMode modes.
enum CameraMouseMode
{
    CameraMouseNone = 0,
    CameraMouseManualCrop = 1,
};

// Start and end of all use. Both may be called again and again (hot-plug).
bool fnInit();
void fnUninit();
// Optional, before fnInit: starts in the background the slow part of opening
// the main head (the generated desk of a virtual camera), so that it overlaps
// the set-up of the windows. Called before the QGuiApplication exists, starts
// what needs no fonts; called again once it does, the rest.
void fnPrepareCameras();

int fnGetCameraCount();
// USB product and vendor identifiers as 4 upper-case hex digits ("" if unknown).
QString fnGetCameraPID(int index);
QString fnGetCameraVID(int index);
// The device's own name, the USB port it sits on ("" when unknown) and a key
// that stays the camera's across unplug, replug into another port and
// restarts (as long as the camera reports a serial number or is the only one
// of its model); "" for an index without a camera present.
QString fnGetCameraName(int index);
QString fnGetCameraPort(int index);
QString fnGetCameraKey(int index);

// What stands between camera index and a live picture now: after a failed
// fnOpenCamera why it failed (a camera this user may not open says Denied at
// once, and offers no sizes); while it streams, Bandwidth when it streams
// below the size asked for, NoFrame while it gives no frames (the library
// starts such a stream again every NoFrameTimeoutMs by itself). None for an
// index without a camera present.
CameraFaultReport fnGetCameraFault(int index);
// Frames a second the camera delivered over the last second; 0 when closed.
double fnGetCameraFps(int index);
// Everything known of camera index, for the fault guide; present false for
// an index without a camera.
CameraFacts fnGetCameraFacts(int index);

// Native resolution number used by the next fnOpenCamera.
void fnSetDefaultResolution(int index, int n);
// Starts streaming and paints the preview into window (may be null).
bool fnOpenCamera(int index, QWidget* window);
// Stops streaming. When it returns no callback of this camera is running.
void fnCloseCamera(int index);
// Null stops delivery; when it returns the old callback is no longer running.
void fnSetVideoCB(int index, CameraFrameCallback callback);
// The same for the picture callback, which comes on top of the frame
// callback: for a window that paints the frames, with no bottom-up copy and no
// conversion on the way.
void fnSetPictureCB(int index, CameraPictureCallback callback);
// Inside a frame or picture callback, on the capture thread: when the frame being
// delivered was read from the camera (steady clock, microseconds); 0 anywhere
// else.
qint64 callbackFrameTimeUs();
// Inside a frame or picture callback: the frame's size as the camera sent
// it, larger than the callback's width x height when the frame was decoded smaller for
// the scale set with fnSetCallbackScale; empty anywhere else.
QSize callbackFrameSize();
// The scale (callback pixels per camera pixel, 1 = whole frames, the
// default) at which the callback's frames are shown. Below 1 a camera that
// sends compressed or raw frames decodes them smaller, to no less than that
// scale, while nothing else needs them whole.
void fnSetCallbackScale(int index, double scale);
// Moves the preview to another widget (null: no preview) and shows it there;
// nothing stays painted in the old one.
void fnSetHWND(int index, QWidget* window);
// Hides or shows the preview in its current widget.
void fnSetVisible(int index, bool visible);

// Native resolutions, largest first.
int fnGetResCount(int index);
int fnGetResWidth(int index, int n);
int fnGetResHeight(int index, int n);
// Restarts the stream at native resolution n.
bool fnSetResolution(int index, int n);

// Writes the current frame, as the preview shows it, in the format named by
// the extension (jpg bmp tif png pdf tga pcx pgx ras). The file appears
// complete or not at all. On failure fnLastError() says why.
bool fnCapture(int index, const QString& path);
// The same, with the picture resampled to width x height (unless 0 x 0) and
// then turned by degrees (quarter turns) before it is encoded, once: how a
// PDF photo is enlarged and turned, since a PDF file cannot be rewritten.
bool fnCaptureTransformed(int index, const QString& path, int width, int height, int degrees);
// Rewrite a picture file in place (atomically).
bool fnResampleImage(const QString& path, int width, int height);
bool fnRotateImage(const QString& path, int degrees);

// Turn and digital zoom of the library's preview and of later captures.
void fnRotateLeft(int index);
void fnRotateRight(int index);
void fnZoomIn(int index);
void fnZoomOut(int index);
// Inverts the preview and captures (frames given to the callback stay as they are).
void fnSetNegative(int index, bool on);
// Left-right mirror and black-and-white document mode of the camera picture:
// preview, captures and the frames given to the callback follow them.
void fnSetMirror(int index, bool on);
void fnSetBlackWhite(int index, bool on);
// What is in force, for the whole run; false without a camera at index.
bool fnGetMirror(int index);
bool fnGetBlackWhite(int index);
// The library's own device-settings dialog (modal).
void fnShowVideoProp(int index);

// Camera controls (prop 5 optical zoom, 7 focus), sel: CameraControlSelector.
int fnGetCameraControl(int index, int prop, int sel);
bool fnSetCameraProp(int index, long value, int prop, bool automatic);
bool fnGetCameraProp(int index, long* min, long* max, long* current, bool* automatic, int prop);
// Picture settings (prop 5 saturation), sel 4 default, 5 current.
int fnGetVideoProcAmp(int index, int prop, int sel);
bool fnSetVideoProcAmp(int index, int prop, long value, int flags);

// Every symbol found in the current frame, largest first, each followed by "\r\n".
QString fnReadBarcode(int index);

void fnEnableAutoCrop(int index, bool on);
void fnSetMouseMode(int index, int mode);
// Mouse input for the manual crop frame, in coordinates of the preview widget.
void fnOnLMouseDown(QWidget* window, int x, int y);
void fnOnMouseMove(QWidget* window, int x, int y);
void fnOnLMouseUp(QWidget* window, int x, int y);

// Recording: .wmv/.asf (ASF, WMV2) or .mp4 (fragmented MP4, H.264).
bool fnStartRecord(int index, const QString& path, bool withPreview);
bool fnStopRecord(int index);

// Why the last failing call of this thread failed ("" after a success).
QString fnLastError();
