#pragma once

// Test hooks for the virtual cameras: pull a camera out and put it back as a
// USB cable would. Unplugging stops its stream as a real unplug does (the
// frame callback stops, later calls on the index are harmless) and every
// CameraHotplugMonitor reports cameraRemoved(); replugging makes it appear at
// the next fnInit() under its old index and reports cameraAdded().
// GUI thread only. Both answer false for an index that is not a virtual
// camera in the matching state.

bool simulateUnplug(int index);
bool simulateReplug(int index);
