/*
 * Builds a Qt style sheet with the colour as background and its per-channel inverse as text: (30,
 * 144, 255) gives (225, 111, 0).
 */
#include "settings/backgroundbuttonstyle.h"

QString backgroundButtonStyle(const QColor& colour)
{
    const int r = colour.red();
    const int g = colour.green();
    const int b = colour.blue();
    return QStringLiteral("background-color:rgb(%1, %2, %3);color:rgb(%4, %5, %6)")
        .arg(r)
        .arg(g)
        .arg(b)
        .arg(255 - r)
        .arg(255 - g)
        .arg(255 - b);
}
