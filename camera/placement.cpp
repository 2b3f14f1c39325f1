/*
 * Places the live picture in its area: aspectFit() finds the centred rectangle of the picture's
 * shape, and livePlacement() turns that, or a 1:1 centring, into offset, zoom and turn.
 */
#include "camera/placement.h"

AspectFit aspectFit(QSize picture, const QRect& area)
{
    AspectFit fit;
    const int w = picture.width();
    const int h = picture.height();
    const int x1 = area.left();
    const int y1 = area.top();
    const int x2 = area.right();
    const int y2 = area.bottom();
    const int rw = x2 - x1 + 1;
    const int rh = y2 - y1 + 1;
    if (w <= 0 || h <= 0 || rw <= 0 || rh <= 0)
        return fit;
    // Example: 1920x1080 in a 1000x1000 area is wider, so it fills the width. n = 562.5, top =
    // int(218.75) = 218, bottom = int(781.25) = 781, scale = 1000/1920 ≈ 0.52.
    if (double(w) / h >= double(rw) / rh) {
        const double n = double(rw) * h / w;
        fit.left = x1;
        fit.top = int(y1 + (rh - n) * 0.5);
        fit.right = x2;
        fit.bottom = int(y1 + (rh + n) * 0.5);
    } else {
        const double n = double(rh) * w / h;
        fit.left = int(x1 + (rw - n) * 0.5);
        fit.top = y1;
        fit.right = int(x1 + (rw + n) * 0.5);
        fit.bottom = y2;
    }
    fit.scale = float(fit.right - fit.left + 1) / float(w);
    return fit;
}

LivePlacement livePlacement(QSize frame, const QRect& area, DisplayMode mode,
                            int configuredRotation)
{
    LivePlacement placement;
    if (configuredRotation == 90)
        placement.quarterTurn = 1;
    else if (configuredRotation == 270)
        placement.quarterTurn = -1;

    if (mode == DisplayMode::Fit) {
        // Example: a 1920x1080 frame in a 1600x900 area fits 1600 wide, so a turn gives turnZoom =
        // 900/1600 = 0.5625.
        const AspectFit fit = aspectFit(frame, area);
        placement.offset = QPoint(fit.left, fit.top);
        placement.zoom = fit.scale;
        placement.zoomCentre = placement.offset;
        // A quarter turn stands the fitted picture on its side; bring its new
        // height back into the live area.
        if (placement.quarterTurn != 0 && fit.right >= fit.left)
            placement.turnZoom = float(area.height()) / float(fit.right - fit.left + 1);
    } else {
        // A frame larger than the area gets a negative offset; turnZoom stays 0 here.
        const int x = (area.width() - frame.width()) / 2;
        const int y = (area.height() - frame.height()) / 2;
        placement.offset = QPoint(x, y);
        placement.zoom = 1.0f;
        placement.zoomCentre = placement.offset;
    }
    return placement;
}

QString zoomLabelText(float scale)
{
    // Adding 0.9 before truncating rounds up from a tenth of a percent: 0.523 reads 53%, 0.5208
    // reads 52%.
    return QStringLiteral("%1%").arg(int(double(scale) * 100 + 0.9));
}
