/*
 * Picks the notice from DISPLAY, XDG_SESSION_TYPE and WAYLAND_DISPLAY in the given environment,
 * and checks them in that order.
 */
#include "screencap/displaysession.h"

#include <QCoreApplication>

QString displaySessionNotice(const QProcessEnvironment& environment)
{
    if (environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return QCoreApplication::translate("DisplaySession", "没有 X11 显示，不能录制屏幕。");
    // Either sign of Wayland is enough on its own: the session type "wayland" in any letter case,
    // or any non-empty WAYLAND_DISPLAY.
    const bool wayland = environment.value(QStringLiteral("XDG_SESSION_TYPE"))
                                 .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
                         !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    if (wayland)
        return QCoreApplication::translate(
            "DisplaySession", "这是 Wayland 桌面：只能录下 X11 程序（如本软件）的窗口，"
                              "其他程序的窗口和桌面不会出现在录像中。");
    return {};
}
