/*
 * Links the presenter to the rest of the program. It reads the launcher bar's folders, picture
 * format and thumbnail through g_pVisualizer, passes the presenter's requests on to the bar, the
 * live video window or the lock sign, and builds the snapshot, sub-camera and settings windows,
 * each with a program context of its own. Without the bar, dataFolder falls back to
 * dataDirectory(), the other getters give an empty string or null, and the requests do nothing.
 */
#include "app/programpresentercontext.h"

#include "app/divazudarozuizer.h"
#include "app/programcapturecontext.h"
#include "app/programsettingscontext.h"
#include "app/programsnapcontext.h"
#include "capture/capturecamera.h"
#include "capture/qsubcamwidget.h"
#include "capture/qvideowidget.h"
#include "platform/folders.h"
#include "settings/qsettingdlg.h"
#include "snapshot/qsnapwidget.h"
#include "views/qthumbwidget.h"

#include <QLabel>

QString ProgramPresenterContext::dataFolder() const
{
    return g_pVisualizer ? g_pVisualizer->m_strDataDir : dataDirectory();
}

QString ProgramPresenterContext::imageFolder() const
{
    return g_pVisualizer ? g_pVisualizer->m_strImagePath : QString();
}

QString ProgramPresenterContext::pictureFormat() const
{
    return g_pVisualizer ? g_pVisualizer->m_strImageFormat : QString();
}

QThumbWidget* ProgramPresenterContext::thumbnail() const
{
    return g_pVisualizer ? g_pVisualizer->m_pThumbWidget.data() : nullptr;
}

void ProgramPresenterContext::setFrozenSignVisible(bool visible)
{
    if (g_pVisualizer && g_pVisualizer->m_pLockLabel)
        g_pVisualizer->m_pLockLabel->setVisible(visible);
}

// Made with no parent, so it is a top-level window of its own.
QWidget* ProgramPresenterContext::createSnapshotWindow()
{
    return new QSnapWidget(nullptr, std::make_unique<ProgramSnapContext>());
}

SubCameraWindow ProgramPresenterContext::createSubCameraWindow(int index)
{
    auto* window = new QSubCamWidget(std::make_unique<CaptureCamera>(),
                                     std::make_unique<ProgramCaptureContext>());
    // The camera is opened before the window is handed back, so the caller gets both the window
    // and its preview.
    window->openCamera(index);
    return {window, window->previewWindow()};
}

void ProgramPresenterContext::runSettings()
{
    // Built afresh for every opening; everything it changes takes effect at
    // once, so its result means nothing.
    QSettingDlg dialog(std::make_unique<ProgramSettingsContext>());
    dialog.exec();
}

void ProgramPresenterContext::showCompareWithLive()
{
    if (g_pVisualizer)
        g_pVisualizer->ShowCompareWithLive();
}

void ProgramPresenterContext::mainHeadChanged()
{
    // A head change reaches only the live video window, and only while both it and the bar exist.
    if (g_pVisualizer && g_pVisualizer->m_pVideoWidget)
        g_pVisualizer->m_pVideoWidget->followMainHead();
}

void ProgramPresenterContext::toggleDockSide()
{
    if (g_pVisualizer)
        g_pVisualizer->ToggleDockSide();
}
