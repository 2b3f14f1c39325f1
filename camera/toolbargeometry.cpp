/*
 * Lays out the toolbar row from the panel size, halving the buttons once if the first would start
 * left of the panel.
 */
#include "camera/toolbargeometry.h"

ToolbarGeometry toolbarGeometry(int panelWidth, int panelHeight)
{
    constexpr int s = ToolbarGeometry::Spacing;
    ToolbarGeometry g;
    int b = panelHeight;
    // With Spacing 3, a 1920x60 panel gives left = (1920 - 1200 - 51)/2 = 334 and a first button
    // at 271. A 1000-wide panel starts negative, so b = 30 and left = 174.
    int left = (panelWidth - 20 * b - 17 * s) / 2;
    if (left - s - b < 0) {
        b = panelHeight / 2;
        left = (panelWidth - 17 * s - 20 * b) / 2;
    }
    g.buttonSize = b;
    g.iconSize = b - 2;
    g.left = left;
    g.halved = b != panelHeight;
    const int k = g.halved ? 1 : 0;

    g.buttons[0] = QPoint(left - s - b, 0);
    g.buttons[1] = QPoint(left, 0);
    for (int j = 1; j <= 5; ++j)
        g.buttons[std::size_t(1 + j)] = QPoint(left + j * (s + b), 0);
    g.combo = QPoint(left + 6 * (s + b) + 2, 10);
    // buttons[7] starts 9b + 8s past left, leaving room for the box; when halved it moves one b
    // further right.
    for (int j = 9; j <= 19; ++j)
        g.buttons[std::size_t(ToolbarGeometry::FirstAfterCombo + j - 9)] =
            QPoint(left + (j + k) * b + (j - 1) * s, 0);
    return g;
}

int toolbarPanelHeight(int workAreaHeight)
{
    if (workAreaHeight > 2000)
        return 100;
    if (workAreaHeight > 1000)
        return 60;
    return 42;
}
