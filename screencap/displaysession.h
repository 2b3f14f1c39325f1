#pragma once

#include <QProcessEnvironment>
#include <QString>

// What the desktop session lets the X11 capture see, said to the user before
// a recording: empty on an X11 session; under Wayland, that only X11 programs'
// windows (through XWayland) can be recorded; without any X display, that
// nothing can.
QString displaySessionNotice(
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
