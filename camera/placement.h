#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The largest rectangle of the picture's aspect ratio centred in an area
// (inclusive edges, coordinates truncated) and the zoom that makes a picture
// of that width cover it.
struct AspectFit
{
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    float scale = 1.0f;
};

AspectFit aspectFit(QSize picture, const QRect& area);

// How the live picture is put on screen after a size change: offset the
// picture, zoom it about a point, then turn it a quarter and zoom again about
// its centre.
struct LivePlacement
{
    QPoint offset;
    float zoom = 1.0f;
    QPoint zoomCentre;
    // +1 turn right, -1 turn left, 0 stay.
    int quarterTurn = 0;
    // Zoom about the item centre after the turn; 0 when none.
    float turnZoom = 0.0f;
};

enum class DisplayMode
{
    Fit = 0,
    RealSize = 1,
};

// configuredRotation 90 turns right, 270 turns left, any other value keeps the picture.
LivePlacement livePlacement(QSize frame, const QRect& area, DisplayMode mode,
                            int configuredRotation);

// The zoom read-out: whole percent of the scale, "85%".
QString zoomLabelText(float scale);
