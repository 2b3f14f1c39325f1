#include "snapshot/snapcontext.h"

#include "cameralib/cameralib.h"
#include "presenter/qmainwidget.h"

SnapContext::~SnapContext() = default;

bool SnapContext::canTakePhoto() const
{
    return g_pMainWidget != nullptr;
}

QString SnapContext::takePhoto()
{
    return g_pMainWidget ? g_pMainWidget->takePhoto() : QString();
}

void SnapContext::showPreviewIn(QWidget* window)
{
    fnSetHWND(g_pMainWidget ? g_pMainWidget->m_iMainIndex : -1, window);
}
