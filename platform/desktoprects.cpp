/*
 * Asks Qt for the primary screen's full and available geometry, giving empty rectangles without a
 * screen.
 */
#include "platform/desktoprects.h"

#include <QGuiApplication>
#include <QScreen>

QRect GetDesktopRects(QRect* available)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (available)
        *available = screen ? screen->availableGeometry() : QRect();
    return screen ? screen->geometry() : QRect();
}
