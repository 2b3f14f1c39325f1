// The library's entry points that make widgets: the live preview and the
// device-settings dialog. The preview's maker is set by the first call that
// may need one, so a program that never shows a preview never links them.

#include "cameralib/cameralib.h"

#include "cameralib/preview/camerapreviewwidget.h"
#include "cameralib/preview/camerapropertiesdialog.h"
#include "cameralib/session/camerasession.h"
#include "cameralib/session/camerasessionprivate.h"
#include "cameralib/session/previewsurface.h"

namespace {

PreviewSurface* makePreview(CameraSessionPrivate* session, QWidget* target)
{
    return new CameraPreviewWidget(session, target);
}

} // namespace

bool fnOpenCamera(int index, QWidget* window)
{
    setPreviewMaker(&makePreview);
    return openCameraWithPreview(index, window);
}

void fnSetHWND(int index, QWidget* window)
{
    setPreviewMaker(&makePreview);
    setCameraPreviewWindow(index, window);
}

void fnShowVideoProp(int index)
{
    CameraSession* session = sessionForPropertiesDialog(index);
    if (!session)
        return;
    QWidget* target = session->d()->previewWidget();
    CameraPropertiesDialog dialog(session, target ? target->window() : nullptr);
    dialog.exec();
}
