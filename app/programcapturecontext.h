#pragma once

#include "capture/capturecontext.h"

// The capture windows' context in the running program: the presenter's main
// head (g_pMainWidget) and the launcher's folders and format (g_pVisualizer).
class ProgramCaptureContext : public CaptureContext
{
public:
    int mainCameraIndex() const override;
    QString captureFolder() const override;
    void setCaptureFolder(const QString& folder) override;
    QString pictureFolder() const override;
    QString pictureFormat() const override;
    QString dataFolder() const override;
};
