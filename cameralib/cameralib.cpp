// The device side of the library's entry points. The outputs (capture,
// image files, barcodes, crop, recording) are in cameraoutputs.cpp, the ones
// that make widgets (preview, properties dialog) in preview/previewentrypoints.cpp.

#include "cameralib/cameralib.h"

#include "cameralib/devices/cameracontrolmap.h"
#include "cameralib/devices/cameradevicefactory.h"
#include "cameralib/session/cameraregistry.h"
#include "cameralib/session/camerasession.h"
#include "cameralib/session/camerasessionprivate.h"
#include "cameralib/session/previewsurface.h"

#include <algorithm>

namespace {

// Each thread keeps its own error text. Entry points clear it on success, so fnLastError describes
// only the calling thread's last call.
thread_local QString t_lastError;

void succeeded()
{
    t_lastError.clear();
}

// The session of a camera that is there now, or null with the error set.
CameraSessionPrivate* presentCamera(int index)
{
    CameraSession* session = cameraSession(index);
    if (!session) {
        setCameraLibError(QStringLiteral("no camera with index %1").arg(index));
        return nullptr;
    }
    // A session outlives an unplug, so an index that is out of range and a camera that is absent
    // each get their own message.
    if (!session->d()->isPresent()) {
        setCameraLibError(QStringLiteral("camera %1 is not connected").arg(index));
        return nullptr;
    }
    return session->d();
}

// Any session of a valid index, present or not: picture state and preview
// placement survive an unplug.
CameraSessionPrivate* anyCamera(int index)
{
    CameraSession* session = cameraSession(index);
    if (!session) {
        setCameraLibError(QStringLiteral("no camera with index %1").arg(index));
        return nullptr;
    }
    // The error is cleared as soon as the index is valid, because the void actions that follow
    // have no failure to report.
    succeeded();
    return session->d();
}

bool report(bool ok, const QString& why)
{
    if (ok)
        succeeded();
    else
        setCameraLibError(why);
    return ok;
}

} // namespace

void setCameraLibError(const QString& message)
{
    // Outside the anonymous namespace, so code elsewhere in the library writes the same per-thread
    // text.
    t_lastError = message;
}

QString fnLastError()
{
    return t_lastError;
}

void fnPrepareCameras()
{
    CameraDeviceFactory::prepare();
    succeeded();
}

bool fnInit()
{
    return report(CameraRegistry::instance().init(), QString());
}

void fnUninit()
{
    CameraRegistry::instance().uninit();
    succeeded();
}

int fnGetCameraCount()
{
    succeeded();
    return CameraRegistry::instance().count();
}

QString fnGetCameraPID(int index)
{
    CameraSessionPrivate* d = presentCamera(index);
    if (!d)
        return QString();
    succeeded();
    // The error is cleared only after the presence check passes; an absent camera keeps the
    // message that presentCamera set.
    return d->device()->info().productId;
}

QString fnGetCameraVID(int index)
{
    CameraSessionPrivate* d = presentCamera(index);
    if (!d)
        return QString();
    succeeded();
    return d->device()->info().vendorId;
}

QString fnGetCameraName(int index)
{
    CameraSessionPrivate* d = presentCamera(index);
    if (!d)
        return QString();
    succeeded();
    return d->device()->info().name;
}

QString fnGetCameraPort(int index)
{
    CameraSessionPrivate* d = presentCamera(index);
    if (!d)
        return QString();
    succeeded();
    return d->device()->info().port;
}

QString fnGetCameraKey(int index)
{
    CameraSessionPrivate* d = presentCamera(index);
    if (!d)
        return QString();
    succeeded();
    return d->device()->info().key;
}

CameraFaultReport fnGetCameraFault(int index)
{
    // Not gated on presence: an unplugged camera's session still answers its last fault. An index
    // with no session answers a default report with fault None, and the call still counts as a
    // success.
    CameraSession* session = cameraSession(index);
    succeeded();
    return session ? session->d()->fault() : CameraFaultReport();
}

double fnGetCameraFps(int index)
{
    CameraSession* session = cameraSession(index);
    succeeded();
    return session ? session->d()->deliveredFps() : 0.0;
}

