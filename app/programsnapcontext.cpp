/*
 * Sends photos and the live preview through the presenter in g_pMainWidget. With no presenter, no
 * photo can be taken, takePhoto returns an empty path and the preview targets index -1.
 */
#include "app/programsnapcontext.h"

#include "cameralib/cameralib.h"
#include "presenter/qmainwidget.h"

bool ProgramSnapContext::canTakePhoto() const
{
    return g_pMainWidget != nullptr;
}

QString ProgramSnapContext::takePhoto()
{
    return g_pMainWidget ? g_pMainWidget->takePhoto() : QString();
}

void ProgramSnapContext::showPreviewIn(QWidget* window)
{
    fnSetHWND(g_pMainWidget ? g_pMainWidget->m_iMainIndex : -1, window);
}
