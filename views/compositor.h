#pragma once

class QWidget;

// Whether the desktop blends windows: only then do translucent and nearly
// transparent top-level windows look as they should. An X server without a
// compositing manager (Xvfb among them) shows them opaque.
bool compositorRunning();

// The parent the presenter gives its overlays (spotlight layers): none, so they
// are top-level windows, where a compositor runs; otherwise the presenter itself,
// so they are children laid over its live area and blended by Qt.
QWidget* overlayParent(QWidget* presenter);
