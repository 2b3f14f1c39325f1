#pragma once

#include "presenter/presentercontext.h"

// The presenter's context in the running program: the launcher's settings and
// windows through g_pVisualizer, and the snapshot, sub-camera and settings
// windows made with the program's own contexts.
class ProgramPresenterContext : public PresenterContext
{
public:
    QString dataFolder() const override;
    QString imageFolder() const override;
    QString pictureFormat() const override;
    QThumbWidget* thumbnail() const override;
    void setFrozenSignVisible(bool visible) override;
    QWidget* createSnapshotWindow() override;
    SubCameraWindow createSubCameraWindow(int index) override;
    void runSettings() override;
    void showCompareWithLive() override;
    void mainHeadChanged() override;
    void toggleDockSide() override;
};
