#pragma once

#include <QColor>
#include <QString>

// What the settings dialog changes in the rest of the program: the launcher's
// folders, PowerPoint program, picture format and language, and the
// presenter's background colour and cameras. The program gives its own
// (app/); this one stands for a program without launcher or presenter, where
// those choices change nothing.
class SettingsContext
{
public:
    virtual ~SettingsContext();

    // False: no launcher, so the folder and program choices do nothing.
    virtual bool hasLauncher() const;
    // The per-user data folder that holds conf.ini.
    virtual QString dataFolder() const;
    virtual QString imageFolder() const;
    virtual void setImageFolder(const QString& folder);
    virtual QString pptProgram() const;
    virtual void setPptProgram(const QString& program);
    // Extension of later photos and captures.
    virtual void setPictureFormat(const QString& format);
    // 0 Chinese, 1 English; setting it redraws the launcher's buttons.
    virtual int language() const;
    virtual void setLanguage(int language);

    // False: no presenter, so the colour and camera buttons do nothing.
    virtual bool hasPresenter() const;
    // -1 without a presenter or a main head.
    virtual int mainCameraIndex() const;
    virtual QColor backgroundColor() const;
    // The presenter's next background colour.
    virtual void nextBackground();
    // The presenter swaps the main and sub head.
    virtual void swapHeads();
    // The presenter shows the sub head's window.
    virtual void showSubCamera();
    // The presenter makes the camera with this key its main head at once;
    // empty: the automatic choice.
    virtual void chooseCamera(const QString& key);
};
