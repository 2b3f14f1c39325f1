#pragma once

// Registers the ":/Resources" bundle. The bundle lives in a static library, so
// its registration code is only linked when something calls this; call it once
// before the first resource is opened.
void divazuInitResources();
