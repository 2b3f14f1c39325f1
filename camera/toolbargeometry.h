#pragma once

#include <QPoint>
#include <array>

// Where the presenter's toolbar puts its buttons in a panel of a given size.
// The buttons, left to right: AF, Settings, RealSize, FitSize, ZoomIn,
// ZoomOut, Focus, then the resolution box, then RotLeft, RotRight, Comp,
// Capture, Record, Lock, FullSrn, Min, ReadBar, Spotlight, Negative.
struct ToolbarGeometry
{
    static constexpr int ButtonCount = 18;
    static constexpr int Spacing = 3;
    // Index of the first button after the resolution box.
    static constexpr int FirstAfterCombo = 7;

    int buttonSize = 0;
    int iconSize = 0;
    int left = 0;
    // The row did not fit at the panel's height: half-height buttons, and the
    // buttons after the box move one button to the right.
    bool halved = false;
    std::array<QPoint, ButtonCount> buttons{};
    QPoint combo;
};

ToolbarGeometry toolbarGeometry(int panelWidth, int panelHeight);

// Height of the toolbar panel for the height of the available desktop area.
int toolbarPanelHeight(int workAreaHeight);
