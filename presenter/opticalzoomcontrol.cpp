/*
 * Passes zoom reads and writes to the camera library for the presenter's main index, answering 0
 * or doing nothing while g_pMainWidget is null.
 */
#include "presenter/opticalzoomcontrol.h"

#include "cameralib/cameralib.h"
#include "presenter/qmainwidget.h"

OpticalZoomControl::~OpticalZoomControl() = default;

int OpticalZoomControl::query(int selector) const
{
    if (!g_pMainWidget)
        return 0;
    return fnGetCameraControl(g_pMainWidget->m_iMainIndex, CameraControlZoom, selector);
}

void OpticalZoomControl::set(long value, bool automatic)
{
    if (g_pMainWidget)
        fnSetCameraProp(g_pMainWidget->m_iMainIndex, value, CameraControlZoom, automatic);
}
