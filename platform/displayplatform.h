#pragma once

// The windows place themselves at absolute screen positions, which Wayland
// does not allow; under Wayland with XWayland the program runs on X11. Call
// before the application object exists. An explicit QT_QPA_PLATFORM wins.
void preferXcbUnderWayland();
