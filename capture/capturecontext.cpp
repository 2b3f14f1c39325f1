#include "capture/capturecontext.h"

#include "app/divazudarozuizer.h"
#include "platform/folders.h"
#include "presenter/qmainwidget.h"

CaptureContext::~CaptureContext() = default;

int CaptureContext::mainCameraIndex() const
{
    return g_pMainWidget ? g_pMainWidget->m_iMainIndex : -1;
}

QString CaptureContext::captureFolder() const
{
    const QString folder = g_pVisualizer ? g_pVisualizer->m_strCapPath : QString();
    return folder.isEmpty() ? dataFolder() : folder;
}

void CaptureContext::setCaptureFolder(const QString& folder)
{
    if (g_pVisualizer)
        g_pVisualizer->m_strCapPath = folder;
}

QString CaptureContext::pictureFolder() const
{
    const QString folder = g_pVisualizer ? g_pVisualizer->m_strImagePath : QString();
    return folder.isEmpty() ? dataFolder() : folder;
}

QString CaptureContext::pictureFormat() const
{
    const QString format = g_pVisualizer ? g_pVisualizer->m_strImageFormat : QString();
    return format.isEmpty() ? QStringLiteral("jpg") : format;
}

QString CaptureContext::dataFolder() const
{
    const QString folder = g_pVisualizer ? g_pVisualizer->m_strDataDir : QString();
    return folder.isEmpty() ? dataDirectory() : folder;
}

QString CaptureContext::temporaryFolder() const
{
    return temporaryDirectory();
}

QString CaptureContext::programFolder() const
{
    return programDirectory();
}
