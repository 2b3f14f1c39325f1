/*
 * Refuses every photo and hands the window to the camera library under index -1.
 */
#include "snapshot/snapcontext.h"

#include "cameralib/cameralib.h"

SnapContext::~SnapContext() = default;

bool SnapContext::canTakePhoto() const
{
    return false;
}

QString SnapContext::takePhoto()
{
    return QString();
}

void SnapContext::showPreviewIn(QWidget* window)
{
    fnSetHWND(-1, window);
}
