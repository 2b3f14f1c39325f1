#pragma once

#include <QPoint>
#include <QSize>

// The launcher bar's arithmetic, kept apart from the window so it can be
// checked for any screen.

constexpr int kLauncherButtonCount = 8;

// Button height the bar starts with for a work area of that height: 60 on
// screens taller than 2000 pixels, else 30.
int launcherInitialButtonHeight(int workAreaHeight);
// The bar's size for a button height.
QSize launcherBarSize(int buttonHeight);
// Where the bar starts: near the right edge, above the bottom.
QPoint launcherStartPosition(const QSize& workArea, int buttonHeight);
// Where the bar goes when it changes sides (dockX 0 is the left edge);
// 12 pixels lower than the start position.
QPoint launcherDockedPosition(const QSize& workArea, int buttonHeight, int dockX);
// The right-edge x of the bar.
int launcherRightDockX(int workAreaWidth, int buttonHeight);
// Button height for a bar of that height with the given spacing.
int launcherButtonHeightForBar(int barHeight, int spacing);
// Button and icon sizes: widths are the heights times 1.4 (buttons 60 high)
// or 1.7, truncated.
QSize launcherButtonSize(int buttonHeight);
QSize launcherIconSize(int buttonHeight, int iconHeight);