CameraFacts fnGetCameraFacts(int index)
{
    CameraFacts facts;
    CameraSession* session = cameraSession(index);
    succeeded();
    // Returns the default facts, whose present flag is false.
    if (!session || !session->d()->isPresent())
        return facts;
    CameraSessionPrivate* d = session->d();
    const CameraDeviceInfo info = d->device()->info();
    facts.present = true;
    facts.name = info.name;
    facts.port = info.port;
    facts.usbSpeedMbps = d->device()->usbSpeedMbps();
    facts.formats = d->device()->formats();
    facts.fault = d->fault();
    facts.streaming = d->isStreaming();
    facts.fps = d->deliveredFps();
    return facts;
}

void fnSetDefaultResolution(int index, int n)
{
    // Goes through anyCamera, so the number is stored even while the camera is unplugged and is
    // used by the next open.
    if (CameraSessionPrivate* d = anyCamera(index))
        d->setDefaultResolution(n);
}

bool openCameraWithPreview(int index, QWidget* window)
{
    CameraSessionPrivate* d = presentCamera(index);
    if (!d)
        return false;
    QString error;
    // The session's open fills error; report stores it only when the open fails.
    return report(d->open(window, &error), error);
}

void fnCloseCamera(int index)
{
    // Also reachable for an unplugged camera, so a stream can be closed after its device left.
    if (CameraSessionPrivate* d = anyCamera(index))
        d->close();
}

void fnSetVideoCB(int index, CameraFrameCallback callback)
{
    if (CameraSessionPrivate* d = anyCamera(index))
        d->setCallback(callback);
}

void fnSetPictureCB(int index, CameraPictureCallback callback)
{
    if (CameraSessionPrivate* d = anyCamera(index))
        d->setPictureCallback(callback);
}

void fnSetCallbackScale(int index, double scale)
{
    if (CameraSessionPrivate* d = anyCamera(index))
        d->setCallbackScale(scale);
}

void setCameraPreviewWindow(int index, QWidget* window)
{
    if (CameraSessionPrivate* d = anyCamera(index))
        d->setPreviewWidget(window);
}

void fnSetVisible(int index, bool visible)
{
    if (CameraSessionPrivate* d = anyCamera(index))
        d->setPreviewVisible(visible);
}

int fnGetResCount(int index)
{
    CameraSessionPrivate* d = presentCamera(index);
    if (!d)
        return 0;
    succeeded();
    return int(d->device()->resolutions().size());
}

namespace {

QSize resolution(int index, int n)
{
    CameraSessionPrivate* d = presentCamera(index);
    if (!d)
        return QSize();
    const QList<QSize> sizes = d->device()->resolutions();
    if (n < 0 || n >= sizes.size()) {
        setCameraLibError(QStringLiteral("camera %1 has no resolution %2").arg(index).arg(n));
        return QSize();
    }
    succeeded();
    return sizes.at(n);
}

} // namespace

int fnGetResWidth(int index, int n)
{
    // QSize() has width and height -1, so max turns every failed lookup into 0.
    return std::max(0, resolution(index, n).width());
}

int fnGetResHeight(int index, int n)
{
    return std::max(0, resolution(index, n).height());
}

bool fnSetResolution(int index, int n)
{
    CameraSessionPrivate* d = presentCamera(index);
    if (!d)
        return false;
    QString error;
    return report(d->setResolution(n, &error), error);
}

void fnRotateLeft(int index)
{
    // Adding 3 modulo 4 is one quarter turn back: 0 becomes 3, and 1 becomes 0.
    if (CameraSessionPrivate* d = anyCamera(index))
        d->changePictureState([](PictureState& s) { s.quarterTurns = (s.quarterTurns + 3) % 4; });
}

void fnRotateRight(int index)
{
    if (CameraSessionPrivate* d = anyCamera(index))
        d->changePictureState([](PictureState& s) { s.quarterTurns = (s.quarterTurns + 1) % 4; });
}

void fnZoomIn(int index)
{
    // Each step multiplies the zoom and caps it at PictureZoomMax.
    if (CameraSessionPrivate* d = anyCamera(index))
        d->changePictureState(
            [](PictureState& s) { s.zoom = std::min(PictureZoomMax, s.zoom * PictureZoomStep); });
}

