#pragma once

#include "compare/comparecontext.h"

// The comparison windows' context in the running program: the presenter
// (g_pMainWidget) and the launcher (g_pVisualizer), each checked on every call.
class ProgramCompareContext : public CompareContext
{
public:
    bool presenterExists() const override;
    QString takePhoto() override;
    int presenterRotation() const override;
    int presenterCamera() const override;
    QString imageFolder() const override;
    QImageViewWidget* imageView() const override;
    QPixmap liveFrame() const override;
};
