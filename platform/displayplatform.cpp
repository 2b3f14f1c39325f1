/*
 * Sets QT_QPA_PLATFORM to xcb only when it is unset and both a Wayland and an X display are
 * present.
 */
#include "platform/displayplatform.h"

#include <QByteArray>
#include <QtGlobal>

void preferXcbUnderWayland()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", QByteArray("xcb"));
}