void fnZoomOut(int index)
{
    if (CameraSessionPrivate* d = anyCamera(index))
        d->changePictureState([](PictureState& s) {
            // Steps back exactly to the whole picture despite rounding.
            const double z = s.zoom / PictureZoomStep;
            // Any quotient below 1.0001 times PictureZoomMin, including one below it, snaps to
            // PictureZoomMin, so zoom never falls under it.
            s.zoom = z < PictureZoomMin * 1.0001 ? PictureZoomMin : z;
        });
}

void fnSetNegative(int index, bool on)
{
    if (CameraSessionPrivate* d = anyCamera(index))
        d->changePictureState([on](PictureState& s) { s.negative = on; });
}

void fnSetMirror(int index, bool on)
{
    if (CameraSessionPrivate* d = anyCamera(index))
        d->changePictureState([on](PictureState& s) { s.mirror = on; });
}

void fnSetBlackWhite(int index, bool on)
{
    if (CameraSessionPrivate* d = anyCamera(index))
        d->changePictureState([on](PictureState& s) { s.blackWhite = on; });
}

bool fnGetMirror(int index)
{
    const CameraSession* session = cameraSession(index);
    // Read straight from the session, with no presence check and no change to the error text, so
    // the state answers for the whole run.
    return session && session->pictureState().mirror;
}

bool fnGetBlackWhite(int index)
{
    const CameraSession* session = cameraSession(index);
    return session && session->pictureState().blackWhite;
}

CameraSession* sessionForPropertiesDialog(int index)
{
    CameraSession* session = cameraSession(index);
    // presentCamera is called for its error text when the camera is absent.
    if (!session || !presentCamera(index))
        return nullptr;
    succeeded();
    return session;
}

int fnGetCameraControl(int index, int prop, int sel)
{
    CameraSessionPrivate* d = presentCamera(index);
    // The control is looked up before the camera is checked, but an absent camera's message wins
    // because d is tested first.
    const auto m = CameraControlMap::cameraControl(prop);
    if (!d)
        return 0;
    if (!m) {
        setCameraLibError(QStringLiteral("no camera control %1").arg(prop));
        return 0;
    }
    succeeded();
    // sel picks which value is returned: minimum, maximum, step, default or current.
    return CameraControlMap::query(*d->device(), *m, sel);
}

bool fnSetCameraProp(int index, long value, int prop, bool automatic)
{
    CameraSessionPrivate* d = presentCamera(index);
    if (!d)
        return false;
    const auto m = CameraControlMap::cameraControl(prop);
    // An unknown prop and a refused set produce the same message.
    return report(m && CameraControlMap::set(*d->device(), *m, value, automatic),
                  QStringLiteral("camera %1 cannot set control %2").arg(index).arg(prop));
}

bool fnGetCameraProp(int index, long* min, long* max, long* current, bool* automatic, int prop)
{
    CameraSessionPrivate* d = presentCamera(index);
    if (!d)
        return false;
    const auto m = CameraControlMap::cameraControl(prop);
    return report(m && CameraControlMap::read(*d->device(), *m, min, max, current, automatic),
                  QStringLiteral("camera %1 has no control %2").arg(index).arg(prop));
}

int fnGetVideoProcAmp(int index, int prop, int sel)
{
    CameraSessionPrivate* d = presentCamera(index);
    const auto m = CameraControlMap::videoProcAmp(prop);
    if (!d)
        return 0;
    if (!m) {
        setCameraLibError(QStringLiteral("no picture setting %1").arg(prop));
        return 0;
    }
    succeeded();
    return CameraControlMap::query(*d->device(), *m, sel);
}

bool fnSetVideoProcAmp(int index, int prop, long value, int flags)
{
    CameraSessionPrivate* d = presentCamera(index);
    if (!d)
        return false;
    // Only the lowest flag bit is read; other bits are ignored.
    const auto m = CameraControlMap::videoProcAmp(prop);
    // Flag 1 asks for the automatic mode, as the picture-setting flags do elsewhere.
    return report(m && CameraControlMap::set(*d->device(), *m, value, flags & 1),
                  QStringLiteral("camera %1 cannot set picture setting %2").arg(index).arg(prop));
}
