#pragma once

class DivazuDarozuizer;

// With DIVAZU_BENCH_COMPARE set to 1, 2, 3, 4 or 16, the launcher opens the
// comparison window with that many cells, every one showing the camera, once
// the event loop runs: bench/run measures the cells with no one at the screen.
// Unset (or any other value) it does nothing.
void openCompareForBench(DivazuDarozuizer& launcher);
