#pragma once

#include "settings/settingscontext.h"

// The settings dialog's context in the running program: the launcher's
// settings (g_pVisualizer) and the presenter's colour and cameras
// (g_pMainWidget), each checked on every call.
class ProgramSettingsContext : public SettingsContext
{
public:
    bool hasLauncher() const override;
    QString dataFolder() const override;
    QString imageFolder() const override;
    void setImageFolder(const QString& folder) override;
    QString pptProgram() const override;
    void setPptProgram(const QString& program) override;
    void setPictureFormat(const QString& format) override;
    int language() const override;
    void setLanguage(int language) override;
    bool hasPresenter() const override;
    int mainCameraIndex() const override;
    QColor backgroundColor() const override;
    void nextBackground() override;
    void swapHeads() override;
    void showSubCamera() override;
    void chooseCamera(const QString& key) override;
};
