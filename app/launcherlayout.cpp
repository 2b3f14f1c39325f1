#include "app/launcherlayout.h"

namespace {

// The ratios are single-precision constants whose product with the height is
// truncated without rounding to float first: 60 x 1.4f lies just below 84,
// so a 60-pixel button is 83 wide.
int scaledWidth(int height, int buttonHeight)
{
    const float ratio = buttonHeight == 60 ? 1.4f : 1.7f;
    return int(double(height) * double(ratio));
}

} // namespace

int launcherInitialButtonHeight(int workAreaHeight)
{
    return workAreaHeight > 2000 ? 60 : 30;
}

QSize launcherBarSize(int buttonHeight)
{
    return QSize(buttonHeight + 20, kLauncherButtonCount * buttonHeight + 14);
}

int launcherRightDockX(int workAreaWidth, int buttonHeight)
{
    return workAreaWidth - buttonHeight - 22;
}

QPoint launcherStartPosition(const QSize& workArea, int buttonHeight)
{
    return QPoint(launcherRightDockX(workArea.width(), buttonHeight),
                  workArea.height() - kLauncherButtonCount * buttonHeight - 70);
}

QPoint launcherDockedPosition(const QSize& workArea, int buttonHeight, int dockX)
{
    return QPoint(dockX, workArea.height() - kLauncherButtonCount * buttonHeight - 58);
}

int launcherButtonHeightForBar(int barHeight, int spacing)
{
    return (barHeight - (kLauncherButtonCount - 1) * spacing) / kLauncherButtonCount;
}

QSize launcherButtonSize(int buttonHeight)
{
    return QSize(scaledWidth(buttonHeight, buttonHeight), buttonHeight);
}

QSize launcherIconSize(int buttonHeight, int iconHeight)
{
    return QSize(scaledWidth(iconHeight, buttonHeight), iconHeight);
}
