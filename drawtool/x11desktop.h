#pragma once

#include <QWindow>
#include <xcb/xcb.h>

// The few X11 calls the board needs beyond Qt. Without an X11 display (the
// offscreen platform of the tests, Wayland without XWayland) they do nothing.

// Qt's own connection to the X server, or nullptr.
xcb_connection_t* x11Connection();
xcb_window_t x11Root();

// Whether a compositing manager runs on the default screen: then windows can
// be translucent; without one only shaped windows let the picture show.
bool compositorRunning();

// Clicks on the window pass through it to the windows beneath (an empty input
// shape), or reach it again where it is shown.
void setInputPassThrough(WId window, bool passThrough);

// Puts the windows on top of every other window, the last one topmost.
void raiseAbove(const QList<WId>& windows);
// Whether a window of another program lies above the lowest of these.
bool othersAbove(const QList<WId>& windows);
