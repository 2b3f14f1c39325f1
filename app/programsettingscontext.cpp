/*
 * Forwards every query and change from the settings dialog to one of two program-wide objects: the
 * launcher settings in g_pVisualizer and the presenter in g_pMainWidget. Each method checks its
 * object on every call. With the object absent, getters fall back to an empty string, 0, -1 or an
 * invalid QColor, and setters and actions do nothing. Only setLanguage does more than one step, in
 * a fixed order.
 */
#include "app/programsettingscontext.h"

#include "app/divazudarozuizer.h"
#include "platform/diagnosticlog.h"
#include "platform/interfacelanguage.h"
#include "platform/programconf.h"
#include "presenter/qmainwidget.h"

bool ProgramSettingsContext::hasLauncher() const
{
    return g_pVisualizer != nullptr;
}

QString ProgramSettingsContext::dataFolder() const
{
    return g_pVisualizer ? g_pVisualizer->m_strDataDir : QString();
}

QString ProgramSettingsContext::imageFolder() const
{
    return g_pVisualizer ? g_pVisualizer->m_strImagePath : QString();
}

void ProgramSettingsContext::setImageFolder(const QString& folder)
{
    if (g_pVisualizer)
        g_pVisualizer->m_strImagePath = folder;
}

QString ProgramSettingsContext::pptProgram() const
{
    return g_pVisualizer ? g_pVisualizer->m_strPPTPath : QString();
}

void ProgramSettingsContext::setPptProgram(const QString& program)
{
    if (g_pVisualizer)
        g_pVisualizer->m_strPPTPath = program;
}

void ProgramSettingsContext::setPictureFormat(const QString& format)
{
    if (g_pVisualizer)
        g_pVisualizer->m_strImageFormat = format;
}

int ProgramSettingsContext::language() const
{
    return g_pVisualizer ? g_pVisualizer->m_nLanguage : 0;
}

void ProgramSettingsContext::setLanguage(int language)
{
    // The index is stored and the button images are refreshed first, even when the steps below
    // stop early.
    if (!g_pVisualizer)
        return;
    g_pVisualizer->m_nLanguage = language;
    g_pVisualizer->UpdateButtonImages();
    // Every window, this program's and the companions', and the next start.
    const QString code = InterfaceLanguage::codes().value(language);
    if (code.isEmpty() || code == InterfaceLanguage::current())
        return;
    InterfaceLanguage::apply(code);
    // A failed store is only logged: the language stays applied in this process and companions are
    // still told, but the next start will not get it.
    if (!InterfaceLanguage::store(code))
        WriteLog("language not written to %s", qPrintable(ProgramConf::userPath()));
    InterfaceLanguage::tellCompanions();
}

bool ProgramSettingsContext::hasPresenter() const
{
    return g_pMainWidget != nullptr;
}

int ProgramSettingsContext::mainCameraIndex() const
{
    // -1 stands for no main camera when there is no presenter.
    return g_pMainWidget ? g_pMainWidget->m_iMainIndex : -1;
}

QColor ProgramSettingsContext::backgroundColor() const
{
    return g_pMainWidget ? g_pMainWidget->backgroundColor() : QColor();
}

void ProgramSettingsContext::nextBackground()
{
    if (g_pMainWidget)
        g_pMainWidget->onBKClr();
}

void ProgramSettingsContext::swapHeads()
{
    if (g_pMainWidget)
        g_pMainWidget->onSwitch();
}

void ProgramSettingsContext::showSubCamera()
{
    if (g_pMainWidget)
        g_pMainWidget->onSubCam();
}

void ProgramSettingsContext::chooseCamera(const QString& key)
{
    if (g_pMainWidget)
        g_pMainWidget->setChosenCamera(key);
}
