/*
 * Answers the capture windows' questions from the presenter (g_pMainWidget) and the launcher bar
 * (g_pVisualizer), read afresh on every call. With no presenter the camera index is -1; an unset
 * or empty folder falls back to dataFolder(), which in turn falls back to the base CaptureContext
 * answer, as an empty format does.
 */
#include "app/programcapturecontext.h"

#include "app/divazudarozuizer.h"
#include "presenter/qmainwidget.h"

int ProgramCaptureContext::mainCameraIndex() const
{
    return g_pMainWidget ? g_pMainWidget->m_iMainIndex : -1;
}

QString ProgramCaptureContext::captureFolder() const
{
    const QString folder = g_pVisualizer ? g_pVisualizer->m_strCapPath : QString();
    return folder.isEmpty() ? dataFolder() : folder;
}

// Before the bar exists the folder is dropped, and captureFolder keeps returning the data folder.
void ProgramCaptureContext::setCaptureFolder(const QString& folder)
{
    if (g_pVisualizer)
        g_pVisualizer->m_strCapPath = folder;
}

QString ProgramCaptureContext::pictureFolder() const
{
    const QString folder = g_pVisualizer ? g_pVisualizer->m_strImagePath : QString();
    return folder.isEmpty() ? dataFolder() : folder;
}

QString ProgramCaptureContext::pictureFormat() const
{
    const QString format = g_pVisualizer ? g_pVisualizer->m_strImageFormat : QString();
    return format.isEmpty() ? CaptureContext::pictureFormat() : format;
}

// Both folder lookups above end here when their own path is empty.
QString ProgramCaptureContext::dataFolder() const
{
    const QString folder = g_pVisualizer ? g_pVisualizer->m_strDataDir : QString();
    return folder.isEmpty() ? CaptureContext::dataFolder() : folder;
}
