#pragma once

#include <QRect>

// The primary screen: writes its work area (without panels) to available and
// returns its full geometry. Right and bottom are inclusive, as QRect has them.
// Without a screen both are empty.
QRect GetDesktopRects(QRect* available);
