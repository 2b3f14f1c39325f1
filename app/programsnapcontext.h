#pragma once

#include "snapshot/snapcontext.h"

// The snapshot window's context in the running program: the presenter
// (g_pMainWidget) takes the photos and owns the main head.
class ProgramSnapContext : public SnapContext
{
public:
    bool canTakePhoto() const override;
    QString takePhoto() override;
    void showPreviewIn(QWidget* window) override;
};
