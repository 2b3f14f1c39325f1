#include "app/programcomparecontext.h"

#include "app/divazudarozuizer.h"
#include "compare/qimageviewwidget.h"
#include "presenter/qmainwidget.h"

bool ProgramCompareContext::presenterExists() const
{
    return g_pMainWidget != nullptr;
}

QString ProgramCompareContext::takePhoto()
{
    return g_pMainWidget ? g_pMainWidget->takePhoto() : QString();
}

int ProgramCompareContext::presenterRotation() const
{
    return g_pMainWidget ? g_pMainWidget->currentRotation() : 0;
}

int ProgramCompareContext::presenterCamera() const
{
    return g_pMainWidget ? g_pMainWidget->m_iMainIndex : -1;
}

QString ProgramCompareContext::imageFolder() const
{
    return g_pVisualizer ? g_pVisualizer->m_strImagePath : QString();
}

QImageViewWidget* ProgramCompareContext::imageView() const
{
    return g_pVisualizer ? g_pVisualizer->m_pImageView.data() : nullptr;
}

QPixmap ProgramCompareContext::liveFrame() const
{
    // The frames the comparison window is given are the presenter's whole
    // ones; a picture scaled for the presenter's screen is none of them.
    if (!g_pMainWidget)
        return {};
    const QPixmap frame = g_pMainWidget->currentPixmap();
    return frame.size() == g_pMainWidget->frameSize() ? frame : QPixmap();
}
