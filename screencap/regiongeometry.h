#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The rectangle a drag from one corner to the other covers, both corners
// included, cut to the screen. Empty when it is smaller than minimum a side
// (a click, not a drag).
QRect dragRectangle(const QPoint& from, const QPoint& to, const QRect& screen, int minimum = 16);

// The topmost of the windows (listed bottom to top, as the X server stacks
// them) under the point, cut to the screen; empty when none is.
QRect windowRectangleAt(const QList<QRect>& bottomToTop, const QPoint& point, const QRect& screen);

// Where the small timer goes while recording: the top right corner of the
// screen, out of the recorded area when there is room beside or above it.
QRect timerPlacement(const QSize& timer, const QRect& recorded, const QRect& screen);

// "1:02:03" or "02:03" for a time in milliseconds; "3.4 MB" for a size.
QString elapsedText(qint64 milliseconds);
QString sizeText(qint64 bytes);
